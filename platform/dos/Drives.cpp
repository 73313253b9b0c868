// Drive queries and the hard-error switch.
#include "dos/Mounts.h"
#include "dos/Namespace.h"
#include "platform/dos.h"

#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

namespace
{

std::atomic<ULONG> hardErrorMode{FERR_ENABLEHARDERR};

// The drive of a device name "X:".
const dosfs::Drive* DriveOfDeviceName(PCSZ deviceName)
{
    if (deviceName == nullptr || std::isalpha(static_cast<unsigned char>(deviceName[0])) == 0 ||
        deviceName[1] != ':' || deviceName[2] != '\0')
    {
        return nullptr;
    }
    return dosfs::FindDrive(deviceName[0]);
}

const dosfs::Drive* DriveOfNumber(ULONG number)
{
    if (number < 1 || number > 26)
    {
        return nullptr;
    }
    return dosfs::FindDrive(static_cast<char>('A' + number - 1));
}

// The fixed fields, then "X:", the file-system name and the mount's source,
// each with its zero byte.
APIRET FillAttachBuffer(const dosfs::Drive& drive, FSQBUFFER2* buffer, PULONG size)
{
    const std::string device{drive.letter, ':'};
    const std::string fsdName = dosfs::FileSystemName(drive);
    const std::string& data = drive.source;
    const std::size_t dataSize = data.empty() ? 0 : data.size() + 1;
    const std::size_t fixed = offsetof(FSQBUFFER2, szName);
    const std::size_t needed = fixed + device.size() + 1 + fsdName.size() + 1 + dataSize;
    if (*size < needed || needed > 0xFFFF)
    {
        *size = static_cast<ULONG>(needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    buffer->iType = drive.remote ? FSAT_REMOTEDRV : FSAT_LOCALDRV;
    buffer->cbName = static_cast<USHORT>(device.size());
    buffer->cbFSDName = static_cast<USHORT>(fsdName.size());
    buffer->cbFSAData = static_cast<USHORT>(dataSize);
    auto* out = reinterpret_cast<char*>(buffer) + fixed;
    std::memcpy(out, device.c_str(), device.size() + 1);
    out += device.size() + 1;
    std::memcpy(out, fsdName.c_str(), fsdName.size() + 1);
    out += fsdName.size() + 1;
    std::memcpy(out, data.c_str(), dataSize);
    *size = static_cast<ULONG>(needed);
    return NO_ERROR;
}

} // namespace

APIRET DosError(ULONG error)
{
    hardErrorMode.store(error);
    return NO_ERROR;
}

// A current directory outside every drive has no drive: number 0.
APIRET DosQueryCurrentDisk(PULONG pdiskNum, PULONG plogical)
{
    if (pdiskNum == nullptr || plogical == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    ULONG bitmap = 0;
    for (const dosfs::Drive& drive : dosfs::Drives())
    {
        bitmap |= 1u << (drive.letter - 'A');
    }
    std::string current;
    *pdiskNum =
        dosfs::CurrentDirectory(current) == NO_ERROR ? static_cast<ULONG>(current[0] - 'A' + 1) : 0;
    *plogical = bitmap;
    return NO_ERROR;
}

// FSAIL_QUERYNAME names the drive by "X:"; FSAIL_DRVNUMBER by the ordinal
// (1 is A:).
APIRET DosQueryFSAttach(PCSZ deviceName, ULONG ordinal, ULONG fsaInfoLevel, FSQBUFFER2* pfsqb,
                        PULONG pcbBuffLength)
{
    if (pfsqb == nullptr || pcbBuffLength == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    const dosfs::Drive* drive = nullptr;
    if (fsaInfoLevel == FSAIL_QUERYNAME)
    {
        drive = DriveOfDeviceName(deviceName);
    }
    else if (fsaInfoLevel == FSAIL_DRVNUMBER)
    {
        drive = DriveOfNumber(ordinal);
    }
    else
    {
        return ERROR_INVALID_LEVEL;
    }
    if (drive == nullptr)
    {
        return ERROR_INVALID_DRIVE;
    }
    return FillAttachBuffer(*drive, pfsqb, pcbBuffLength);
}
