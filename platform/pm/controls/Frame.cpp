// The frame class (WC_FRAME). A frame's decorations belong to the desktop
// (top-level frames) or do not exist (frames inside other windows), so the
// client, when there is one, covers the whole frame.
#include "pm/controls/Frame.h"

#include "driver/Driver.h"
#include "pm/NativeWindows.h"
#include "pm/WindowManager.h"

#include <cstring>

namespace pm::frame
{
namespace
{

// The class's window words.
constexpr LONG kWordFlags = 0; // the frame-creation flags
constexpr LONG kWordIcon = 4;  // the icon of WM_SETICON
constexpr LONG kWordState = 8; // kStateDialog
// The three words at offsets 0, 4 and 8 take 12 bytes. A further word must raise this size, which
// IsFrame also uses as the least a frame's class has to reserve.
constexpr ULONG kWindowData = 12;

constexpr ULONG kStateDialog = 0x0001;

bool IsTopLevel(HWND hwnd)
{
    return WinQueryWindow(hwnd, QW_PARENT) == DesktopHandle();
}

HWND Client(HWND hwnd)
{
    return WinWindowFromID(hwnd, FID_CLIENT);
}

// The rectangle is in the frame's own coordinates, so xRight and yTop serve directly as the
// client's width and height. Without a client nothing happens.
void SizeClient(HWND hwnd)
{
    const HWND client = Client(hwnd);
    RECTL rect{};
    if (client == 0 || !WinQueryWindowRect(hwnd, &rect))
    {
        return;
    }
    WinSetWindowPos(client, 0, 0, 0, rect.xRight, rect.yTop, SWP_MOVE | SWP_SIZE);
}

// The frame's own background, or the dialog background of the system.
LONG BackgroundColor(HWND hwnd)
{
    LONG rgb = 0;
    // Only a result of exactly the size of a LONG counts as a color that was set; anything else
    // falls through to the system color.
    if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, nullptr, sizeof(rgb),
                          &rgb, QPF_ID2COLORINDEX) == sizeof(rgb))
    {
        return rgb & 0xFFFFFF;
    }
    return WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
}

void Paint(HWND hwnd)
{
    RECTL area{};
    const HPS hps = WinBeginPaint(hwnd, 0, &area);
    if (hps == 0)
    {
        return;
    }
    // The RGB table has to be in place before the fill, because BackgroundColor returns an RGB
    // value and not a color index.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(hps, &area, BackgroundColor(hwnd));
    WinEndPaint(hps);
}

MRESULT Create(HWND hwnd, const void* ctlData, const CREATESTRUCT* create)
{
    ULONG flags = 0;
    if (ctlData != nullptr)
    {
        // Copying the bytes reads the flags without asking for any alignment of the control data;
        // with no data the flags stay 0.
        std::memcpy(&flags, ctlData, sizeof(flags));
    }
    WinSetWindowULong(hwnd, kWordFlags, flags);
    // The flags are stored before this point, so WinQueryFrameCreateFlags already answers with
    // them while the native window is restyled.
    if (create != nullptr && create->hwndParent == DesktopHandle())
    {
        RestyleNativeWindow(hwnd);
    }
    return MRFROMLONG(FALSE);
}

// The icon is kept for WM_QUERYICON whatever the frame's parent, but only a top-level frame hands
// it on to the driver.
MRESULT SetIcon(HWND hwnd, HPOINTER icon)
{
    WinSetWindowULong(hwnd, kWordIcon, icon);
    if (IsTopLevel(hwnd))
    {
        platform::driver::Current().SetIcon(hwnd, icon);
    }
    return MRFROMLONG(TRUE);
}

// The first that applies decides: a client gets the message and its answer is returned, a dialog
// without one turns it into a cancel command, and other frames take the default. The command is
// posted, so Close returns before it is handled.
MRESULT Close(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (const HWND client = Client(hwnd); client != 0)
    {
        return WinSendMsg(client, WM_CLOSE, mp1, mp2);
    }
    if (IsDialog(hwnd))
    {
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, WM_CLOSE, mp1, mp2);
}

// The constant exists for its initializer, which registers the class during static initialization.
const bool kRegistered = RegisterSystemClass(WC_FRAME, Procedure, CS_FRAME, kWindowData);

} // namespace

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1, static_cast<const CREATESTRUCT*>(mp2));
    case WM_SIZE:
        SizeClient(hwnd);
        return nullptr;
    case WM_UPDATEFRAME:
    case WM_FORMATFRAME:
        SizeClient(hwnd);
        return MRFROMLONG(TRUE);
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    case WM_SETICON:
        return SetIcon(hwnd, static_cast<HPOINTER>(LONGFROMMP(mp1)));
    case WM_QUERYICON:
        return MRFROMLONG(static_cast<LONG>(WinQueryWindowULong(hwnd, kWordIcon)));
    case WM_CLOSE:
        return Close(hwnd, mp1, mp2);
    case WM_QUERYDLGCODE:
        return nullptr;
    case WM_QUERYFRAMECTLCOUNT:
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

bool IsFrame(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        return false;
    }
    // The class and the words are read under the tree lock, while the shared pointer keeps the
    // window object alive. The size test makes sure that offsets up to kWordState can be read.
    std::lock_guard lock(TreeLock());
    return (window->windowClass->style & CS_FRAME) != 0 && window->words.size() >= kWindowData;
}

void MarkDialog(HWND hwnd)
{
    if (IsFrame(hwnd))
    {
        // The flag is or-ed in, so other bits of the state word survive.
        WinSetWindowULong(hwnd, kWordState, WinQueryWindowULong(hwnd, kWordState) | kStateDialog);
    }
}

bool IsDialog(HWND hwnd)
{
    // IsFrame comes first so that the word is read only where it exists.
    return IsFrame(hwnd) && (WinQueryWindowULong(hwnd, kWordState) & kStateDialog) != 0;
}

} // namespace pm::frame

// 0 for a window that is no frame.
ULONG WinQueryFrameCreateFlags(HWND hwndFrame)
{
    if (!pm::frame::IsFrame(hwndFrame))
    {
        // Only a handle without a window sets the error; a window that is no frame gets 0 without
        // one.
        if (!pm::FindWindow(hwndFrame))
        {
            pm::SetError(PMERR_INVALID_HWND);
        }
        return 0;
    }
    return WinQueryWindowULong(hwndFrame, pm::frame::kWordFlags);
}
