// DosQueryPathInfo and DosSetPathInfo.
#include "dos/Attributes.h"
#include "dos/ExtendedAttributes.h"
#include "dos/FileErrors.h"
#include "dos/FileFacts.h"
#include "dos/ListedFacts.h"
#include "dos/Namespace.h"
#include "dos/PathFacts.h"
#include "platform/dos.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{

using dosfs::ResolvedFile;

constexpr ULONG kAttributeBits =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

ULONG AttributesOf(const ResolvedFile& file)
{
    return dosfs::QueryAttributes(file.native.At(), file.name, file.facts);
}

APIRET QueryStandard(PCSZ path, PVOID buffer, ULONG size)
{
    if (size < sizeof(FILESTATUS3))
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    dosfs::ListedFile listed;
    if (dosfs::RecallListed(path, listed))
    {
        std::memcpy(buffer, &listed.status, sizeof listed.status);
        return NO_ERROR;
    }
    FILESTATUS3 status{};
    ResolvedFile file;
    const APIRET rc = dosfs::ResolveFile(path, file);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    dosfs::FillStatus(file.facts, AttributesOf(file), status);
    std::memcpy(buffer, &status, sizeof status);
    return NO_ERROR;
}

APIRET QueryEaSize(PCSZ path, PVOID buffer, ULONG size)
{
    if (size < sizeof(FILESTATUS4))
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    FILESTATUS4 status{};
    dosfs::ListedFile listed;
    APIRET rc = NO_ERROR;
    if (dosfs::RecallListedEaSize(path, listed, status.cbList, rc))
    {
        if (rc == NO_ERROR)
        {
            // The same fields in the same order, then cbList.
            static_assert(offsetof(FILESTATUS4, cbList) == sizeof(FILESTATUS3));
            std::memcpy(&status, &listed.status, sizeof listed.status);
            std::memcpy(buffer, &status, sizeof status);
        }
        return rc;
    }
    ResolvedFile file;
    rc = dosfs::ResolveFile(path, file);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    rc = dosfs::EaListSize(file.native.At(), file.facts, status.cbList);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    dosfs::FillStatus(file.facts, AttributesOf(file), status);
    std::memcpy(buffer, &status, sizeof status);
    return NO_ERROR;
}

// The wide levels: FIL_STANDARDL, and FIL_QUERYEASIZEL with the EA list size.
template <typename Status>
APIRET QueryWide(PCSZ path, PVOID buffer, ULONG size, bool withEaSize)
{
    if (size < sizeof(Status))
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    Status status{};
    ULONG cbList = 0;
    dosfs::ListedFile listed;
    APIRET rc = NO_ERROR;
    const bool recalled = withEaSize ? dosfs::RecallListedEaSize(path, listed, cbList, rc)
                                     : dosfs::RecallListed(path, listed);
    if (recalled)
    {
        if (rc != NO_ERROR)
        {
            return rc;
        }
        dosfs::FillWideStatus(listed.facts, listed.status.attrFile, status);
    }
    else
    {
        ResolvedFile file;
        rc = dosfs::ResolveFile(path, file);
        if (rc == NO_ERROR && withEaSize)
        {
            rc = dosfs::EaListSize(file.native.At(), file.facts, cbList);
        }
        if (rc != NO_ERROR)
        {
            return rc;
        }
        dosfs::FillWideStatus(file.facts, AttributesOf(file), status);
    }
    if constexpr (requires { status.cbList; })
    {
        status.cbList = cbList;
    }
    std::memcpy(buffer, &status, sizeof status);
    return NO_ERROR;
}

APIRET QueryEasFromList(PCSZ path, PVOID buffer, ULONG size)
{
    if (size < sizeof(EAOP2))
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    EAOP2 operation{};
    std::memcpy(&operation, buffer, sizeof operation);
    ResolvedFile file;
    APIRET rc = dosfs::ResolveFile(path, file);
    if (rc == NO_ERROR)
    {
        rc = dosfs::ReadEas(file.native.At(), file.facts, operation.fpGEA2List,
                            operation.fpFEA2List, operation.oError);
    }
    std::memcpy(buffer, &operation, sizeof operation);
    return rc;
}

// The path need not exist, only its directory; names that do exist come in
// their own case.
APIRET QueryFullName(PCSZ path, PVOID buffer, ULONG size)
{
    std::string native;
    APIRET rc = dosfs::ToNative(path, dosfs::Resolve::ParentExists, native);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    std::string dos;
    rc = dosfs::ToDos(native, dos);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    if (dos.size() >= size)
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, dos.c_str(), dos.size() + 1);
    return NO_ERROR;
}

APIRET QueryDriveNames(PCSZ path, PVOID buffer, ULONG size)
{
    std::string native;
    const APIRET rc = dosfs::ToNative(path, dosfs::Resolve::Existing, native);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    std::string names;
    for (const std::string& name : dosfs::DosNamesOnEveryDrive(native))
    {
        names.append(name).push_back('\0');
    }
    if (names.empty())
    {
        return ERROR_PATH_NOT_FOUND;
    }
    if (names.size() + 1 > size)
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, names.c_str(), names.size() + 1);
    return NO_ERROR;
}

APIRET QueryNativeName(PCSZ path, PVOID buffer, ULONG size)
{
    std::string native;
    if (!dosfs::RecallListedNative(path, native))
    {
        const APIRET rc = dosfs::ToNative(path, dosfs::Resolve::Existing, native);
        if (rc != NO_ERROR)
        {
            return rc;
        }
    }
    if (native.size() >= size)
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, native.c_str(), native.size() + 1);
    return NO_ERROR;
}

APIRET QueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size)
{
    if (path == nullptr || buffer == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    switch (level)
    {
    case FIL_STANDARD:
        return QueryStandard(path, buffer, size);
    case FIL_QUERYEASIZE:
        return QueryEaSize(path, buffer, size);
    case FIL_QUERYEASFROMLIST:
        return QueryEasFromList(path, buffer, size);
    case FIL_QUERYFULLNAME:
        return QueryFullName(path, buffer, size);
    case FIL_STANDARDL:
        return QueryWide<FILESTATUS3L>(path, buffer, size, false);
    case FIL_QUERYEASIZEL:
        return QueryWide<FILESTATUS4L>(path, buffer, size, true);
    case FIL_QUERYNATIVENAME:
        return QueryNativeName(path, buffer, size);
    case FIL_QUERYDRIVENAMES:
        return QueryDriveNames(path, buffer, size);
    default:
        return ERROR_INVALID_LEVEL;
    }
}

bool SameDateTime(FDATE a, FTIME at, FDATE b, FTIME bt)
{
    return a.day == b.day && a.month == b.month && a.year == b.year && at.twosecs == bt.twosecs &&
           at.minutes == bt.minutes && at.hours == bt.hours;
}

// A date and time of 0 leave the time as it is, and so does the time the
// file already has: reading the status and writing it back changes nothing,
// though the fields are coarser than the file's own times.
APIRET ChosenTime(FDATE date, FTIME time, const timespec& current, timespec& chosen)
{
    chosen.tv_sec = 0;
    chosen.tv_nsec = UTIME_OMIT;
    FDATE currentDate{};
    FTIME currentTime{};
    dosfs::ToDosDateTime(current, currentDate, currentTime);
    if ((dosfs::IsZero(date) && dosfs::IsZero(time)) ||
        SameDateTime(date, time, currentDate, currentTime))
    {
        return NO_ERROR;
    }
    return dosfs::FromDosDateTime(date, time, chosen) ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

// Linux keeps no settable creation time; that field is not used.
APIRET SetTimes(const ResolvedFile& file, const FILESTATUS3& status)
{
    timespec times[2]{};
    APIRET rc =
        ChosenTime(status.fdateLastAccess, status.ftimeLastAccess, file.facts.accessed, times[0]);
    if (rc == NO_ERROR)
    {
        rc = ChosenTime(status.fdateLastWrite, status.ftimeLastWrite, file.facts.written, times[1]);
    }
    if (rc != NO_ERROR)
    {
        return rc;
    }
    if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT)
    {
        return NO_ERROR;
    }
    if (utimensat(file.native.Dir(), file.native.Name(), times, AT_SYMLINK_NOFOLLOW) != 0)
    {
        return dosfs::ErrorFromErrno(errno);
    }
    return NO_ERROR;
}

APIRET SetStandard(PCSZ path, PVOID buffer, ULONG size)
{
    if (size < sizeof(FILESTATUS3))
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    FILESTATUS3 status{};
    std::memcpy(&status, buffer, sizeof status);
    if ((status.attrFile & ~kAttributeBits) != 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    ResolvedFile file;
    APIRET rc = dosfs::ResolveFile(path, file);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    rc = SetTimes(file, status);
    if (rc != NO_ERROR)
    {
        return rc;
    }
    return dosfs::SetAttributes(file.native.At(), file.name, file.facts, status.attrFile);
}

APIRET SetEas(PCSZ path, PVOID buffer, ULONG size)
{
    if (size < sizeof(EAOP2))
    {
        return ERROR_BUFFER_OVERFLOW;
    }
    EAOP2 operation{};
    std::memcpy(&operation, buffer, sizeof operation);
    ResolvedFile file;
    APIRET rc = dosfs::ResolveFile(path, file);
    if (rc == NO_ERROR)
    {
        rc = dosfs::WriteEas(file.native.At(), file.facts, operation.fpFEA2List, operation.oError);
    }
    std::memcpy(buffer, &operation, sizeof operation);
    return rc;
}

APIRET SetPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size, ULONG options)
{
    if (path == nullptr || buffer == nullptr || (options & ~DSPI_WRTTHRU) != 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    switch (level)
    {
    case FIL_STANDARD:
        return SetStandard(path, buffer, size);
    case FIL_QUERYEASIZE:
        return SetEas(path, buffer, size);
    default:
        return ERROR_INVALID_LEVEL;
    }
}

} // namespace

APIRET DosQueryPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuf, ULONG cbInfoBuf)
{
    return dosfs::Guarded([&] { return QueryPathInfo(pathName, infoLevel, infoBuf, cbInfoBuf); });
}

APIRET DosSetPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuf, ULONG cbInfoBuf, ULONG options)
{
    const APIRET rc = dosfs::Guarded(
        [&] { return SetPathInfo(pathName, infoLevel, infoBuf, cbInfoBuf, options); });
    dosfs::NoteFilesChanged();
    return rc;
}
