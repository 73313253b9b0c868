/*
 * Walks directories one entry at a time, queries drives and file systems, and takes path strings
 * apart. A scan starts in DirScanOpen, which returns the first name and hands the caller a
 * DirScan; DirScanNext continues from the find handle and mask kept there, and DirScanClose
 * releases both. Failure is reported as an empty string, so callers can't tell an error from the
 * end of a scan. Hard-error popups are switched off ahead of the disk queries, so that an unready
 * drive gives a return code instead. The path helpers ask the disk only when the text alone does
 * not settle the answer.
 */
#include "foundation/DirScan.h"

#include "platform/crt.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>

namespace
{

// Gives the system calls a valid C string even when the String has no text pointer.
const char* TextOf(const String& text)
{
    return text.Text() != nullptr ? text.Text() : "";
}

// With a mask, at least one of its attributes; without one, no directory.
bool Admits(USHORT mask, ULONG attributes)
{
    // One shared bit is enough: a mask of FILE_DIRECTORY | FILE_HIDDEN admits a visible directory
    // and a hidden file. An entry with no attribute bits passes only when the mask is 0.
    return mask != 0 ? (attributes & mask) != 0 : (attributes & FILE_DIRECTORY) == 0;
}

// The next entry that the mask admits, one entry per call.
APIRET FindAdmitted(HDIR handle, USHORT mask, FILEFINDBUF3& found)
{
    // The entry already in found is tested first, so the caller must have filled it; on success
    // found holds the admitted entry.
    while (!Admits(mask, found.attrFile))
    {
        // DosFindNext overwrites count with the number of entries it returned, so it is set again
        // on each pass.
        ULONG count = 1;
        const APIRET rc = DosFindNext(handle, &found, sizeof found, &count);
        if (rc != NO_ERROR)
        {
            return rc;
        }
    }
    return NO_ERROR;
}

LONG LastIndexOf(const String& text, char c)
{
    for (LONG i = text.Length() - 1; i >= 0; --i)
    {
        if (text.Text()[i] == c)
        {
            return i;
        }
    }
    return -1;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool HasDriveColon(const String& path)
{
    // Looks only at the second character, so "C:DATA", relative to the drive's current directory,
    // passes here but not in StartsWithDriveRoot.
    return path.Length() >= 2 && path.Text()[1] == ':';
}

bool StartsWithDriveRoot(const String& path)
{
    return path.Length() >= 3 && IsLetter(path.Text()[0]) && path.Text()[1] == ':' &&
           IsSeparator(path.Text()[2]);
}

} // namespace

USHORT SystemAttributes(FileAttributes attributes)
{
    // Translated bit by bit, because the two sets of flags are separate definitions; bits outside
    // these five are dropped.
    USHORT bits = 0;
    if ((attributes & AttrArchive) != 0)
    {
        bits |= FILE_ARCHIVED;
    }
    if ((attributes & AttrDirectory) != 0)
    {
        bits |= FILE_DIRECTORY;
    }
    if ((attributes & AttrSystem) != 0)
    {
        bits |= FILE_SYSTEM;
    }
    if ((attributes & AttrHidden) != 0)
    {
        bits |= FILE_HIDDEN;
    }
    if ((attributes & AttrReadOnly) != 0)
    {
        bits |= FILE_READONLY;
    }
    return bits;
}

FileAttributes FrameworkAttributes(ULONG systemAttributes)
{
    FileAttributes attributes = 0;
    if ((systemAttributes & FILE_ARCHIVED) != 0)
    {
        attributes |= AttrArchive;
    }
    if ((systemAttributes & FILE_DIRECTORY) != 0)
    {
        attributes |= AttrDirectory;
    }
    if ((systemAttributes & FILE_SYSTEM) != 0)
    {
        attributes |= AttrSystem;
    }
    if ((systemAttributes & FILE_HIDDEN) != 0)
    {
        attributes |= AttrHidden;
    }
    if ((systemAttributes & FILE_READONLY) != 0)
    {
        attributes |= AttrReadOnly;
    }
    return attributes;
}

// The buffer holds one entry of any length the platform gives (its name
// buffer is CCHMAXPATHCOMP bytes), so no name is too long.
String DirScanOpen(const String& searchSpec, FileAttributes mask, DirScan*& scan)
{
    // Cleared first, so every early return leaves the caller with null, which DirScanNext and
    // DirScanClose accept.
    scan = nullptr;
    const USHORT converted = SystemAttributes(mask);
    // Directories alone: the system need not describe the files to drop them.
    const ULONG asked =
        converted == FILE_DIRECTORY ? MUST_HAVE_DIRECTORY | FILE_DIRECTORY : ULONG{converted};
    DosError(FERR_DISABLEHARDERR);
    FILEFINDBUF3 found{};
    HDIR handle = HDIR_CREATE;
    ULONG count = 1;
    if (DosFindFirst(TextOf(searchSpec), &handle, asked, &found, sizeof found, &count,
                     FIL_STANDARD) != NO_ERROR)
    {
        return String();
    }
    if (FindAdmitted(handle, converted, found) != NO_ERROR)
    {
        // No DirScan holds the handle yet, so it has to be closed here or it would leak.
        DosFindClose(handle);
        return String();
    }
    scan = new (std::nothrow) DirScan{};
    if (scan == nullptr)
    {
        DosFindClose(handle);
        return String();
    }
    // The converted mask is kept because DosFindNext takes none, and DirScanNext must filter by
    // the same rule.
    scan->attributeMask = converted;
    scan->findHandle = handle;
    return String(found.achName);
}

String DirScanNext(DirScan* scan)
{
    if (scan == nullptr)
    {
        return String();
    }
    DosError(FERR_DISABLEHARDERR);
    FILEFINDBUF3 found{};
    ULONG count = 1;
    // The order matters: DosFindNext fills found, then FindAdmitted tests it and moves on if
    // needed. The scan stays allocated after the last entry until DirScanClose.
    if (DosFindNext(scan->findHandle, &found, sizeof found, &count) != NO_ERROR ||
        FindAdmitted(scan->findHandle, scan->attributeMask, found) != NO_ERROR)
    {
        return String();
    }
    return String(found.achName);
}

void DirScanClose(DirScan* scan)
{
    if (scan == nullptr)
    {
        return;
    }
    DosFindClose(scan->findHandle);
    delete scan;
}

String DriveLetters()
{
    ULONG current = 0;
    ULONG logical = 0;
    DosError(FERR_DISABLEHARDERR);
    if (DosQueryCurrentDisk(&current, &logical) != NO_ERROR)
    {
        return String();
    }
    // Room for 26 letters and the terminator, which the zero fill supplies.
    char letters[27] = {};
    int count = 0;
    for (int drive = 0; drive < 26; ++drive)
    {
        // Bit 0 stands for A: a map of binary 1101 gives "ACD".
        if ((logical & (1UL << drive)) != 0)
        {
            letters[count++] = static_cast<char>('A' + drive);
        }
    }
    return String(letters);
}

// The answer holds the drive name, the file-system name and the mount's
// source, which may be a long path: the buffer takes any of them.
String FileSystemName(const String& path)
{
    const String drive = DriveOfPath(path);
    if (drive.Length() == 0)
    {
        return String();
    }
    constexpr ULONG kBufferSize = offsetof(FSQBUFFER2, szName) + CCHMAXPATH;
    // Allocated as ULONGs to align the structure, with the size rounded up to whole elements.
    auto* storage = new (std::nothrow) ULONG[(kBufferSize + sizeof(ULONG) - 1) / sizeof(ULONG)];
    if (storage == nullptr)
    {
        return String();
    }
    auto* buffer = reinterpret_cast<FSQBUFFER2*>(storage);
    ULONG size = kBufferSize;
    DosError(FERR_DISABLEHARDERR);
    String name;
    if (DosQueryFSAttach(drive.Text(), 0, FSAIL_QUERYNAME, buffer, &size) == NO_ERROR)
    {
        // The names lie one after another, each with a terminator that its length leaves out. For
        // "C:" cbName is 2, so the file-system name starts at offset 3.
        name = String(reinterpret_cast<const char*>(buffer->szName) + buffer->cbName + 1);
    }
    delete[] storage;
    return name;
}

bool PathExists(const String& path)
{
    DosError(FERR_DISABLEHARDERR);
    // Mode 0 asks only for existence, so a directory counts as well as a file.
    return crt::access(TextOf(path), 0) == 0;
}

// A buffer of CCHMAXPATH: no path is too long for it.
String FullPath(const String& path)
{
    char* buffer = new (std::nothrow) char[CCHMAXPATH];
    if (buffer == nullptr)
    {
        return String();
    }
    DosError(FERR_DISABLEHARDERR);
    String full;
    if (DosQueryPathInfo(TextOf(path), FIL_QUERYFULLNAME, buffer, CCHMAXPATH) == NO_ERROR)
    {
        full = String(buffer);
    }
    delete[] buffer;
    return full;
}

String DriveOfPath(const String& path)
{
    if (HasDriveColon(path))
    {
        return path.Mid(0, 2).ToUpper();
    }
    const String full = FullPath(path);
    return full.Length() == 0 ? String() : full.Mid(0, 2).ToUpper();
}

String DirectoryOfPath(const String& path)
{
    // A path with a drive and root is cut as written, without asking the disk, so it need not
    // exist.
    const String full = StartsWithDriveRoot(path) ? path : FullPath(path);
    if (full.Length() == 0)
    {
        return String();
    }
    const LONG slash = LastIndexOf(full, '/');
    const LONG backslash = LastIndexOf(full, '\\');
    const LONG end = slash > backslash ? slash : backslash;
    const LONG start = HasDriveColon(full) ? 2 : 0;
    if (end < start)
    {
        return String();
    }
    // Keeps the closing separator and drops the drive: "C:\DATA\A.TXT" has start 2 and end 7,
    // giving "\DATA\". "C:\DATA" gives just "\", so a directory needs a trailing separator to be
    // included.
    return full.Mid(start, end - start + 1);
}

String PathOnDrive(const String& path, const String& drive)
{
    const String wanted = drive.ToUpper();
    String onDrive;
    DosError(FERR_DISABLEHARDERR);
    // Tries up to four sizes, from CCHMAXPATH to 64 times that, and grows only after
    // ERROR_BUFFER_OVERFLOW.
    for (ULONG size = CCHMAXPATH; onDrive.Length() == 0 && size <= 64 * CCHMAXPATH; size *= 4)
    {
        char* buffer = new (std::nothrow) char[size];
        if (buffer == nullptr)
        {
            return String();
        }
        const APIRET rc = DosQueryPathInfo(TextOf(path), FIL_QUERYDRIVENAMES, buffer, size);
        // The buffer is a run of terminated names closed by an empty one. The first name whose two
        // leading characters equal wanted is taken, so drive must have the form "D:".
        for (const char* name = buffer; rc == NO_ERROR && *name != '\0';
             name += std::strlen(name) + 1)
        {
            if (String(name).Mid(0, 2) == wanted)
            {
                onDrive = String(name);
                break;
            }
        }
        delete[] buffer;
        if (rc != ERROR_BUFFER_OVERFLOW)
        {
            break;
        }
    }
    return onDrive;
}

String FileNameOfPath(const String& path)
{
    LONG last = -1;
    for (const char separator : {'/', ':', '\\'})
    {
        // The rightmost of the three separators wins, so "C:A.TXT" gives "A.TXT" and a path ending
        // in a separator gives an empty name.
        const LONG at = LastIndexOf(path, separator);
        last = at > last ? at : last;
    }
    return last < 0 ? path : path.Mid(last + 1, path.Length() - last - 1);
}

String BaseNameOfPath(const String& path)
{
    // Cutting the directory off first keeps a dot in a folder name from counting. Only the last
    // extension goes: "A.TAR.GZ" becomes "A.TAR", and ".CFG" becomes empty.
    const String name = FileNameOfPath(path);
    const LONG dot = LastIndexOf(name, '.');
    return dot < 0 ? name : name.Mid(0, dot);
}
