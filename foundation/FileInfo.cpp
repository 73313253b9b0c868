#include "foundation/FileInfo.h"

#include "platform/crt.h"
#include "platform/dos.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace
{

const char* TextOf(const String& text)
{
    return text.Text() != nullptr ? text.Text() : "";
}

APIRET QueryStatus(const String& path, FILESTATUS3& status)
{
    return DosQueryPathInfo(TextOf(path), FIL_STANDARD, &status, sizeof status);
}

APIRET QueryWideStatus(const String& path, FILESTATUS3L& status)
{
    return DosQueryPathInfo(TextOf(path), FIL_STANDARDL, &status, sizeof status);
}

SHORT ClampToShort(LONG value)
{
    return static_cast<SHORT>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

constexpr ULONG kLargestEaName = 0xFF;
constexpr ULONG kLargestEaValue = 0xFFFF;
constexpr ULONG kEaTextHeader = 4; // the type and the length

void PutUshort(unsigned char* at, USHORT value)
{
    std::memcpy(at, &value, sizeof value);
}

void PutUlong(unsigned char* at, ULONG value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

FileStatus FileStatusOfReturnCode(APIRET rc)
{
    switch (rc)
    {
    case NO_ERROR:
        return FileOk;
    case ERROR_FILE_NOT_FOUND:
        return 6;
    case ERROR_PATH_NOT_FOUND:
        return 5;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_DIRECTORY:
        return 2;
    case ERROR_DRIVE_LOCKED:
        return 3;
    case ERROR_BUFFER_OVERFLOW:
        return 21;
    case ERROR_DISK_FULL:
        return 16;
    case ERROR_INVALID_EA_NAME:
        return 23;
    default:
        return 18;
    }
}

FileStatus FileStatusOfErrorNumber(int errorNumber)
{
    switch (errorNumber)
    {
    case crt::CRT_ENOMEM:
        return 8;
    case crt::CRT_ENOTDIR:
        return 4;
    case crt::CRT_ENOENT:
        return 6;
    case crt::CRT_EACCES:
        return 2;
    case crt::CRT_EEXIST:
        return 14;
    case crt::CRT_EXDEV:
        return 13;
    case crt::CRT_ENOSPC:
        return 16;
    default:
        return 18;
    }
}

void WriteDateOfStatus(const FDATETIMEL& moment, SHORT& year, SHORT& month, SHORT& day)
{
    year = ClampToShort(moment.year);
    month = static_cast<SHORT>(moment.month);
    day = static_cast<SHORT>(moment.day);
}

void WriteTimeOfStatus(const FDATETIMEL& moment, SHORT& hour, SHORT& minute, SHORT& second)
{
    hour = static_cast<SHORT>(moment.hours);
    minute = static_cast<SHORT>(moment.minutes);
    second = static_cast<SHORT>(moment.seconds);
}

FileStatus FileWriteDate(const String& path, SHORT& year, SHORT& month, SHORT& day)
{
    FILESTATUS3L status{};
    const APIRET rc = QueryWideStatus(path, status);
    if (rc != NO_ERROR)
    {
        return FileStatusOfReturnCode(rc);
    }
    WriteDateOfStatus(status.dtLastWrite, year, month, day);
    return FileOk;
}

FileStatus FileWriteTime(const String& path, SHORT& hour, SHORT& minute, SHORT& second)
{
    FILESTATUS3L status{};
    const APIRET rc = QueryWideStatus(path, status);
    if (rc != NO_ERROR)
    {
        return FileStatusOfReturnCode(rc);
    }
    WriteTimeOfStatus(status.dtLastWrite, hour, minute, second);
    return FileOk;
}

FileStatus FileSize(const String& path, LONGLONG& size)
{
    FILESTATUS3L status{};
    if (QueryWideStatus(path, status) != NO_ERROR)
    {
        return FileNotFound;
    }
    size = status.cbFile;
    return FileOk;
}

FileStatus FileGetAttributes(const String& path, FileAttributes& attributes)
{
    FILESTATUS3 status{};
    const APIRET rc = QueryStatus(path, status);
    if (rc != NO_ERROR)
    {
        return FileStatusOfReturnCode(rc);
    }
    attributes = FrameworkAttributes(status.attrFile);
    return FileOk;
}

FileStatus FileSetAttributes(const String& path, FileAttributes attributes)
{
    FILESTATUS3 status{};
    APIRET rc = QueryStatus(path, status);
    if (rc != NO_ERROR)
    {
        return FileStatusOfReturnCode(rc);
    }
    status.attrFile = SystemAttributes(attributes & ~AttrDirectory);
    rc = DosSetPathInfo(TextOf(path), FIL_STANDARD, &status, sizeof status, 0);
    return FileStatusOfReturnCode(rc);
}

// A directory keeps its flags: it is not deleted here anyway. A file that
// is not deleted gets back the flags it had.
FileStatus FileDelete(const String& path)
{
    FileAttributes attributes = 0;
    constexpr FileAttributes kInTheWay = AttrHidden | AttrReadOnly;
    const bool cleared = FileGetAttributes(path, attributes) == FileOk &&
                         (attributes & kInTheWay) != 0 && (attributes & AttrDirectory) == 0 &&
                         FileSetAttributes(path, attributes & ~kInTheWay) == FileOk;
    const FileStatus status = FileStatusOfReturnCode(DosDelete(TextOf(path)));
    if (status != FileOk && cleared)
    {
        FileSetAttributes(path, attributes);
    }
    return status;
}

String FileNativePath(const String& path)
{
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[CCHMAXPATH]);
    DosError(FERR_DISABLEHARDERR);
    if (buffer == nullptr ||
        DosQueryPathInfo(TextOf(path), FIL_QUERYNATIVENAME, buffer.get(), CCHMAXPATH) != NO_ERROR)
    {
        return String();
    }
    return String(buffer.get());
}

FileStatus FileRename(const String& oldPath, const String& newPath)
{
    if (crt::rename(TextOf(oldPath), TextOf(newPath)) != 0)
    {
        return FileStatusOfErrorNumber(crt::ErrorNumber());
    }
    return FileOk;
}

// The list: cbList, one FEA2 (next offset 0, flags 0, name length, value
// length, the name and its zero byte, the value) and a spare zero byte.
FileStatus FileWriteTextEA(const String& path, const String& name, const String& text)
{
    const auto nameLength = static_cast<ULONG>(name.Length());
    const auto valueSize = static_cast<ULONG>(text.Length()) + kEaTextHeader;
    if (nameLength == 0 || nameLength > kLargestEaName)
    {
        return FileStatusOfReturnCode(ERROR_INVALID_EA_NAME);
    }
    if (valueSize > kLargestEaValue)
    {
        return FileStatusOfReturnCode(ERROR_INVALID_PARAMETER);
    }
    const ULONG total = nameLength + valueSize + 14;
    auto* list = new (std::nothrow) ULONG[(total + sizeof(ULONG) - 1) / sizeof(ULONG)]();
    if (list == nullptr)
    {
        return FileNoMemory;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(list);
    unsigned char* entry = bytes + offsetof(FEA2LIST, list);
    PutUlong(bytes, total);
    entry[offsetof(FEA2, cbName)] = static_cast<BYTE>(nameLength);
    PutUshort(entry + offsetof(FEA2, cbValue), static_cast<USHORT>(valueSize));
    unsigned char* nameAt = entry + offsetof(FEA2, szName);
    std::memcpy(nameAt, name.Text(), nameLength);
    unsigned char* value = nameAt + nameLength + 1;
    PutUshort(value, EAT_ASCII);
    PutUshort(value + 2, static_cast<USHORT>(text.Length()));
    if (text.Length() > 0)
    {
        std::memcpy(value + kEaTextHeader, text.Text(), static_cast<std::size_t>(text.Length()));
    }

    EAOP2 operation{};
    operation.fpFEA2List = reinterpret_cast<FEA2LIST*>(list);
    const APIRET rc =
        DosSetPathInfo(TextOf(path), FIL_QUERYEASIZE, &operation, sizeof operation, 0);
    delete[] list;
    return FileStatusOfReturnCode(rc);
}
