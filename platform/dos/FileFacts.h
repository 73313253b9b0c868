// What the file calls learn about one file, never following a symbolic link:
// its type and mode, sizes, times, and the mount it lives on.
#pragma once

#include "dos/NativeRef.h"
#include "platform/dos.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dosfs
{

// A mounted file system. Device numbers come back when another file system
// is mounted later; the kernel's mount ids tell the two apart. Without mount
// ids (old kernels) mount is 0 and only the device counts.
struct MountKey
{
    std::uint64_t device = 0;
    std::uint64_t mount = 0;

    bool operator==(const MountKey&) const = default;
    auto operator<=>(const MountKey&) const = default;
};

struct FileFacts
{
    mode_t mode = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    timespec written{};
    timespec changed{}; // the inode's: any write, rename, mode or extended-attribute change
    timespec accessed{};
    timespec created{}; // the last write when the file system keeps no birth time
    MountKey mount;
};

// 0, or the error number. at is a directory descriptor or AT_FDCWD; an empty
// path describes at itself.
int ReadFacts(int at, const char* path, FileFacts& facts);

// 0 when the process may read and write the file as asked (neither: it
// exists), else the error number.
int CheckAccess(const FileAt& file, bool read, bool write);

// Whether a directory entry is the root of a mount other than its
// directory's: such entries belong to another drive.
bool IsOtherMount(const FileFacts& entry, const FileFacts& directory);

bool IsDirectory(const FileFacts& facts);
bool IsSymbolicLink(const FileFacts& facts);
// Devices, FIFOs and sockets: never opened, always System.
bool IsSpecial(const FileFacts& facts);
bool IsOwnerReadable(const FileFacts& facts);
bool IsOwnerWritable(const FileFacts& facts);
bool IsSameFile(const FileFacts& a, const FileFacts& b);

// A name that starts with '.', other than "." and "..": hidden.
bool IsDotName(std::string_view name);
// The last component of a native path.
std::string_view LastName(std::string_view nativePath);

// Local time in the fields of a DOS date and time; moments before 1980 or
// after 2107 become the first or last one the fields can hold.
void ToDosDateTime(const timespec& moment, FDATE& date, FTIME& time);
// False when the fields name no moment (month 13, hour 24, ...).
bool FromDosDateTime(FDATE date, FTIME time, timespec& moment);
bool IsZero(FDATE date);
bool IsZero(FTIME time);

// The DOS date and time, and the local time with the whole year whatever
// the year, from one conversion.
void ToDateTimes(const timespec& moment, FDATE& date, FTIME& time, FDATETIMEL& wide);

ULONG ClampToUlong(std::uint64_t value);
LONGLONG ClampToLonglong(std::uint64_t value);

// The fields that FILESTATUS3, FILESTATUS4 and FILEFINDBUF3 share.
template <typename Status>
void FillStatus(const FileFacts& facts, ULONG attributes, Status& status)
{
    ToDosDateTime(facts.created, status.fdateCreation, status.ftimeCreation);
    ToDosDateTime(facts.accessed, status.fdateLastAccess, status.ftimeLastAccess);
    ToDosDateTime(facts.written, status.fdateLastWrite, status.ftimeLastWrite);
    status.cbFile = ClampToUlong(facts.size);
    status.cbFileAlloc = ClampToUlong(facts.allocated);
    status.attrFile = attributes;
}

// The fields that FILESTATUS3L and FILESTATUS4L share.
template <typename Status>
void FillWideStatus(const FileFacts& facts, ULONG attributes, Status& status)
{
    ToDateTimes(facts.created, status.fdateCreation, status.ftimeCreation, status.dtCreation);
    ToDateTimes(facts.accessed, status.fdateLastAccess, status.ftimeLastAccess,
                status.dtLastAccess);
    ToDateTimes(facts.written, status.fdateLastWrite, status.ftimeLastWrite, status.dtLastWrite);
    status.cbFile = ClampToLonglong(facts.size);
    status.cbFileAlloc = ClampToLonglong(facts.allocated);
    status.attrFile = attributes;
}

} // namespace dosfs
