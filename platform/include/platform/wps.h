// Desktop objects: files and folders as the desktop sees them, opened with
// their default application and deleted into the desktop's trash.
#pragma once

#include "platform/types.h"
#include "platform/win.h"

using HOBJECT = LHANDLE;

// The object of an existing file or folder, named by its DOS path; the same
// path gives the same handle while the object lives. 0 when the path names
// nothing.
HOBJECT WinQueryObject(PCSZ pszObjectID);

// Applies a setup string to the object. "OPEN=DEFAULT" opens the file with
// the desktop's default application for its type (a folder with the file
// manager) and returns once the application is started; it is not waited
// for. FALSE for any other setup string, a stale handle, an object whose file
// is gone, or when no application can be started.
BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString);

// Moves the object's file or folder to the desktop's trash (on a disk of its
// own, the trash folder of that disk where one can be made), and ends the
// handle when that worked. FALSE when it did not: the file is then where it
// was, and WinGetLastError tells why.
BOOL WinDestroyObject(HOBJECT hObject);

// The trash does not take the file (a name too long for it, a disk with no
// trash the user may write), though the file could be deleted for good.
inline constexpr ERRORID PMERR_TRASH_REFUSED = 0x1701;
// The file cannot leave its folder at all: the folder may not be changed by
// this user, the file is fixed in place, or the disk is read-only.
inline constexpr ERRORID PMERR_OBJECT_FIXED = 0x1702;
// A stale handle or a file gone.
inline constexpr ERRORID PMERR_OBJECT_NOT_FOUND = 0x1703;
