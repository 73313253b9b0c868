// The display driver: the one narrow interface between the window manager and
// the screen.
//
// The window manager calls the driver from any window thread; a driver never
// blocks the caller on the screen (it queues the work for its own thread), and
// never calls back into a window procedure. What the screen reports comes back
// through the calls of pm/Input.h.
//
// Every top-level window (a child of the desktop) is one native window. Its
// rectangle is in screen coordinates with the origin at the lower left, in
// logical pixels; the driver converts to the desktop's own.
#pragma once

#include "platform/win.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::driver
{

// What a native window looks like: the frame-creation flags of its frame
// (FCF_TITLEBAR, FCF_SYSMENU, FCF_MINBUTTON, FCF_MAXBUTTON, FCF_SIZEBORDER,
// FCF_DLGBORDER, FCF_BORDER; 0 for a window that is not a frame: no
// decorations), and the top-level window that owns it (0: none), which it
// stays above.
struct NativeStyle
{
    ULONG frameFlags = 0;
    HWND owner = 0;
    // A popup (a drop-down list): no decorations, never activated, placed
    // exactly where the window manager puts it, above its owner.
    bool popup = false;
};

// A request for the file chooser (WinFileDlg).
struct FileChoice
{
    HWND owner = 0;                    // the top-level window the chooser belongs to
    std::string title;                 // the chooser's title
    std::string initial;               // a native path: the folder, or a file to preselect
    bool save = false;                 // choose a name to write rather than a file to open
    std::vector<std::string> patterns; // "*.exe"-style filters; empty: every file
};

// ---- drag and drop ----
//
// What a drop does with the files.
enum class DragOp
{
    None, // nothing: refused, or the drag was cancelled
    Copy,
    Move,
};
inline constexpr unsigned kDragCopy = 1;
inline constexpr unsigned kDragMove = 2;

// Files dragged over the program's windows from the desktop (or from the
// program's own drag): native paths, the operations the source allows
// (kDragCopy, kDragMove) and the one the user asks for (None: no preference).
struct DragOffer
{
    std::vector<std::string> nativePaths;
    unsigned ops = kDragCopy | kDragMove;
    DragOp suggested = DragOp::None;
};

// A drag of the program's files out to the desktop.
struct OutgoingDrag
{
    std::vector<std::string> nativePaths;
    unsigned ops = kDragCopy | kDragMove;
    HPOINTER pointer = 0; // shown while dragging; 0: the desktop's own
};

// How an outgoing drag ended: what the target did, and for each file whether
// it was moved or copied (empty: every file was).
struct DragOutcome
{
    DragOp op = DragOp::None;
    std::vector<bool> succeeded;
};

class Driver
{
public:
    virtual ~Driver() = default;

    // The scale of the screen: device pixels per logical pixel.
    virtual int Scale() const = 0;

    // ---- native top-level windows ----
    virtual void CreateNative(HWND hwndTop, const NativeStyle& style) = 0;
    virtual void DestroyNative(HWND hwndTop) = 0;
    virtual void SetTitle(HWND hwndTop, const std::string& title) = 0;
    // 0: the program's default icon.
    virtual void SetIcon(HWND hwndTop, HPOINTER hptr) = 0;
    virtual void SetStyle(HWND hwndTop, const NativeStyle& style) = 0;
    // The rectangle the window manager gave the window; the native window
    // follows it.
    virtual void Place(HWND hwndTop, const RECTL& screen) = 0;
    virtual void Show(HWND hwndTop, bool visible) = 0;
    // SWP_MINIMIZE, SWP_MAXIMIZE or SWP_RESTORE.
    virtual void SetState(HWND hwndTop, ULONG swpState) = 0;
    virtual void Activate(HWND hwndTop) = 0;
    // A part of the window's backing surface (pm/Paint.h) changed: show it.
    virtual void Present(HWND hwndTop, const RECTL& changed) = 0;
    // The window's Window List entry (WinAddSwitchEntry); empty removes it.
    virtual void SetSwitchEntry(HWND hwndTop, const std::string& title) = 0;

    // ---- pointer, keyboard, sound ----
    // The pointer shape over the program's windows; 0 hides it.
    virtual void SetPointer(HPOINTER hptr) = 0;
    // The mouse is captured by a window of hwndTop (0: released).
    virtual void SetCapture(HWND hwndTop) = 0;
    // Moves the pointer to a point of the screen.
    virtual void SetPointerPos(const POINTL& screen) = 0;
    virtual void Beep(ULONG frequency, ULONG milliseconds) = 0;

    // ---- clipboard (text, UTF-8) ----
    virtual void SetClipboardText(const std::string& text) = 0;
    // May wait for the desktop; absent when the clipboard holds no text.
    virtual std::optional<std::string> ClipboardText() = 0;

    // ---- modal operations ----
    // A modal loop of the window manager (WinProcessDlg, a message box, ...)
    // starts for hwnd, on hwnd's thread; msgf says whose loop it is.
    virtual void ModalStarted(HWND hwnd, ULONG msgf) = 0;
    // Shows the file chooser; done is called once, on any thread, with the
    // native path chosen or nothing when the user cancelled.
    virtual void ChooseFile(const FileChoice& choice,
                            std::function<void(std::optional<std::string>)> done) = 0;

    // ---- drag and drop ----
    // Starts the desktop's drag of files from the native window hwndTop,
    // during a press and move of a mouse button there; done is called once,
    // on any thread, when the drag ends. While it runs, the window's thread
    // serves its queue, so a drop on one of the program's own windows
    // arrives through drg/Desktop.h as any other. Incoming drags are reported
    // through drg/Desktop.h. A driver without drag and drop ends the drag at
    // once.
    virtual void StartDrag(HWND /*hwndTop*/, const OutgoingDrag& /*drag*/,
                           std::function<void(DragOutcome)> done)
    {
        if (done)
        {
            done(DragOutcome{});
        }
    }
};

// The driver in use. Until one is installed it is the headless driver.
Driver& Current();
// Replaces the driver; the old one is kept alive until the process ends, so a
// thread inside one of its calls finishes safely.
void Install(std::shared_ptr<Driver> driver);

} // namespace platform::driver
