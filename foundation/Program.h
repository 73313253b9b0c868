// Starting other programs.
#pragma once

#include "foundation/String.h"
#include "platform/types.h"

// Starts the program with the argument text and the exec flag (EXEC_SYNC,
// EXEC_ASYNC, EXEC_BACKGROUND, ...). The program name is passed on unchanged;
// a null argument String passes no argument text at all. The result: -1 when
// the program cannot be started; for EXEC_SYNC the program's exit code;
// otherwise the new process id.
LONG ExecProgram(const String& program, const String& arguments, ULONG execFlag);
