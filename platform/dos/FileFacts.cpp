#include "dos/FileFacts.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dosfs
{
namespace
{

// The 64-bit mount ids that are never reused (Linux 6.8); older kernels give
// the reusable ones, or none.
#ifndef STATX_MNT_ID_UNIQUE
constexpr unsigned kStatxMntIdUnique = 0x4000U;
#else
constexpr unsigned kStatxMntIdUnique = STATX_MNT_ID_UNIQUE;
#endif

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 1980 + 127;

timespec ToTimespec(const statx_timestamp& stamp)
{
    timespec moment{};
    moment.tv_sec = static_cast<time_t>(stamp.tv_sec);
    moment.tv_nsec = static_cast<long>(stamp.tv_nsec);
    return moment;
}

void SetDate(FDATE& date, int year, int month, int day)
{
    date.year = static_cast<USHORT>(year - kFirstYear);
    date.month = static_cast<USHORT>(month);
    date.day = static_cast<USHORT>(day);
}

void SetTime(FTIME& time, int hours, int minutes, int seconds)
{
    time.hours = static_cast<USHORT>(hours);
    time.minutes = static_cast<USHORT>(minutes);
    time.twosecs = static_cast<USHORT>(seconds / 2);
}

} // namespace

int ReadFacts(int at, const char* path, FileFacts& facts)
{
    struct statx info
    {
    };
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (path[0] == '\0' ? AT_EMPTY_PATH : 0);
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID | kStatxMntIdUnique;
    if (statx(at, path, flags, mask, &info) != 0)
    {
        return errno;
    }
    facts.mode = info.stx_mode;
    facts.inode = info.stx_ino;
    facts.size = info.stx_size;
    facts.allocated = info.stx_blocks * 512;
    facts.written = ToTimespec(info.stx_mtime);
    facts.changed = ToTimespec(info.stx_ctime);
    facts.accessed = ToTimespec(info.stx_atime);
    // A birth time of the epoch itself is what a file system without one reports.
    const bool born = (info.stx_mask & STATX_BTIME) != 0 &&
                      (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0);
    facts.created = born ? ToTimespec(info.stx_btime) : facts.written;
    facts.mount.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    facts.mount.mount =
        (info.stx_mask & (STATX_MNT_ID | kStatxMntIdUnique)) != 0 ? info.stx_mnt_id : 0;
    return 0;
}

int CheckAccess(const FileAt& file, bool read, bool write)
{
    const int how = (read ? R_OK : 0) | (write ? W_OK : 0);
    return faccessat(file.dir, file.name, how == 0 ? F_OK : how, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                           : errno;
}

bool IsOtherMount(const FileFacts& entry, const FileFacts& directory)
{
    if (entry.mount.mount != 0 && directory.mount.mount != 0)
    {
        return entry.mount.mount != directory.mount.mount;
    }
    return entry.mount.device != directory.mount.device;
}

bool IsDirectory(const FileFacts& facts)
{
    return S_ISDIR(facts.mode);
}

bool IsSymbolicLink(const FileFacts& facts)
{
    return S_ISLNK(facts.mode);
}

bool IsSpecial(const FileFacts& facts)
{
    return S_ISCHR(facts.mode) || S_ISBLK(facts.mode) || S_ISFIFO(facts.mode) ||
           S_ISSOCK(facts.mode);
}

bool IsOwnerReadable(const FileFacts& facts)
{
    return (facts.mode & S_IRUSR) != 0;
}

bool IsOwnerWritable(const FileFacts& facts)
{
    return (facts.mode & S_IWUSR) != 0;
}

bool IsSameFile(const FileFacts& a, const FileFacts& b)
{
    return a.inode == b.inode && a.mount.device == b.mount.device;
}

bool IsDotName(std::string_view name)
{
    return name.size() > 1 && name.front() == '.' && name != "..";
}

std::string_view LastName(std::string_view nativePath)
{
    const std::size_t slash = nativePath.rfind('/');
    return slash == std::string_view::npos ? nativePath : nativePath.substr(slash + 1);
}

namespace
{

// The moment in local time; null when it has none.
const std::tm* LocalTimeOf(const timespec& moment, std::tm& local)
{
    const time_t seconds = moment.tv_sec;
    return localtime_r(&seconds, &local);
}

void SetDosDateTime(const std::tm* local, FDATE& date, FTIME& time)
{
    if (local == nullptr || local->tm_year + 1900 < kFirstYear)
    {
        SetDate(date, kFirstYear, 1, 1);
        SetTime(time, 0, 0, 0);
        return;
    }
    if (local->tm_year + 1900 > kLastYear)
    {
        SetDate(date, kLastYear, 12, 31);
        SetTime(time, 23, 59, 58);
        return;
    }
    SetDate(date, local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
    SetTime(time, local->tm_hour, local->tm_min, local->tm_sec);
}

void SetWideDateTime(const std::tm* local, FDATETIMEL& wide)
{
    wide = FDATETIMEL{};
    if (local == nullptr || local->tm_year > std::numeric_limits<LONG>::max() - 1900)
    {
        return;
    }
    wide.year = static_cast<LONG>(local->tm_year + 1900);
    wide.month = static_cast<UCHAR>(local->tm_mon + 1);
    wide.day = static_cast<UCHAR>(local->tm_mday);
    wide.hours = static_cast<UCHAR>(local->tm_hour);
    wide.minutes = static_cast<UCHAR>(local->tm_min);
    wide.seconds = static_cast<UCHAR>(local->tm_sec);
}

} // namespace

void ToDosDateTime(const timespec& moment, FDATE& date, FTIME& time)
{
    std::tm local{};
    SetDosDateTime(LocalTimeOf(moment, local), date, time);
}

void ToDateTimes(const timespec& moment, FDATE& date, FTIME& time, FDATETIMEL& wide)
{
    std::tm local{};
    const std::tm* known = LocalTimeOf(moment, local);
    SetDosDateTime(known, date, time);
    SetWideDateTime(known, wide);
}

bool FromDosDateTime(FDATE date, FTIME time, timespec& moment)
{
    if (date.month < 1 || date.month > 12 || date.day < 1 || time.hours > 23 || time.minutes > 59 ||
        time.twosecs > 29)
    {
        return false;
    }
    std::tm local{};
    local.tm_year = kFirstYear + date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hours;
    local.tm_min = time.minutes;
    local.tm_sec = time.twosecs * 2;
    local.tm_isdst = -1;
    const int month = local.tm_mon;
    const time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1) || local.tm_mon != month)
    {
        return false; // 31 February and the like
    }
    moment.tv_sec = seconds;
    moment.tv_nsec = 0;
    return true;
}

bool IsZero(FDATE date)
{
    return date.day == 0 && date.month == 0 && date.year == 0;
}

bool IsZero(FTIME time)
{
    return time.twosecs == 0 && time.minutes == 0 && time.hours == 0;
}

ULONG ClampToUlong(std::uint64_t value)
{
    return value > std::numeric_limits<ULONG>::max() ? std::numeric_limits<ULONG>::max()
                                                     : static_cast<ULONG>(value);
}

LONGLONG ClampToLonglong(std::uint64_t value)
{
    return value > std::uint64_t(std::numeric_limits<LONGLONG>::max())
               ? std::numeric_limits<LONGLONG>::max()
               : static_cast<LONGLONG>(value);
}

} // namespace dosfs
