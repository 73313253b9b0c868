// Directory enumeration, drives, and taking paths apart.
#pragma once

#include "foundation/String.h"
#include "platform/dos.h"

// The framework's own attribute flags; not the system's bits.
using FileAttributes = USHORT;
inline constexpr FileAttributes AttrArchive = 1;
inline constexpr FileAttributes AttrDirectory = 2;
inline constexpr FileAttributes AttrSystem = 4;
inline constexpr FileAttributes AttrHidden = 8;
inline constexpr FileAttributes AttrReadOnly = 16;

// The system's attribute bits (FILE_*) of a set of flags, and back.
USHORT SystemAttributes(FileAttributes attributes);
FileAttributes FrameworkAttributes(ULONG systemAttributes);

// An open enumeration, owned by the caller from a successful DirScanOpen
// until DirScanClose.
struct DirScan
{
    USHORT attributeMask; // system bits
    HDIR findHandle;
};

// The first name that a search pattern ("C:\DIR\*.*") yields for the
// mask: with a mask of 0 files that are neither hidden, system nor
// directories; otherwise entries that have at least one of the mask's
// attributes. scan is set when a name was found and null otherwise. Names
// are bare entry names, "." and ".." included where directories are asked for.
String DirScanOpen(const String& searchSpec, FileAttributes mask, DirScan*& scan);
// The next name, or an empty String when there is none (the scan stays open).
String DirScanNext(DirScan* scan);
// A null scan is ignored.
void DirScanClose(DirScan* scan);

// The letters of the drives that exist, in order ("CDT").
String DriveLetters();
// The file-system name of the path's drive ("EXT4", "FAT"); empty on failure.
String FileSystemName(const String& path);
bool PathExists(const String& path);
// The full path ("C:\DIR\NAME"); empty on failure.
String FullPath(const String& path);

// "D:" for "d:\x"; the drive of FullPath when the path names none.
String DriveOfPath(const String& path);
// "\DIR\SUB\" for "C:\DIR\SUB\FILE.TXT", "\" for "C:\". '/' and '\' are
// equal separators: the last of either ends it.
String DirectoryOfPath(const String& path);
// The full path on the drive ("T:") that reaches the same place when the
// drive is searched with its subfolders: "T:\SUB" for "U:\" where T: is
// /data and U: /data/sub. Empty when a search of that drive never gets there.
String PathOnDrive(const String& path, const String& drive);
// The text after the last '/', ':' or '\'; the whole path when it has none.
String FileNameOfPath(const String& path);
// FileNameOfPath without its last '.' and what follows.
String BaseNameOfPath(const String& path);
