// Status codes of the framework, the runtime-error box, the program's
// messages and their message file, the help library in force, and texts of
// the string table.
#pragma once

#include "foundation/String.h"
#include "platform/win.h"

struct WindowDesc;

enum StatusCode : LONG
{
    ErrNone = 0,
    ErrOutOfMemory = 1,
    ErrDivideByZero = 2,
    ErrWindowLoadFailed = 3,
    ErrWindowNotCreated = 4,
    ErrRecursiveEventLoop = 5,
    ErrThreadAlreadyStarted = 6,
    ErrThreadNotStarted = 7,
};

// The "Runtime Error" box; always 0, which the failing operation returns.
// detail may be null or empty.
int ShowRuntimeError(LONG code, LONG subCode, const char* detail);

// A message of the message file and the style of the box that shows it.
struct MessageRef
{
    ULONG number;
    ULONG style;
};

void MakeMessageRef(MessageRef& reference, ULONG number, ULONG style);
// The text of the message from the current message file, without trailing
// CR and LF; the null String when it cannot be read.
String GetMessageText(const MessageRef& reference);
// The box owned by the descriptor's client window; an empty caption is
// replaced in place by the one the style's icon gives. The pressed button.
SHORT ShowMessageBox(const WindowDesc& owner, const MessageRef& reference, String& caption,
                     const String& text);
SHORT ShowMessage(const WindowDesc& owner, const MessageRef& reference);

// null: the default message file, or the default help library and module 0.
void SetMessageFile(const char* path);
void SetHelpLibrary(const char* name, HMODULE module);
// Makes the requested help library current and associates the help instance
// with the application's HelpWindow.
void ActivateHelp();

void LoadResString(String& out, ULONG id, HMODULE module);
// The text id of the executable's string table (empty when it has none).
String ResourceText(ULONG id);
