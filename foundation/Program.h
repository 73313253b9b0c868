// Starting other programs.
#pragma once

#include "foundation/String.h"
#include "platform/types.h"

class WindowDesc;

// Starts the program with the argument text and the exec flag (EXEC_SYNC,
// EXEC_ASYNC, EXEC_BACKGROUND, ...). The program name is passed on unchanged;
// a null argument String passes no argument text at all. The result: -1 when
// the program cannot be started; for EXEC_SYNC the program's exit code;
// otherwise the new process id.
LONG ExecProgram(const String& program, const String& arguments, ULONG execFlag);

// Shows the modal file dialog for the owner's window with the two flag words
// (FDS_*) combined, the title, and the initial name ("*" for a null String; a
// longer name is cut to 259 characters) at x, y. The chosen fully qualified
// file name, with x and y set to the dialog's position; the null String (x
// and y unchanged) when the user cancelled or the dialog could not be shown.
String PickFileAt(const WindowDesc& owner, ULONG flags1, ULONG flags2, const String& title,
                  const String& initialName, LONG& x, LONG& y);
// PickFileAt at 0, 0, the position discarded.
String PickFile(const WindowDesc& owner, ULONG flags1, ULONG flags2, const String& title,
                const String& initialName);
