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

// Year, month, day; a file dated in 1980 (or with no date) has year 0.
FileStatus FileWriteDate(const String& path, SHORT& year, SHORT& month, SHORT& day);
// Hour, minute, second; seconds are even.
FileStatus FileWriteTime(const String& path, SHORT& hour, SHORT& minute, SHORT& second);
// The size that stat reports (for a directory too), at most 0x7FFFFFFF; 6 when
// stat fails.
FileStatus FileSize(const String& path, LONG& size);
FileStatus FileGetAttributes(const String& path, FileAttributes& attributes);
// What the four calls above make of the write date, the write time and the
// size of a file's status, for a caller that has the status at hand.
void WriteDateOfStatus(FDATE date, SHORT& year, SHORT& month, SHORT& day);
void WriteTimeOfStatus(FTIME time, SHORT& hour, SHORT& minute, SHORT& second);
LONG SizeOfStatus(ULONG cbFile);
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
