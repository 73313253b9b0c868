// Desktop objects: files and folders as the desktop sees them, opened with
// their default application and deleted into the desktop's trash.
#pragma once

#include "platform/types.h"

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

// Moves the object's file or folder to the desktop's trash, and ends the
// handle when that worked. FALSE when it did not (a stale handle, a file
// gone, a file system without a trash): the file is then where it was.
BOOL WinDestroyObject(HOBJECT hObject);
