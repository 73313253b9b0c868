// Window descriptors: how the program names a frame, dialog, page or control,
// loads a dialog resource into it, runs it modally and destroys it again.
#pragma once

#include "framework/Graphic.h"
#include "platform/win.h"

inline constexpr int kTypeNameSize = 24; // 23 characters and the zero byte

// Names a window by type name and id and holds its handle once it exists. It
// does not own the window. Every live descriptor is in the process-wide
// descriptor list; a copy is listed of its own, and assignment copies the
// fields only.
class WindowDesc
{
public:
    WindowDesc() noexcept;
    WindowDesc(const WindowDesc& other) noexcept;
    WindowDesc& operator=(const WindowDesc& other) noexcept;
    ~WindowDesc();

    char typeName[kTypeNameSize];
    USHORT id;
    HWND hwnd;
    HWND client; // the window that holds the controls
    HWND parent; // the parent the window is loaded into
    PFNWP proc;
    HMODULE module; // 0: the executable
};

// One entry of the descriptor list. focus is the window that had the focus
// when the descriptor's window was last deactivated.
struct DescListEntry
{
    DescListEntry* next;
    DescListEntry** prevLink;
    PID process;
    TID thread;
    WindowDesc* desc;
    HWND focus;
};

// Built at static initialisation; the start-up fills in the windows.
extern WindowDesc DesktopDesc;
extern WindowDesc ObjectDesc;
extern WindowDesc NullDesc;

// Type names the framework gives meaning to.
inline constexpr PCSZ kFrameType = "Frame";
inline constexpr PCSZ kDialogType = "Dialog";

void InitWindowDesc(WindowDesc& desc, USHORT id, PCSZ typeName, PFNWP proc, HMODULE module);
// 1 when loaded; 0 when a WM_QUIT waits (silently) or the load failed (with
// the "Window load failed" box).
int LoadWindow(WindowDesc& desc, const WindowDesc& owner);
// The dismissal result, or 0 (with the "Window not created" box) without a
// window.
SHORT RunWindow(WindowDesc& desc);
int DestroyLoadedWindow(WindowDesc& desc);
// LoadWindow, RunWindow and DestroyLoadedWindow; -1 when the load failed.
SHORT RunDialog(WindowDesc& desc, const WindowDesc& owner);
int DismissWindow(WindowDesc& desc, SHORT result);
int ActivateWindow(WindowDesc& desc);
int FocusWindow(WindowDesc& desc);
// The client area of the window: lower-left corner, width and height; the
// result is WinCalcFrameRect's.
int QueryClientRect(WindowDesc& desc, LONG& x, LONG& y, LONG& width, LONG& height);

// The first list entry whose descriptor's hwnd is the window; null when none.
// The entry lives as long as its descriptor and its creating thread.
DescListEntry* FindDescByWindow(HWND hwnd);
// Removes every list entry that the calling thread created.
void DropThreadDescs();

// The focus memory of the list entry of a window (0 when there is none).
void RememberFocus(HWND hwnd, HWND focus);
HWND RememberedFocus(HWND hwnd);

// What LoadWindow keeps for each window it loaded, in its QWL_USER word (a
// pointer); freed with the window.
struct FrameRecord
{
    PFNWP replacedProc;
    USHORT id;
    GraphicRef pointer; // the pointer property
};

// The procedure LoadWindow installs on every loaded frame and dialog.
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The record of a window that LoadWindow loaded; null for any other window.
FrameRecord* FrameRecordOf(HWND hwnd);
