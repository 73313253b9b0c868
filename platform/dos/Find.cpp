// DosFindFirst, DosFindNext, DosFindClose.
//
// A search holds its directory open and reads it as the caller asks for
// entries, and reaches the entries through its descriptor, however deep the
// directory. "." and ".." come first (not in a drive's root, which has none);
// the others come in the order of the file system.
//
// A finder reads each directory several times in a row (its normal files,
// its hidden and system ones, its subdirectories), so a thread keeps the
// directory it read to its end last: its names in both forms, its descriptor,
// and what the searches of it read of its entries. A search of that directory
// while its device, inode, change and modification times are what they were
// (and they had settled) takes the names from there instead of the kernel,
// and one spelt as that search was, under the same drive map, looks only at
// the directory's identity instead of opening it again. What was read of an
// entry answers again for the listing's limit (a second) after it was read,
// unless a platform call changed a file since, and only for an entry that had
// been unchanged for as long before: a file changed by another process within
// that second is seen as it was listed, as ListedFacts.h's queries see it.
// A directory of more than 65536 entries is read from the kernel every time.
#include "dos/Attributes.h"
#include "dos/ExtendedAttributes.h"
#include "dos/FileErrors.h"
#include "dos/FileFacts.h"
#include "dos/ListedFacts.h"
#include "dos/ListingCache.h"
#include "dos/Namespace.h"
#include "dos/PathFacts.h"
#include "dos/Wildcards.h"
#include "platform/dos.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

using dosfs::FileFacts;
using Clock = std::chrono::steady_clock;

constexpr ULONG kMayHaveBits = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr ULONG kAttributeBits =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
constexpr std::size_t kMaxSearches = 16384;
constexpr std::size_t kEntryFixed = offsetof(FILEFINDBUF3, achName);

std::atomic<std::uint64_t> filesChanged{0};
std::atomic<std::int64_t> repeatLimitMs{1000};

Clock::duration RepeatLimit()
{
    return std::chrono::milliseconds(repeatLimitMs.load(std::memory_order_relaxed));
}

struct Entry
{
    std::string name; // DOS form
    std::string nativeName;
    FileFacts facts;
    ULONG attributes = 0;
    std::optional<std::string> xattrNames; // when the attributes came with them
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

// What a search read of a listed entry.
struct KnownEntry
{
    FileFacts facts;
    ULONG attributes = 0;
    std::optional<std::string> xattrNames;
    Clock::time_point readAfter{}; // it was read after this
    std::uint64_t changes = 0;     // filesChanged before it was read
};

struct ListedName
{
    std::string name;
    std::string dosName; // empty until converted
    unsigned char type = DT_UNKNOWN;
    signed char matches = -1; // the listing's pattern: -1 not tried yet, else 0 or 1
    std::optional<KnownEntry> known;
};

class DirectoryDescriptor
{
public:
    explicit DirectoryDescriptor(int fd) : fd_(fd) {}
    ~DirectoryDescriptor() { close(fd_); }
    DirectoryDescriptor(const DirectoryDescriptor&) = delete;
    DirectoryDescriptor& operator=(const DirectoryDescriptor&) = delete;

    int Get() const { return fd_; }

private:
    int fd_;
};

// Where a search's directory is: its native path, and the DOS spelling that
// names it exactly under the drive map of drives (else empty).
struct DirectoryPlace
{
    std::string native;
    std::string exactDos;
    std::uint64_t drives = 0;
    bool atRoot = false;
};

// A directory's names in the order of the file system, and the directory's
// device, inode, change and modification times when they were read. Its
// names never change once it is the thread's; what is known of its entries
// is read and written by that thread alone.
struct Listing
{
    dosfs::MountKey mount;
    std::uint64_t inode = 0;
    timespec changed{};
    timespec modified{};
    DirectoryPlace place;
    std::shared_ptr<const DirectoryDescriptor> descriptor;
    std::thread::id owner;
    std::vector<ListedName> names;
    std::optional<KnownEntry> parent; // ".."
    std::string matchesOf;            // the folded pattern the names were tried with
    std::uint64_t matchesRound = 0;   // counts the patterns they were tried with

    // From now on the names are tried with pattern; the round they are tried in.
    std::uint64_t TryWith(const dosfs::NamePattern& pattern)
    {
        if (matchesRound == 0 || matchesOf != pattern.folded)
        {
            for (ListedName& listed : names)
            {
                listed.matches = -1;
            }
            matchesOf = pattern.folded;
            ++matchesRound;
        }
        return matchesRound;
    }

    bool IsOf(const FileFacts& directory) const
    {
        return mount == directory.mount && inode == directory.inode &&
               changed.tv_sec == directory.changed.tv_sec &&
               changed.tv_nsec == directory.changed.tv_nsec &&
               modified.tv_sec == directory.written.tv_sec &&
               modified.tv_nsec == directory.written.tv_nsec;
    }

    bool IsMine() const { return owner == std::this_thread::get_id(); }
};

// Larger directories are read from the kernel every time.
constexpr std::size_t kMaxListedNames = 65536;

// The listing of the directory this thread read to its end last, when it had
// settled (as ListingCache's listings must have). Replacing it closes its
// descriptor once no search uses it.
thread_local std::shared_ptr<Listing> lastListing;

bool HasSettled(const FileFacts& facts)
{
    const std::time_t latest = std::max(facts.changed.tv_sec, facts.written.tv_sec);
    return std::time(nullptr) - latest >= dosfs::SettleSeconds();
}

// A block for reading a directory, kept for the thread's next one.
thread_local std::unique_ptr<std::uint64_t[]> spareBlock;

// The entries of an open directory: the thread's last listing while the
// directory is unchanged since, else read in blocks straight from the
// kernel (a stream of the C library costs three more system calls to open).
class DirectoryEntries
{
public:
    DirectoryEntries(int fd, const FileFacts& directory, const DirectoryPlace& place)
        : descriptor_(std::make_shared<const DirectoryDescriptor>(fd))
    {
        if (lastListing && lastListing->IsOf(directory))
        {
            kept_ = lastListing;
            return;
        }
        block_ =
            spareBlock ? std::move(spareBlock) : std::make_unique<std::uint64_t[]>(kBlockWords);
        if (HasSettled(directory))
        {
            recording_ = std::make_shared<Listing>();
            recording_->mount = directory.mount;
            recording_->inode = directory.inode;
            recording_->changed = directory.changed;
            recording_->modified = directory.written;
            recording_->place = place;
            recording_->descriptor = descriptor_;
        }
    }
    explicit DirectoryEntries(std::shared_ptr<Listing> kept)
        : descriptor_(kept->descriptor), kept_(std::move(kept))
    {
    }
    ~DirectoryEntries() { ReleaseBlock(); }
    DirectoryEntries(const DirectoryEntries&) = delete;
    DirectoryEntries& operator=(const DirectoryEntries&) = delete;

    int Descriptor() const { return descriptor_->Get(); }

    // The listing this thread may learn its entries into, if any.
    Listing* Learning() const
    {
        if (recording_)
        {
            return recording_.get();
        }
        return kept_ && kept_->IsMine() ? kept_.get() : nullptr;
    }

    // The next entry; null at the end or on an error. Only an entry of
    // Learning() may be written.
    ListedName* Next()
    {
        if (kept_)
        {
            return at_ < kept_->names.size() ? &kept_->names[at_++] : nullptr;
        }
        if (!block_)
        {
            return nullptr; // read to its end
        }
        if (at_ >= filled_)
        {
            const ssize_t read =
                getdents64(Descriptor(), block_.get(), kBlockWords * sizeof(std::uint64_t));
            if (read <= 0)
            {
                if (read == 0 && recording_)
                {
                    recording_->owner = std::this_thread::get_id();
                    lastListing = std::move(recording_);
                }
                recording_.reset();
                ReleaseBlock();
                return nullptr;
            }
            filled_ = static_cast<std::size_t>(read);
            at_ = 0;
        }
        const auto* entry =
            reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(block_.get()) + at_);
        at_ += entry->d_reclen;
        if (recording_ && recording_->names.size() >= kMaxListedNames)
        {
            recording_.reset();
        }
        ListedName& listed = recording_ ? recording_->names.emplace_back() : current_;
        listed.name = entry->d_name;
        listed.type = entry->d_type;
        listed.dosName.clear();
        if (recording_ && listed.name != "." && listed.name != "..")
        {
            listed.dosName = dosfs::NativeNameToDos(listed.name);
        }
        return &listed;
    }

private:
    void ReleaseBlock()
    {
        if (block_ && !spareBlock)
        {
            spareBlock = std::move(block_);
        }
        block_.reset();
    }

    static constexpr std::size_t kBlockWords = 4096; // 32 KiB
    std::shared_ptr<const DirectoryDescriptor> descriptor_;
    std::shared_ptr<Listing> kept_;
    std::shared_ptr<Listing> recording_;
    std::unique_ptr<std::uint64_t[]> block_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    ListedName current_;
};

class Search
{
public:
    Search(int dir, DirectoryPlace place, std::string dosDirectory, FileFacts facts,
           dosfs::NamePattern pattern, AttributeFilter filter)
        : dir_(dir, facts, place), place_(std::move(place)), dosDirectory_(std::move(dosDirectory)),
          facts_(facts), pattern_(std::move(pattern)), filter_(filter), dots_(place_.atRoot ? 2 : 0)
    {
        StartClocks();
        StartMatching();
    }
    Search(const std::shared_ptr<Listing>& kept, std::string dosDirectory, FileFacts facts,
           dosfs::NamePattern pattern, AttributeFilter filter)
        : dir_(kept), place_(kept->place), dosDirectory_(std::move(dosDirectory)), facts_(facts),
          pattern_(std::move(pattern)), filter_(filter), dots_(place_.atRoot ? 2 : 0)
    {
        StartClocks();
        StartMatching();
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    std::mutex& Mutex() { return mutex_; }

    // The next entry that passes pattern and filter, or none at the end.
    std::optional<Entry> Next();
    // An entry that did not fit the caller's buffer comes first next time.
    void PutBack(Entry entry) { pending_ = std::move(entry); }

    int Descriptor() const { return dir_.Descriptor(); }
    // The directory as the caller spelt it, when that was an absolute DOS
    // path under the drive map of now; else empty.
    const std::string& DosDirectory() const { return dosDirectory_; }
    bool SameDrives() const { return place_.drives == dosfs::DrivesGeneration(); }
    std::string PathOf(std::string_view nativeName) const;
    const std::string& NativeDirectory() const { return place_.native; }

private:
    void StartClocks();
    std::optional<Entry> NextDot();
    std::optional<Entry> NextListed();
    bool Excludes(unsigned char type) const;
    void StartMatching();
    bool NameMatches(ListedName& listed, std::string_view dosName);
    std::optional<Entry> Describe(ListedName& listed, std::string dosName);
    std::optional<Entry> Read(const char* nativeName, std::string dosName,
                              std::optional<KnownEntry>* known);
    bool Answers(const std::optional<KnownEntry>& known) const;
    void Learn(const Entry& entry, std::optional<KnownEntry>& known) const;
    ULONG AttributesOf(const char* nativeName, std::string_view dosName, const FileFacts& facts,
                       std::optional<std::string>* xattrNames = nullptr) const;
    ULONG AttributesThroughMemo(const char* nativeName, std::string_view dosName,
                                const FileFacts& facts,
                                std::optional<std::string>* xattrNames = nullptr) const;

    std::mutex mutex_;
    DirectoryEntries dir_;
    DirectoryPlace place_;
    std::string dosDirectory_;
    FileFacts facts_;
    dosfs::NamePattern pattern_;
    AttributeFilter filter_;
    int dots_; // how many of "." and ".." have been given
    std::optional<Entry> pending_;
    Clock::time_point openedAt_{};
    timespec quietSince_{};          // an entry unchanged since then is kept as read
    std::uint64_t matchesRound_ = 0; // the listing's, while its names are tried with pattern_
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

void Search::StartClocks()
{
    openedAt_ = Clock::now();
    clock_gettime(CLOCK_REALTIME, &quietSince_);
    const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(RepeatLimit()).count();
    constexpr std::int64_t kNanos = 1000000000;
    std::int64_t nanos = std::int64_t{quietSince_.tv_nsec} - limit % kNanos;
    quietSince_.tv_sec -= static_cast<time_t>(limit / kNanos);
    if (nanos < 0)
    {
        nanos += kNanos;
        --quietSince_.tv_sec;
    }
    quietSince_.tv_nsec = static_cast<long>(nanos);
}

// For the calls without an *at form: the entry's full path where it fits,
// else one through the search's descriptor.
std::string Search::PathOf(std::string_view nativeName) const
{
    std::string path = JoinNative(place_.native, nativeName);
    return dosfs::FitsPathMax(path)
               ? path
               : JoinNative("/proc/self/fd/" + std::to_string(Descriptor()), nativeName);
}

ULONG Search::AttributesOf(const char* nativeName, std::string_view dosName, const FileFacts& facts,
                           std::optional<std::string>* xattrNames) const
{
    const std::string path = PathOf(nativeName);
    return dosfs::QueryAttributes({Descriptor(), nativeName, path.c_str()}, dosName, facts,
                                  xattrNames);
}

// The attributes this thread has read lately, by file: a finder meets a
// directory again as "." and "..", and reads again the directories whose
// listing it cannot keep. Used again while the file is the same inode with
// the same mode and change time and has the same kind of name (a dot-name is
// hidden), and kept only once that time has settled, so that no change within
// one tick of a coarse clock is missed.
struct KeptAttributes
{
    mode_t mode = 0;
    bool dotName = false;
    timespec changed{};
    ULONG attributes = 0;
};

struct FileKey
{
    dosfs::MountKey mount;
    std::uint64_t inode = 0;

    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash
{
    std::size_t operator()(const FileKey& key) const
    {
        return std::hash<std::uint64_t>()(key.inode * 31 + key.mount.device) ^ key.mount.mount;
    }
};

// Beyond this many files the memo starts afresh: a walk needs a directory's worth.
constexpr std::size_t kMaxKeptAttributes = 16384;

thread_local std::unordered_map<FileKey, KeptAttributes, FileKeyHash> keptAttributes;

ULONG Search::AttributesThroughMemo(const char* nativeName, std::string_view dosName,
                                    const FileFacts& facts,
                                    std::optional<std::string>* xattrNames) const
{
    const FileKey key{facts.mount, facts.inode};
    const bool dotName = dosfs::IsDotName(dosName);
    const auto found = keptAttributes.find(key);
    if (found != keptAttributes.end() && found->second.mode == facts.mode &&
        found->second.dotName == dotName && found->second.changed.tv_sec == facts.changed.tv_sec &&
        found->second.changed.tv_nsec == facts.changed.tv_nsec)
    {
        return found->second.attributes;
    }
    const ULONG attributes = AttributesOf(nativeName, dosName, facts, xattrNames);
    if (HasSettled(facts))
    {
        if (keptAttributes.size() >= kMaxKeptAttributes)
        {
            keptAttributes.clear();
        }
        keptAttributes.insert_or_assign(
            key, KeptAttributes{facts.mode, dotName, facts.changed, attributes});
    }
    return attributes;
}

bool IsBefore(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether what an earlier search read of an entry still answers for it.
bool Search::Answers(const std::optional<KnownEntry>& known) const
{
    return known && known->changes == filesChanged.load() &&
           Clock::now() - known->readAfter <= RepeatLimit();
}

void Search::Learn(const Entry& entry, std::optional<KnownEntry>& known) const
{
    if (IsBefore(quietSince_, entry.facts.changed) || IsBefore(quietSince_, entry.facts.written))
    {
        known.reset();
        return;
    }
    known = KnownEntry{entry.facts, entry.attributes, entry.xattrNames, openedAt_, 0};
}

// The entry as read now; what was read goes to known, when given.
std::optional<Entry> Search::Read(const char* nativeName, std::string dosName,
                                  std::optional<KnownEntry>* known)
{
    const std::uint64_t changes = filesChanged.load();
    Entry entry;
    if (dosfs::ReadFacts(Descriptor(), nativeName, entry.facts) != 0)
    {
        return std::nullopt; // gone since it was listed
    }
    // A file read for a listing is met again there, not in the memo; a
    // directory also as "." and "..".
    entry.attributes =
        known != nullptr && !dosfs::IsDirectory(entry.facts)
            ? AttributesOf(nativeName, dosName, entry.facts, &entry.xattrNames)
            : AttributesThroughMemo(nativeName, dosName, entry.facts, &entry.xattrNames);
    entry.name = std::move(dosName);
    entry.nativeName = nativeName;
    if (known != nullptr)
    {
        Learn(entry, *known);
        if (*known)
        {
            (*known)->changes = changes;
        }
    }
    return entry;
}

std::optional<Entry> Search::Describe(ListedName& listed, std::string dosName)
{
    if (dir_.Learning() == nullptr)
    {
        return Read(listed.name.c_str(), std::move(dosName), nullptr);
    }
    if (!Answers(listed.known))
    {
        return Read(listed.name.c_str(), std::move(dosName), &listed.known);
    }
    const KnownEntry& known = *listed.known;
    Entry entry;
    entry.facts = known.facts;
    entry.attributes = known.attributes;
    entry.xattrNames = known.xattrNames;
    entry.name = std::move(dosName);
    entry.nativeName = listed.name;
    return entry;
}

std::optional<Entry> Search::NextDot()
{
    if ((filter_.mayHave & FILE_DIRECTORY) == 0)
    {
        dots_ = 2; // directories both
    }
    while (dots_ < 2)
    {
        const bool self = dots_++ == 0;
        const char* name = self ? "." : "..";
        if (!dosfs::Matches(pattern_, name))
        {
            continue;
        }
        Entry entry;
        if (self)
        {
            entry.facts = facts_; // read as the search was opened
            entry.attributes = AttributesThroughMemo(name, name, entry.facts);
        }
        else if (Listing* listing = dir_.Learning(); listing != nullptr && Answers(listing->parent))
        {
            entry.facts = listing->parent->facts;
            entry.attributes = listing->parent->attributes;
        }
        else if (std::optional<Entry> parent =
                     Read(name, name, listing != nullptr ? &listing->parent : nullptr))
        {
            entry = std::move(*parent);
            entry.xattrNames.reset();
            entry.nativeName.clear();
        }
        else
        {
            continue;
        }
        entry.name = name;
        if (filter_.Admits(entry.attributes))
        {
            return entry;
        }
    }
    return std::nullopt;
}

// A listed type that the filter cannot admit: no need to look at the entry.
// A link is never a directory here, since none is followed.
bool Search::Excludes(unsigned char type) const
{
    if (type == DT_UNKNOWN)
    {
        return false;
    }
    const bool directory = type == DT_DIR;
    return directory ? (filter_.mayHave & FILE_DIRECTORY) == 0
                     : (filter_.mustHave & FILE_DIRECTORY) != 0;
}

// A finder tries a directory's names with the same pattern twice in a row
// (its normal files, its hidden and system ones).
void Search::StartMatching()
{
    if (Listing* listing = dir_.Learning(); listing != nullptr && !pattern_.everything)
    {
        matchesRound_ = listing->TryWith(pattern_);
    }
}

bool Search::NameMatches(ListedName& listed, std::string_view dosName)
{
    const Listing* listing = dir_.Learning();
    if (listing == nullptr || matchesRound_ == 0 || listing->matchesRound != matchesRound_)
    {
        return dosfs::Matches(pattern_, dosName);
    }
    if (listed.matches < 0)
    {
        listed.matches = dosfs::Matches(pattern_, dosName) ? 1 : 0;
    }
    return listed.matches == 1;
}

std::optional<Entry> Search::NextListed()
{
    while (ListedName* listed = dir_.Next())
    {
        const std::string_view nativeName = listed->name;
        if (nativeName == "." || nativeName == ".." || Excludes(listed->type))
        {
            continue;
        }
        std::string converted;
        std::string_view dosName = listed->dosName;
        if (dosName.empty())
        {
            converted = dosfs::NativeNameToDos(nativeName);
            dosName = converted;
        }
        if (!NameMatches(*listed, dosName))
        {
            continue;
        }
        std::optional<Entry> entry = Describe(*listed, std::string(dosName));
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

// ---- what the thread was given last -------------------------------------------

struct Listed
{
    std::string path; // the search's DOS directory and the entry's DOS name
    std::string nativeName;
    std::weak_ptr<Search> search;
    std::uint64_t changes = 0; // filesChanged when it was listed
    FileFacts facts;
    FILESTATUS3 status{};
    std::optional<std::string> xattrNames;
    std::optional<ULONG> eaList;
};

thread_local std::vector<Listed> lastListed;

void KeepListed(const std::shared_ptr<Search>& search, const Entry& entry,
                const FILEFINDBUF3& fixed)
{
    if (search->DosDirectory().empty())
    {
        return;
    }
    Listed& listed = lastListed.emplace_back();
    listed.path = search->DosDirectory() + entry.name;
    listed.nativeName = entry.nativeName;
    listed.search = search;
    listed.changes = filesChanged.load();
    listed.facts = entry.facts;
    listed.xattrNames = entry.xattrNames;
    listed.status.fdateCreation = fixed.fdateCreation;
    listed.status.ftimeCreation = fixed.ftimeCreation;
    listed.status.fdateLastAccess = fixed.fdateLastAccess;
    listed.status.ftimeLastAccess = fixed.ftimeLastAccess;
    listed.status.fdateLastWrite = fixed.fdateLastWrite;
    listed.status.ftimeLastWrite = fixed.ftimeLastWrite;
    listed.status.cbFile = fixed.cbFile;
    listed.status.cbFileAlloc = fixed.cbFileAlloc;
    listed.status.attrFile = fixed.attrFile;
}

Listed* Recall(const char* path, std::shared_ptr<Search>& search)
{
    if (path == nullptr)
    {
        return nullptr;
    }
    for (Listed& listed : lastListed)
    {
        if (listed.path != path)
        {
            continue;
        }
        search = listed.search.lock();
        if (!search || !search->SameDrives() || listed.changes != filesChanged.load())
        {
            return nullptr;
        }
        return &listed;
    }
    return nullptr;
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

void WriteEntry(const Entry& entry, unsigned char* at, FILEFINDBUF3& fixed)
{
    fixed = FILEFINDBUF3{};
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
APIRET Fill(const std::shared_ptr<Search>& kept, unsigned char* buffer, ULONG cbBuf, ULONG wanted,
            ULONG& found)
{
    Search& search = *kept;
    lastListed.clear();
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
        FILEFINDBUF3 fixed{};
        WriteEntry(*entry, buffer + offset, fixed);
        KeepListed(kept, *entry, fixed);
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

// A search of the directory this thread listed last, spelt as it was then
// under the same drive map: one look at the directory's identity instead of
// opening and resolving it again.
std::shared_ptr<Search> SearchAgain(const std::string& directory, std::string_view pattern,
                                    ULONG attribute)
{
    const std::shared_ptr<Listing> listing = lastListing;
    if (!listing || listing->place.exactDos.empty() || listing->place.exactDos != directory ||
        listing->place.drives != dosfs::DrivesGeneration())
    {
        return nullptr;
    }
    FileFacts facts;
    if (dosfs::ReadFacts(AT_FDCWD, listing->place.native.c_str(), facts) != 0 ||
        !listing->IsOf(facts))
    {
        return nullptr;
    }
    return std::make_shared<Search>(listing, directory, facts, dosfs::MakePattern(pattern),
                                    MakeFilter(attribute));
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
    search = SearchAgain(directory, pattern, attribute);
    if (search)
    {
        return NO_ERROR;
    }
    // A directory spelt exactly (as every one that a walk has listed is) is
    // opened at once; any other goes through the resolver.
    DirectoryPlace place;
    place.drives = dosfs::DrivesGeneration();
    int dir = -1;
    if (dosfs::ExactNative(directory, place.native) && dosfs::FitsPathMax(place.native))
    {
        dir = dosfs::OpenAt(AT_FDCWD, place.native.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0)
        {
            place.exactDos = directory;
        }
    }
    if (dir < 0)
    {
        dosfs::NativeRef native;
        const APIRET rc = dosfs::ToNativeRef(directory, dosfs::Resolve::Existing, native);
        if (rc != NO_ERROR)
        {
            return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
        }
        place.native = native.Full();
        dir = dosfs::OpenAt(native.Dir(), native.Name(), O_RDONLY | O_DIRECTORY);
    }
    if (dir < 0)
    {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                   : dosfs::ErrorFromErrno(error);
    }
    FileFacts facts;
    const int error = dosfs::ReadFacts(dir, "", facts);
    if (error != 0)
    {
        close(dir);
        return dosfs::ErrorFromErrno(error);
    }
    place.atRoot = dosfs::IsDriveRoot(place.native);
    const bool absolute = directory.size() >= 3 && directory[1] == ':' && IsSeparator(directory[2]);
    search = std::make_shared<Search>(dir, std::move(place), absolute ? directory : std::string(),
                                      facts, dosfs::MakePattern(pattern), MakeFilter(attribute));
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
    rc = Fill(search, static_cast<unsigned char*>(findBuf), cbBuf, wanted, found);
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
    const APIRET rc = Fill(search, static_cast<unsigned char*>(findBuf), cbBuf, wanted, found);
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

namespace dosfs
{

bool RecallListed(const char* path, ListedFile& file)
{
    std::shared_ptr<Search> search;
    const Listed* listed = Recall(path, search);
    if (listed == nullptr)
    {
        return false;
    }
    file.status = listed->status;
    file.facts = listed->facts;
    return true;
}

bool RecallListedNative(const char* path, std::string& native)
{
    std::shared_ptr<Search> search;
    const Listed* listed = Recall(path, search);
    if (listed == nullptr)
    {
        return false;
    }
    native = JoinNative(search->NativeDirectory(), listed->nativeName);
    return true;
}

bool RecallListedEaSize(const char* path, ListedFile& file, ULONG& cbList, APIRET& rc)
{
    std::shared_ptr<Search> search;
    Listed* listed = Recall(path, search);
    if (listed == nullptr)
    {
        return false;
    }
    file.status = listed->status;
    file.facts = listed->facts;
    rc = NO_ERROR;
    if (!listed->eaList)
    {
        const std::string through = search->PathOf(listed->nativeName);
        ULONG size = 0;
        const FileAt at{search->Descriptor(), listed->nativeName.c_str(), through.c_str()};
        rc = listed->xattrNames ? EaListSizeOfNames(at, *listed->xattrNames, size)
                                : EaListSize(at, listed->facts, size);
        if (rc != NO_ERROR)
        {
            return true;
        }
        listed->eaList = size;
    }
    cbList = *listed->eaList;
    return true;
}

void NoteFilesChanged()
{
    ++filesChanged;
}

void SetRepeatedListingLimit(std::chrono::milliseconds limit)
{
    repeatLimitMs.store(limit.count());
}

} // namespace dosfs
