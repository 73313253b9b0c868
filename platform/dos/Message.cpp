// DosGetMessage: numbered texts from a message file (see msgfmt.h).
//
// The file is the DOS path as given (a bare name is looked for in the current
// directory); when that finds nothing, the file of that name beside the
// executable. Parsed files are kept, keyed by native path, and read again
// when the file changes.
#include "dos/Message.h"

#include "dos/CaseFold.h"
#include "dos/Executable.h"
#include "dos/Namespace.h"
#include "platform/dos.h"
#include "platform/msgfmt.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr ULONG kMaxInsertions = 9;
constexpr std::size_t kMaxCachedFiles = 16;
constexpr off_t kMaxFileSize = 64 << 20;

// What tells two versions of a file apart.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp StampOf(const struct stat& st)
{
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// One version of a file; a damaged one is kept too, without messages, so
// that it is not read again until it changes.
struct LoadedFile
{
    FileStamp stamp;
    std::vector<std::byte> bytes;
    std::optional<res::MessageFile> messages;
};

struct Cache
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const LoadedFile>> files;
};

Cache& TheCache()
{
    static Cache* cache = new Cache;
    return *cache;
}

bool ReadAll(int fd, std::vector<std::byte>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::shared_ptr<const LoadedFile> Load(int fd, const FileStamp& stamp)
{
    auto file = std::make_shared<LoadedFile>();
    file->stamp = stamp;
    file->bytes.resize(static_cast<std::size_t>(stamp.size));
    if (ReadAll(fd, file->bytes))
    {
        file->messages = res::ParseMessageFile(res::Bytes(file->bytes.data(), file->bytes.size()));
    }
    return file;
}

// The file's current version, read when the cache holds no such version.
std::shared_ptr<const LoadedFile> Open(const std::string& native)
{
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return nullptr;
    }
    struct stat st;
    std::shared_ptr<const LoadedFile> file;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize)
    {
        const FileStamp stamp = StampOf(st);
        Cache& cache = TheCache();
        std::lock_guard lock(cache.mutex);
        const auto it = cache.files.find(native);
        if (it != cache.files.end() && it->second->stamp == stamp)
        {
            file = it->second;
        }
        else
        {
            file = Load(fd, stamp);
            if (cache.files.size() >= kMaxCachedFiles)
            {
                cache.files.clear();
            }
            cache.files[native] = file;
        }
    }
    close(fd);
    return file;
}

// The last name of a DOS path: what follows its last '\', '/' or drive colon.
std::string_view LastName(std::string_view path)
{
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// A name in a native directory: the exact one, else one that matches it
// without regard to case.
std::string FindInDirectory(const std::string& directory, const std::string& name)
{
    const std::string exact = directory + "/" + name;
    if (access(exact.c_str(), F_OK) == 0)
    {
        return exact;
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
    {
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(dir))
    {
        if (dosfs::SameNameIgnoringCase(entry->d_name, name))
        {
            found = directory + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::shared_ptr<const LoadedFile> FindMessageFile(PCSZ fileName)
{
    std::string native;
    if (dosfs::ToNative(fileName, dosfs::Resolve::Existing, native) == NO_ERROR)
    {
        return Open(native);
    }
    const std::string_view name = LastName(fileName);
    const std::string directory = dosexec::ExecutableDirectory();
    if (name.empty() || name == "." || name == ".." || directory.empty())
    {
        return nullptr;
    }
    native = FindInDirectory(directory, dosfs::DosNameToNative(name));
    return native.empty() ? nullptr : Open(native);
}

// "%1" to "%9" become the insertion texts that the table holds; any other
// '%' stays as it is, and so does a "%n" without its insertion.
std::string Expand(std::string_view text, PCHAR* table, ULONG count)
{
    std::string expanded;
    expanded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const ULONG index = next >= '1' && next <= '9' ? ULONG(next - '1') : kMaxInsertions;
        if (text[i] == '%' && index < count && table[index] != nullptr)
        {
            expanded.append(table[index]);
            ++i;
            continue;
        }
        expanded.push_back(text[i]);
    }
    return expanded;
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The most of a text that fits, without cutting a character in two.
std::size_t FittingLength(std::string_view text, std::size_t room)
{
    if (text.size() <= room)
    {
        return text.size();
    }
    std::size_t length = room;
    while (length > 0 && IsContinuationByte(text[length]))
    {
        --length;
    }
    return length;
}

} // namespace

namespace dosmsg
{

APIRET CopyMessage(const res::MessageFile& file, PCHAR* pTable, ULONG cTable, PCHAR pBuf,
                   ULONG cbBuf, ULONG msgNumber, PULONG pcbMsg)
{
    const std::optional<std::string_view> stored = file.Find(msgNumber);
    if (!stored)
    {
        return ERROR_MR_MID_NOT_FOUND;
    }
    const std::string text = Expand(*stored, pTable, cTable);
    const std::size_t length = FittingLength(text, cbBuf);
    std::memcpy(pBuf, text.data(), length);
    *pcbMsg = static_cast<ULONG>(length);
    return length < text.size() ? ERROR_MR_MSG_TOO_LONG : NO_ERROR;
}

} // namespace dosmsg

APIRET DosGetMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgNumber,
                     PCSZ fileName, PULONG pcbMsg)
{
    if (pBuf == nullptr || pcbMsg == nullptr || fileName == nullptr || cTable > kMaxInsertions ||
        (cTable > 0 && pTable == nullptr))
    {
        return ERROR_INVALID_PARAMETER;
    }
    *pcbMsg = 0;
    try
    {
        const std::shared_ptr<const LoadedFile> file = FindMessageFile(fileName);
        if (file == nullptr || !file->messages)
        {
            return ERROR_MR_UN_ACC_MSGF;
        }
        return dosmsg::CopyMessage(*file->messages, pTable, cTable, pBuf, cbBuf, msgNumber, pcbMsg);
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
