#include "dos/ListingCache.h"

#include "dos/CaseFold.h"
#include "dos/NativeRef.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace dosfs
{
namespace
{

struct DirectoryStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec modified{};

    bool operator==(const DirectoryStamp& other) const
    {
        return device == other.device && inode == other.inode &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct Listing
{
    DirectoryStamp stamp;
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> firstByFold; // in directory order
};

// Beyond this many names in all listings the cache starts afresh.
constexpr std::size_t kMaxCachedNames = std::size_t{1} << 20;

std::atomic<std::time_t> settleSeconds{3};
std::atomic<std::size_t> scans{0};

class ListingCache
{
public:
    std::shared_ptr<const Listing> Get(const std::string& directory, const DirectoryStamp& stamp)
    {
        std::lock_guard lock(mutex_);
        const auto found = listings_.find(directory);
        if (found == listings_.end() || !(found->second->stamp == stamp))
        {
            return nullptr;
        }
        return found->second;
    }

    void Keep(const std::string& directory, std::shared_ptr<const Listing> listing)
    {
        std::lock_guard lock(mutex_);
        if (cachedNames_ + listing->names.size() > kMaxCachedNames)
        {
            listings_.clear();
            cachedNames_ = 0;
        }
        auto& slot = listings_[directory];
        if (slot)
        {
            cachedNames_ -= slot->names.size();
        }
        cachedNames_ += listing->names.size();
        slot = std::move(listing);
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> listings_;
    std::size_t cachedNames_ = 0;
};

ListingCache& Cache()
{
    static ListingCache cache;
    return cache;
}

Lookup LookupOfErrno(int error)
{
    return error == EACCES || error == EPERM ? Lookup::Denied : Lookup::NoDirectory;
}

bool StampOf(const NativeRef& directory, DirectoryStamp& stamp, Lookup& failure)
{
    struct stat info = {};
    if (fstatat(directory.Dir(), directory.Name(), &info, 0) != 0)
    {
        failure = LookupOfErrno(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode))
    {
        failure = Lookup::NoDirectory;
        return false;
    }
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.changed = info.st_ctim;
    stamp.modified = info.st_mtim;
    return true;
}

std::shared_ptr<Listing> Scan(const NativeRef& directory, const DirectoryStamp& stamp,
                              Lookup& failure)
{
    DIR* dir = OpenDirectoryAt(directory.Dir(), directory.Name());
    if (dir == nullptr)
    {
        failure = LookupOfErrno(errno);
        return nullptr;
    }
    ++scans;
    auto listing = std::make_shared<Listing>();
    listing->stamp = stamp;
    while (const dirent* entry = readdir(dir))
    {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
        {
            continue;
        }
        listing->names.emplace(name);
        listing->firstByFold.emplace(FoldName(name), std::string(name));
    }
    closedir(dir);
    return listing;
}

bool HasSettled(const DirectoryStamp& stamp)
{
    const std::time_t latest = std::max(stamp.changed.tv_sec, stamp.modified.tv_sec);
    return std::time(nullptr) - latest >= settleSeconds.load();
}

Lookup Answer(const Listing& listing, const std::string& name, std::string& match)
{
    if (listing.names.count(name) != 0)
    {
        match = name;
        return Lookup::Found;
    }
    const auto found = listing.firstByFold.find(FoldName(name));
    if (found == listing.firstByFold.end())
    {
        return Lookup::Missing;
    }
    match = found->second;
    return Lookup::Found;
}

// A directory that can be searched but not read still finds its exact names.
Lookup ExactWithoutListing(const NativeRef& directory, const std::string& name, std::string& match)
{
    NativeRef entry;
    struct stat info = {};
    if (OpenNativeRefBelow(directory, name, entry) != 0 ||
        fstatat(entry.Dir(), entry.Name(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    {
        return Lookup::Denied;
    }
    match = name;
    return Lookup::Found;
}

} // namespace

Lookup FindName(const NativeRef& directory, const std::string& name, std::string& match)
{
    DirectoryStamp stamp;
    Lookup failure = Lookup::NoDirectory;
    if (!StampOf(directory, stamp, failure))
    {
        return failure;
    }
    if (const auto cached = Cache().Get(directory.Full(), stamp))
    {
        return Answer(*cached, name, match);
    }
    auto listing = Scan(directory, stamp, failure);
    if (!listing)
    {
        return failure == Lookup::Denied ? ExactWithoutListing(directory, name, match) : failure;
    }
    const Lookup answer = Answer(*listing, name, match);
    if (HasSettled(stamp))
    {
        Cache().Keep(directory.Full(), std::move(listing));
    }
    return answer;
}

std::size_t DirectoryScans()
{
    return scans.load();
}

void SetSettleSeconds(std::time_t seconds)
{
    settleSeconds.store(seconds);
}

std::time_t SettleSeconds()
{
    return settleSeconds.load();
}

} // namespace dosfs
