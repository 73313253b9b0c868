// DosFindFirst, DosFindNext, DosFindClose.
//
// A search holds one open directory stream and reads it as the caller asks
// for entries, so a directory of any size takes the same memory, and reaches
// the entries through the stream's descriptor, however deep the directory.
// "." and ".." come first (not in a drive's root, which has none); the others
// come in the order of the file system.
#include "dos/Attributes.h"
#include "dos/FileErrors.h"
#include "dos/FileFacts.h"
#include "dos/Namespace.h"
#include "dos/PathFacts.h"
#include "dos/Wildcards.h"
#include "platform/dos.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace
{

using dosfs::FileFacts;

constexpr ULONG kMayHaveBits = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr ULONG kAttributeBits =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
constexpr std::size_t kMaxSearches = 16384;
constexpr std::size_t kEntryFixed = offsetof(FILEFINDBUF3, achName);

struct Entry
{
    std::string name; // DOS form
    FileFacts facts;
    ULONG attributes = 0;
};

// What an entry's attributes must and may be. Hidden, system and directory
// entries come only when asked for; read-only and archived ones always.
struct AttributeFilter
{
    ULONG mayHave = 0;
    ULONG mustHave = 0;

    bool Admits(ULONG attributes) const
    {
        return (attributes & kMayHaveBits & ~mayHave) == 0 && (attributes & mustHave) == mustHave;
    }
};

AttributeFilter MakeFilter(ULONG attribute)
{
    AttributeFilter filter;
    filter.mustHave = (attribute >> 8) & kAttributeBits;
    filter.mayHave = (attribute | filter.mustHave) & kMayHaveBits;
    return filter;
}

class Search
{
public:
    Search(DIR* dir, std::string directory, FileFacts facts, dosfs::NamePattern pattern,
           AttributeFilter filter, bool atRoot)
        : dir_(dir), directory_(std::move(directory)),
          throughDescriptor_("/proc/self/fd/" + std::to_string(dirfd(dir))), facts_(facts),
          pattern_(std::move(pattern)), filter_(filter), dots_(atRoot ? 2 : 0)
    {
    }
    ~Search() { closedir(dir_); }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    std::mutex& Mutex() { return mutex_; }

    // The next entry that passes pattern and filter, or none at the end.
    std::optional<Entry> Next();
    // An entry that did not fit the caller's buffer comes first next time.
    void PutBack(Entry entry) { pending_ = std::move(entry); }

private:
    std::optional<Entry> NextDot();
    std::optional<Entry> NextListed();
    std::optional<Entry> Describe(const char* nativeName, std::string dosName);
    ULONG AttributesOf(const char* nativeName, std::string_view dosName,
                       const FileFacts& facts) const;
    std::string PathOf(std::string_view nativeName) const;

    std::mutex mutex_;
    DIR* dir_;
    std::string directory_;
    std::string throughDescriptor_; // the directory as a path that always fits
    FileFacts facts_;
    dosfs::NamePattern pattern_;
    AttributeFilter filter_;
    int dots_; // how many of "." and ".." have been given
    std::optional<Entry> pending_;
};

std::string JoinNative(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path != "/")
    {
        path.push_back('/');
    }
    return path.append(name);
}

// For the calls without an *at form: the entry's full path where it fits,
// else one through the stream's descriptor.
std::string Search::PathOf(std::string_view nativeName) const
{
    std::string path = JoinNative(directory_, nativeName);
    return dosfs::FitsPathMax(path) ? path : JoinNative(throughDescriptor_, nativeName);
}

ULONG Search::AttributesOf(const char* nativeName, std::string_view dosName,
                           const FileFacts& facts) const
{
    const std::string path = PathOf(nativeName);
    return dosfs::QueryAttributes({dirfd(dir_), nativeName, path.c_str()}, dosName, facts);
}

std::optional<Entry> Search::Describe(const char* nativeName, std::string dosName)
{
    Entry entry;
    if (dosfs::ReadFacts(dirfd(dir_), nativeName, entry.facts) != 0)
    {
        return std::nullopt; // gone since it was listed
    }
    entry.attributes = AttributesOf(nativeName, dosName, entry.facts);
    entry.name = std::move(dosName);
    return entry;
}

std::optional<Entry> Search::NextDot()
{
    while (dots_ < 2)
    {
        const bool self = dots_++ == 0;
        const char* name = self ? "." : "..";
        if (!dosfs::Matches(pattern_, name))
        {
            continue;
        }
        Entry entry;
        if (dosfs::ReadFacts(dirfd(dir_), self ? "" : "..", entry.facts) != 0)
        {
            continue;
        }
        entry.attributes = AttributesOf(name, name, entry.facts);
        entry.name = name;
        if (filter_.Admits(entry.attributes))
        {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<Entry> Search::NextListed()
{
    while (const dirent* listed = readdir(dir_))
    {
        const std::string_view nativeName = listed->d_name;
        if (nativeName == "." || nativeName == "..")
        {
            continue;
        }
        std::string dosName = dosfs::NativeNameToDos(nativeName);
        if (!dosfs::Matches(pattern_, dosName))
        {
            continue;
        }
        std::optional<Entry> entry = Describe(listed->d_name, std::move(dosName));
        if (!entry ||
            (dosfs::IsDirectory(entry->facts) && dosfs::IsOtherMount(entry->facts, facts_)))
        {
            continue; // another drive's directory
        }
        if (filter_.Admits(entry->attributes))
        {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<Entry> Search::Next()
{
    if (pending_)
    {
        std::optional<Entry> entry = std::move(pending_);
        pending_.reset();
        return entry;
    }
    if (std::optional<Entry> dot = NextDot())
    {
        return dot;
    }
    return NextListed();
}

// ---- the handles -----------------------------------------------------------

class SearchTable
{
public:
    std::shared_ptr<Search> Find(HDIR handle)
    {
        std::lock_guard lock(mutex_);
        const auto found = searches_.find(handle);
        return found == searches_.end() ? nullptr : found->second;
    }

    bool Has(HDIR handle)
    {
        std::lock_guard lock(mutex_);
        return searches_.count(handle) != 0;
    }

    // HDIR_CREATE takes a new handle; any other value replaces its search.
    APIRET Put(HDIR& handle, std::shared_ptr<Search> search)
    {
        std::lock_guard lock(mutex_);
        if (handle != HDIR_CREATE)
        {
            searches_[handle] = std::move(search);
            return NO_ERROR;
        }
        if (searches_.size() >= kMaxSearches)
        {
            return ERROR_NO_MORE_SEARCH_HANDLES;
        }
        do
        {
            handle = next_++;
        } while (handle == 0 || handle == HDIR_SYSTEM || handle == HDIR_CREATE ||
                 searches_.count(handle) != 0);
        searches_.emplace(handle, std::move(search));
        return NO_ERROR;
    }

    bool Remove(HDIR handle)
    {
        std::shared_ptr<Search> removed;
        std::lock_guard lock(mutex_);
        const auto found = searches_.find(handle);
        if (found == searches_.end())
        {
            return false;
        }
        removed = std::move(found->second); // closed outside the lock, after it is released
        searches_.erase(found);
        return true;
    }

private:
    std::mutex mutex_;
    std::unordered_map<HDIR, std::shared_ptr<Search>> searches_;
    HDIR next_ = 0x100;
};

SearchTable& Searches()
{
    static SearchTable table;
    return table;
}

// ---- the entries in the caller's buffer --------------------------------------

std::size_t EntrySize(const Entry& entry)
{
    return kEntryFixed + entry.name.size() + 1;
}

std::size_t AlignUp4(std::size_t offset)
{
    return (offset + 3) / 4 * 4;
}

void WriteEntry(const Entry& entry, unsigned char* at)
{
    FILEFINDBUF3 fixed{};
    dosfs::FillStatus(entry.facts, entry.attributes, fixed);
    fixed.oNextEntryOffset = 0;
    fixed.cchName = static_cast<ULONG>(entry.name.size());
    std::memcpy(at, &fixed, kEntryFixed);
    std::memcpy(at + kEntryFixed, entry.name.c_str(), entry.name.size() + 1);
}

void SetNextOffset(unsigned char* at, ULONG offset)
{
    std::memcpy(at + offsetof(FILEFINDBUF3, oNextEntryOffset), &offset, sizeof offset);
}

// As many entries as are asked for and fit, chained by oNextEntryOffset.
APIRET Fill(Search& search, unsigned char* buffer, ULONG cbBuf, ULONG wanted, ULONG& found)
{
    found = 0;
    std::size_t offset = 0;
    std::size_t previous = 0;
    while (found < wanted)
    {
        std::optional<Entry> entry = search.Next();
        if (!entry)
        {
            break;
        }
        const std::size_t size = EntrySize(*entry);
        if (entry->name.size() >= CCHMAXPATHCOMP || offset + size > cbBuf)
        {
            const bool fitsNothing = found == 0;
            search.PutBack(std::move(*entry));
            if (fitsNothing)
            {
                return ERROR_BUFFER_OVERFLOW;
            }
            break;
        }
        if (found > 0)
        {
            SetNextOffset(buffer + previous, static_cast<ULONG>(offset - previous));
        }
        WriteEntry(*entry, buffer + offset);
        previous = offset;
        offset = AlignUp4(offset + size);
        ++found;
    }
    return found == 0 ? ERROR_NO_MORE_FILES : NO_ERROR;
}

// ---- opening ---------------------------------------------------------------

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// "X:\DIR\*.TXT" as "X:\DIR\" and "*.TXT"; "X:*.TXT" as "X:" and "*.TXT";
// "*.TXT" as the current directory and "*.TXT".
void SplitSpec(std::string_view spec, std::string& directory, std::string_view& pattern)
{
    std::size_t cut = spec.size();
    while (cut > 0 && !IsSeparator(spec[cut - 1]))
    {
        --cut;
    }
    if (cut == 0 && spec.size() >= 2 && spec[1] == ':')
    {
        cut = 2;
    }
    directory = cut == 0 ? std::string(".") : std::string(spec.substr(0, cut));
    pattern = spec.substr(cut);
}

APIRET OpenSearch(std::string_view spec, ULONG attribute, std::shared_ptr<Search>& search)
{
    std::string directory;
    std::string_view pattern;
    SplitSpec(spec, directory, pattern);
    if (pattern.empty())
    {
        return ERROR_PATH_NOT_FOUND; // "X:\DIR\" names no entry to look for
    }
    dosfs::NativeRef native;
    APIRET rc = dosfs::ToNativeRef(directory, dosfs::Resolve::Existing, native);
    if (rc != NO_ERROR)
    {
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    DIR* dir = dosfs::OpenDirectoryAt(native.Dir(), native.Name());
    if (dir == nullptr)
    {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                   : dosfs::ErrorFromErrno(error);
    }
    FileFacts facts;
    const int error = dosfs::ReadFacts(dirfd(dir), "", facts);
    if (error != 0)
    {
        closedir(dir);
        return dosfs::ErrorFromErrno(error);
    }
    const bool atRoot = dosfs::IsDriveRoot(native.Full());
    search = std::make_shared<Search>(dir, native.Full(), facts, dosfs::MakePattern(pattern),
                                      MakeFilter(attribute), atRoot);
    return NO_ERROR;
}

APIRET FindFirst(PCSZ fileSpec, PHDIR phdir, ULONG attribute, PVOID findBuf, ULONG cbBuf,
                 PULONG pcFileNames, ULONG infoLevel)
{
    if (pcFileNames == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    const ULONG wanted = *pcFileNames;
    *pcFileNames = 0;
    if (infoLevel != FIL_STANDARD)
    {
        return ERROR_INVALID_LEVEL;
    }
    if (fileSpec == nullptr || phdir == nullptr || findBuf == nullptr || wanted == 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    HDIR handle = *phdir;
    SearchTable& searches = Searches();
    if (handle != HDIR_CREATE && handle != HDIR_SYSTEM && !searches.Has(handle))
    {
        return ERROR_INVALID_HANDLE;
    }
    if (handle != HDIR_CREATE)
    {
        searches.Remove(handle); // a search started on a handle ends the one before
    }
    std::shared_ptr<Search> search;
    APIRET rc = OpenSearch(fileSpec, attribute, search);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    ULONG found = 0;
    rc = Fill(*search, static_cast<unsigned char*>(findBuf), cbBuf, wanted, found);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    rc = searches.Put(handle, std::move(search));
    if (rc != NO_ERROR)
    {
        return rc;
    }
    *phdir = handle;
    *pcFileNames = found;
    return NO_ERROR;
}

APIRET FindNext(HDIR hdir, PVOID findBuf, ULONG cbBuf, PULONG pcFileNames)
{
    if (pcFileNames == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    const ULONG wanted = *pcFileNames;
    *pcFileNames = 0;
    const std::shared_ptr<Search> search = Searches().Find(hdir);
    if (!search)
    {
        return ERROR_INVALID_HANDLE;
    }
    if (findBuf == nullptr || wanted == 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(search->Mutex());
    ULONG found = 0;
    const APIRET rc = Fill(*search, static_cast<unsigned char*>(findBuf), cbBuf, wanted, found);
    *pcFileNames = found;
    return rc;
}

} // namespace

APIRET DosFindFirst(PCSZ fileSpec, PHDIR phdir, ULONG attribute, PVOID findBuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG infoLevel)
{
    return dosfs::Guarded(
        [&]
        { return FindFirst(fileSpec, phdir, attribute, findBuf, cbBuf, pcFileNames, infoLevel); });
}

APIRET DosFindNext(HDIR hdir, PVOID findBuf, ULONG cbBuf, PULONG pcFileNames)
{
    return dosfs::Guarded([&] { return FindNext(hdir, findBuf, cbBuf, pcFileNames); });
}

APIRET DosFindClose(HDIR hdir)
{
    return dosfs::Guarded([&]
                          { return Searches().Remove(hdir) ? NO_ERROR : ERROR_INVALID_HANDLE; });
}
