#include "prf/ProfileFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace prf
{

namespace
{

constexpr mode_t NewFileMode = 0600;
constexpr mode_t NewFolderMode = 0700;
constexpr std::size_t MostCachedFiles = 16;
constexpr char TemporaryInfix[] = ".tmp-";
constexpr std::size_t TemporaryRandomLength = 6; // mkostemp's XXXXXX

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
        {
            close(fd_);
        }
    }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadAll(int fd, std::string& text)
{
    char buffer[16384];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return false;
        }
        if (n == 0)
        {
            return true;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
    {
        mkdir(folder.substr(0, slash).c_str(), NewFolderMode);
    }
    mkdir(folder.c_str(), NewFolderMode);
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Durability only: the rename is done and visible whatever this reports.
void SyncFolder(const std::string& folder)
{
    Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
    {
        fsync(fd.Get());
    }
}

Descriptor LockProfile(const std::string& path)
{
    const std::string lockPath = path + ".lock";
    int raw = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, NewFileMode);
    if (raw < 0)
    {
        // a lock file that someone else made and we may not write still locks
        raw = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    Descriptor fd(raw);
    if (!fd.IsOpen())
    {
        return Descriptor();
    }
    while (flock(fd.Get(), LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            return Descriptor();
        }
    }
    return Descriptor(fd.Release());
}

void RemoveStaleTemporaries(const std::string& path)
{
    const std::string prefix = NameOf(path) + TemporaryInfix;
    DIR* folder = opendir(FolderOf(path).c_str());
    if (folder == nullptr)
    {
        return;
    }
    while (const dirent* entry = readdir(folder))
    {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + TemporaryRandomLength && name.starts_with(prefix))
        {
            unlinkat(dirfd(folder), entry->d_name, 0);
        }
    }
    closedir(folder);
}

std::string DamagedName(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + ".damaged-" + stamp;
}

// Renames without ever replacing an existing file; false when `to` exists.
bool RenameNoReplace(const std::string& from, const std::string& to, bool& exists)
{
    exists = false;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    {
        exists = errno == EEXIST;
        return false;
    }
    // a file system without RENAME_NOREPLACE: a hard link refuses an existing name too
    if (link(from.c_str(), to.c_str()) != 0)
    {
        exists = errno == EEXIST;
        return false;
    }
    unlink(from.c_str());
    return true;
}

// The caller holds the lock. The path must still name the damaged file: a
// writer may have replaced it since it was read.
void SetAsideLocked(const std::string& path, const struct stat& damaged)
{
    struct stat now;
    if (stat(path.c_str(), &now) != 0 || !SameInode(now, damaged))
    {
        return;
    }
    const std::string base = DamagedName(path);
    for (int n = 1; n < 10000; ++n)
    {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        bool exists = false;
        if (RenameNoReplace(path, aside, exists) || !exists)
        {
            return;
        }
    }
}

void SetAside(const std::string& path, const struct stat& damaged, bool locked)
{
    if (locked)
    {
        SetAsideLocked(path, damaged);
        return;
    }
    Descriptor lock = LockProfile(path);
    if (lock.IsOpen())
    {
        SetAsideLocked(path, damaged);
    }
}

} // namespace

ProfileFiles::~ProfileFiles()
{
    for (auto& [path, cached] : cache_)
    {
        close(cached.fd);
    }
}

const Document* ProfileFiles::Read(const std::string& path)
{
    return Load(path, false);
}

const Document* ProfileFiles::Load(const std::string& path, bool locked)
{
    struct stat now;
    if (stat(path.c_str(), &now) != 0)
    {
        const bool missing = errno == ENOENT;
        Forget(path);
        return missing ? &empty_ : nullptr;
    }
    auto found = cache_.find(path);
    if (found != cache_.end() && SameFile(found->second.identity, now))
    {
        return &found->second.document;
    }
    Forget(path);
    // O_NONBLOCK: a pipe at the path must fail the read, not wait for a writer
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
    {
        return errno == ENOENT ? &empty_ : nullptr;
    }
    struct stat opened;
    std::string text;
    if (fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !ReadAll(fd.Get(), text))
    {
        return nullptr;
    }
    auto document = ParseDocument(text);
    if (!document)
    {
        SetAside(path, opened, locked);
        return &empty_;
    }
    Store(path, fd.Release(), opened, std::move(*document));
    return &cache_.find(path)->second.document;
}

bool ProfileFiles::Change(const std::string& path, bool createFolder,
                          const std::function<bool(Document&)>& change)
{
    if (createFolder && !MakeFolders(FolderOf(path)))
    {
        return false;
    }
    Descriptor lock = LockProfile(path);
    if (!lock.IsOpen())
    {
        return false;
    }
    RemoveStaleTemporaries(path);
    const Document* current = Load(path, true);
    if (current == nullptr)
    {
        return false;
    }
    Document next = *current;
    if (!change(next))
    {
        return true;
    }
    struct stat existing;
    const mode_t mode = stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode;
    return Replace(path, std::move(next), mode);
}

bool ProfileFiles::Create(const std::string& path)
{
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0)
    {
        return true;
    }
    Descriptor lock = LockProfile(path);
    if (!lock.IsOpen())
    {
        return false;
    }
    if (stat(path.c_str(), &existing) == 0)
    {
        return true;
    }
    return errno == ENOENT && Replace(path, Document(), NewFileMode);
}

bool ProfileFiles::Replace(const std::string& path, Document document, mode_t mode)
{
    const std::string text = FormatDocument(document);
    std::string temporary = path + TemporaryInfix + std::string(TemporaryRandomLength, 'X');
    Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.IsOpen())
    {
        return false;
    }
    const bool written =
        WriteAll(fd.Get(), text) && fchmod(fd.Get(), mode) == 0 && fsync(fd.Get()) == 0;
    // The file is kept open for reading only: a file held open for writing
    // keeps its file system from being made read-only.
    Descriptor reader(written ? open(temporary.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    struct stat identity;
    if (!reader.IsOpen() || fstat(reader.Get(), &identity) != 0)
    {
        Forget(path);
        return true;
    }
    Store(path, reader.Release(), identity, std::move(document));
    return true;
}

void ProfileFiles::Store(const std::string& path, int fd, const struct stat& identity,
                         Document document)
{
    Forget(path);
    if (cache_.size() >= MostCachedFiles)
    {
        for (auto& [cachedPath, cached] : cache_)
        {
            close(cached.fd);
        }
        cache_.clear();
    }
    cache_.emplace(path, Cached{fd, identity, std::move(document)});
}

void ProfileFiles::Forget(const std::string& path)
{
    auto found = cache_.find(path);
    if (found != cache_.end())
    {
        close(found->second.fd);
        cache_.erase(found);
    }
}

} // namespace prf
