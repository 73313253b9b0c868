// The framework's own messages, the numbered properties of its windows and
// the accessors on window descriptors, the shared window procedures, the
// message-filter hook, keyboard navigation for clients and the nesting guard
// of control notifications.
#pragma once

#include "foundation/String.h"
#include "framework/WindowDesc.h"
#include "platform/win.h"

#include <cstddef>

inline constexpr ULONG WM_GUIDATAINDEX = 0x1001;
inline constexpr ULONG WM_GUIGETWINDOW = 0x1002;
inline constexpr ULONG WM_GUIGETPROPERTY = 0x1003;
inline constexpr ULONG WM_GUISETPROPERTY = 0x1004;
inline constexpr ULONG WM_GUIWINDOWLOADED = 0x1005;
inline constexpr ULONG WM_GUIPARENTRESIZED = 0x1006;
inline constexpr ULONG WM_GUITHREADENDED = 0x1007;
inline constexpr ULONG WM_GUIQUERYQUIT = 0x1008;
inline constexpr ULONG WM_GUISELECTHELP = 0x1009;

// The answer of WM_GUIDATAINDEX for windows without framework data.
inline constexpr USHORT kNoFrameworkData = 65535;

// Generic properties of every framework window.
inline constexpr USHORT PROP_ID = 1;
inline constexpr USHORT PROP_PARENT = 2;
inline constexpr USHORT PROP_OWNER = 3;
inline constexpr USHORT PROP_X = 4;
inline constexpr USHORT PROP_Y = 5;
inline constexpr USHORT PROP_WIDTH = 6;
inline constexpr USHORT PROP_HEIGHT = 7;
inline constexpr USHORT PROP_TEXT = 10;
inline constexpr USHORT PROP_VISIBLE = 11;
inline constexpr USHORT PROP_ENABLED = 12;
inline constexpr USHORT PROP_DRAWING = 13;
inline constexpr USHORT PROP_POINTER = 14;

// Every framework control class has this many window words more than its
// base class, from its data index on. The last pointer-sized slot holds the
// GraphicRef of its pointer property (null when none); the rest is unused.
inline constexpr ULONG kFrameworkDataSize = 16;
inline constexpr LONG kPointerSlot = LONG(kFrameworkDataSize - sizeof(void*));

// ---- window descriptors and messages ---------------------------------------

// The desktop and object windows are answered by the base handler, for the
// framework messages only (anything else gets 0); other windows get the
// message.
MRESULT SendToWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The offset of the window's framework data; -1 when it does not answer.
LONG GetDataIndex(HWND hwnd);
void QueryWindowDesc(WindowDesc& desc, HWND hwnd);
void GetControl(const WindowDesc& parent, WindowDesc& result, USHORT id, PCSZ typeName);

// Property accessors. Each sends to the descriptor's hwnd with the property
// number in the high word of mp1 and the descriptor's id in the low word;
// without a window each shows "Window not created" and gives 0. A text a
// window answers is allocated with std::malloc and freed by its receiver.
LONG SetProperty(const WindowDesc& desc, USHORT property, LONG value);
// A pointer to a WindowDesc, a GraphicRef or a text.
LONG SetProperty(const WindowDesc& desc, USHORT property, const void* value);
LONG SetShortProperty(const WindowDesc& desc, USHORT property, LONG value);
LONG SetTextProperty(const WindowDesc& desc, USHORT property, const String& text);
// extra: mp2 for the properties that fill a WindowDesc (parent, owner).
LONG GetProperty(const WindowDesc& desc, USHORT property, void* extra = nullptr);
SHORT GetShortProperty(const WindowDesc& desc, USHORT property);
String GetTextProperty(const WindowDesc& desc, USHORT property);
// The whole pointer-sized answer (the GraphicRef of the pointer property).
void* GetPointerProperty(const WindowDesc& desc, USHORT property);

BOOL BroadcastToDescendants(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- window procedures ------------------------------------------------------

// The shared handler of every framework window; what it does not answer goes
// to baseProc (none: 0).
MRESULT BaseFrameworkProc(PFNWP baseProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Where the program's dialog and client procedures end: defaultProc is
// WinDefDlgProc or WinDefWindowProc.
MRESULT DefaultFrameworkProc(PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The opening of the program's window procedures: WM_GUIGETWINDOW is answered
// with a copy of desc, and until desc holds its window every other message
// goes to DefaultFrameworkProc. True when the message was handled so, with
// its answer in result.
bool HandleUntilLoaded(const WindowDesc& desc, PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1,
                       MPARAM mp2, MRESULT& result);
// Installed on a loaded menu.
MRESULT MenuSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The HK_MSGFILTER hook of every window thread of the program.
BOOL MessageFilterHook(HAB hab, PQMSG pqmsg, ULONG flags);

// ---- other operations --------------------------------------------------------

// Keyboard navigation of a client that is not a dialog: 1 when it took the
// WM_CHAR.
int HandleDialogKeys(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The nesting guard around the handling of a WM_CONTROL (mp1 never 0): 1 to go
// on, then LeaveNotification; 0 (with the "Recursive event loop" box) at the
// sixth level, and the notification is skipped.
inline constexpr int kMaxNotificationDepth = 5;
int EnterNotification(MPARAM mp1);
void LeaveNotification();
// Start-up: back to no notification running.
void ResetNotificationDepth();
int NotificationDepth();

// Shows the pointer when the mouse is over the window; 0 when it is not.
BOOL SetPointerIfInside(HWND hwnd, HPOINTER pointer);
