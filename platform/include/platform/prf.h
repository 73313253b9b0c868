// Profiles: keyed values under application names, kept in files.
//
// The user profile is a text file in the user's configuration directory
// (XDG_CONFIG_HOME or ~/.config, in a folder named after the program); the
// system profile lies beside it. Values are kept byte for byte. Every change
// is made under a file lock and written by an atomic rename, so two processes
// can share a profile and a crash never leaves half a file; a damaged file is
// set aside (renamed, never deleted) and the profile starts empty.
#pragma once

#include "platform/types.h"

inline constexpr HINI HINI_PROFILE = 0; // both: the user profile, then the system profile
inline constexpr HINI HINI_USERPROFILE = static_cast<HINI>(-1);
inline constexpr HINI HINI_SYSTEMPROFILE = static_cast<HINI>(-2);
inline constexpr HINI HINI_USER = HINI_USERPROFILE;
inline constexpr HINI HINI_SYSTEM = HINI_SYSTEMPROFILE;

// Application and key names are one byte or more.
//
// With a null key: the size of the list of the application's keys; with a
// null application too: the size of the list of applications. A list is the
// names, each with its zero byte, and one more zero byte.
BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG pcb);
// *pcb in: the buffer's size; out: the bytes copied. A buffer too small for
// the value gets what fits, and the call returns FALSE.
BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG pcb);
// No data (a null buffer or a length of 0) removes the key; a null key removes
// the application.
BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, PVOID data, ULONG cb);
// The value as a zero-terminated text, or the default; with a null key (or
// application) the list of names as above. The bytes copied, terminator
// included.
ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultText, PVOID buffer,
                            ULONG cb);
BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text);
LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue);

// Opens the profile file (created when missing); 0 on failure. A name that
// begins with '/' is a native path, any other a DOS path.
HINI PrfOpenProfile(HAB hab, PCSZ fileName);
BOOL PrfCloseProfile(HINI hini);

struct PRFPROFILE
{
    ULONG cchUserName;
    PSZ pszUserName;
    ULONG cchSysName;
    PSZ pszSysName;
};

// The file names of the user and system profiles. With buffer sizes 0 only
// the sizes needed (terminator included) are returned.
BOOL PrfQueryProfile(HAB hab, PRFPROFILE* profile);
// Makes other files the user and system profiles.
BOOL PrfReset(HAB hab, PRFPROFILE* profile);
