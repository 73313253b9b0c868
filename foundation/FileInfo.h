// One file named by a path: its last-write date and time, size and
// attributes; changing its attributes, deleting and renaming it, writing a
// text extended attribute. Every call asks the file system again.
#pragma once

#include "foundation/DirScan.h"
#include "foundation/String.h"
#include "platform/dos.h"
#include "platform/types.h"

// 0 is success; every other value is an error.
using FileStatus = SHORT;

inline constexpr FileStatus FileOk = 0;
inline constexpr FileStatus FileNotDirectory = 4; // exists, but a directory is needed
inline constexpr FileStatus FileNotFound = 6;
inline constexpr FileStatus FileNoMemory = 8;
inline constexpr FileStatus FileEaMissing = 23;

// The status of a system return code, and of the runtime's error number
// after a failed runtime call.
FileStatus FileStatusOfReturnCode(APIRET rc);
FileStatus FileStatusOfErrorNumber(int errorNumber);

// Year, month, day in local time, the year as it is (1970, 2200).
FileStatus FileWriteDate(const String& path, SHORT& year, SHORT& month, SHORT& day);
// Hour, minute, second in local time, to the second.
FileStatus FileWriteTime(const String& path, SHORT& hour, SHORT& minute, SHORT& second);
// The size that stat reports (for a directory too), in full; 6 when stat fails.
FileStatus FileSize(const String& path, LONGLONG& size);
FileStatus FileGetAttributes(const String& path, FileAttributes& attributes);
// What the calls above make of the wide write time of a file's status, for a
// caller that has the status at hand.
void WriteDateOfStatus(const FDATETIMEL& moment, SHORT& year, SHORT& month, SHORT& day);
void WriteTimeOfStatus(const FDATETIMEL& moment, SHORT& hour, SHORT& minute, SHORT& second);
// Read-only, hidden, system and archived as given; the directory flag is ignored.
FileStatus FileSetAttributes(const String& path, FileAttributes attributes);
// Clears read-only and hidden first, and sets them again when the file
// could not be deleted.
FileStatus FileDelete(const String& path);
FileStatus FileRename(const String& oldPath, const String& newPath);
// The native path of the file the path names ("/home/me/a.txt"), which the
// file calls take as it stands; for a name a directory scan has just given,
// the path of exactly that entry. Empty when it names nothing.
String FileNativePath(const String& path);
// Stores the text as a single EAT_ASCII value: the type, the length, the
// characters without a zero byte.
FileStatus FileWriteTextEA(const String& path, const String& name, const String& text);
