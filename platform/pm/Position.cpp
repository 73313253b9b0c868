// Window positions, z-order, visibility, enabling, coordinate mapping and the
// system values.
#include "driver/Driver.h"
#include "gpi/Font.h"
#include "gpi/Surface.h"
#include "pm/InputInternal.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <array>

namespace pm
{
namespace
{

// Allocated once and left undeleted, so a thread that asks for the screen size during shutdown
// still finds a live mutex.
std::mutex& ScreenLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// Holds 1920 by 1080 until SetScreenSize is called. The reference is to shared state, so callers
// hold ScreenLock while they use it.
SIZEL& Screen()
{
    static SIZEL screen{1920, 1080};
    return screen;
}

std::shared_ptr<Window> FindReporting(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
    }
    return window;
}

// The desktop and the object window end every walk up the parent chain. The calls that change a
// window refuse both.
bool IsRoot(HWND hwnd)
{
    return hwnd == DesktopHandle() || hwnd == ObjectHandle();
}

// Takes a snapshot of the window; the caller holds TreeLock. The flags describe the present state,
// not a request, so exactly one of SWP_SHOW and SWP_HIDE is set, from the window's own style and
// without regard to its parents.
SWP PositionLocked(const Window& window)
{
    SWP swp{};
    swp.x = window.x;
    swp.y = window.y;
    swp.cx = window.cx;
    swp.cy = window.cy;
    swp.hwnd = window.handle;
    swp.fl = (window.style & WS_VISIBLE) != 0 ? SWP_SHOW : SWP_HIDE;
    if ((window.style & WS_MINIMIZED) != 0)
    {
        swp.fl |= SWP_MINIMIZE;
    }
    if ((window.style & WS_MAXIMIZED) != 0)
    {
        swp.fl |= SWP_MAXIMIZE;
    }
    if ((window.flags & FF_ACTIVE) != 0)
    {
        swp.fl |= SWP_ACTIVATE;
    }
    if (std::shared_ptr<Window> parent = Windows().Find(window.parent))
    {
        const auto& siblings = parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), window.handle);
        // The children are listed front to back, so the predecessor is the window directly in
        // front. With children A, B, C the answer for B is A, and for A it is HWND_TOP.
        swp.hwndInsertBehind =
            it == siblings.end() || it == siblings.begin() ? HWND_TOP : *std::prev(it);
    }
    return swp;
}

// Moves the window in its parent's list behind insertBehind (a sibling,
// HWND_TOP or HWND_BOTTOM); false when insertBehind is none of these.
bool ReorderLocked(Window& window, HWND insertBehind)
{
    std::shared_ptr<Window> parent = Windows().Find(window.parent);
    // Placing a window behind itself changes nothing and counts as success as long as the parent
    // exists.
    if (!parent || insertBehind == window.handle)
    {
        return parent != nullptr;
    }
    auto& children = parent->children;
    // Checked before the list is touched, so a refused call leaves the z-order as it was.
    if (insertBehind != HWND_TOP && insertBehind != HWND_BOTTOM &&
        std::find(children.begin(), children.end(), insertBehind) == children.end())
    {
        return false;
    }
    // The window must leave the list before the position is looked up, because erasing invalidates
    // iterators. Moving A behind C in A, B, C gives B, C and then B, C, A.
    std::erase(children, window.handle);
    auto position = children.begin();
    if (insertBehind == HWND_BOTTOM)
    {
        position = children.end();
    }
    else if (insertBehind != HWND_TOP)
    {
        position = std::next(std::find(children.begin(), children.end(), insertBehind));
    }
    children.insert(position, window.handle);
    return true;
}

// Minimized and maximized exclude each other, so setting one clears the other. If several bits are
// given, minimize wins over maximize and maximize over restore.
void ApplyStateLocked(Window& window, ULONG fl)
{
    if ((fl & SWP_MINIMIZE) != 0)
    {
        window.style = (window.style | WS_MINIMIZED) & ~WS_MAXIMIZED;
    }
    else if ((fl & SWP_MAXIMIZE) != 0)
    {
        window.style = (window.style | WS_MAXIMIZED) & ~WS_MINIMIZED;
    }
    else if ((fl & SWP_RESTORE) != 0)
    {
        window.style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    }
}

// What ApplyLocked found out under the lock, kept so that the driver, the redrawing and the
// messages can use it after the lock is released.
struct Change
{
    SWP before{};
    SWP after{};
    bool sized = false;
    bool moved = false;
    bool visibilityChanged = false;
    bool moveNotify = false;
};

bool ApplyLocked(Window& window, const SWP& swp, Change& change)
{
    change.before = PositionLocked(window);
    // Reordering is the one step that can fail, so it comes first: when false is returned, size,
    // position and style are still untouched.
    if ((swp.fl & SWP_ZORDER) != 0 && !ReorderLocked(window, swp.hwndInsertBehind))
    {
        return false;
    }
    if ((swp.fl & SWP_SIZE) != 0)
    {
        // A negative size is stored as zero.
        window.cx = std::max<LONG>(swp.cx, 0);
        window.cy = std::max<LONG>(swp.cy, 0);
    }
    if ((swp.fl & SWP_MOVE) != 0)
    {
        window.x = swp.x;
        window.y = swp.y;
    }
    if ((swp.fl & SWP_SHOW) != 0)
    {
        window.style |= WS_VISIBLE;
    }
    else if ((swp.fl & SWP_HIDE) != 0)
    {
        window.style &= ~WS_VISIBLE;
    }
    ApplyStateLocked(window, swp.fl);
    change.after = PositionLocked(window);
    // The new state is joined by the request's action bits, so a receiver of WM_WINDOWPOSCHANGED
    // sees both.
    change.after.fl |= swp.fl & (SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_NOREDRAW | SWP_NOADJUST);
    // These compare values, not request bits: SWP_SIZE with the size the window already has leaves
    // sized false, and then no WM_SIZE follows.
    change.sized = window.cx != change.before.cx || window.cy != change.before.cy;
    change.moved = window.x != change.before.x || window.y != change.before.y;
    change.visibilityChanged = ((change.before.fl ^ change.after.fl) & SWP_SHOW) != 0;
    change.moveNotify = (window.windowClass->style & CS_MOVENOTIFY) != 0;
    return true;
}

// Tests the bits in the same order as ApplyStateLocked, so the reported state matches the style
// that was set. Zero means no state was requested.
ULONG StateFlags(ULONG fl)
{
    if ((fl & SWP_MINIMIZE) != 0)
    {
        return AWP_MINIMIZED;
    }
    if ((fl & SWP_MAXIMIZE) != 0)
    {
        return AWP_MAXIMIZED;
    }
    return (fl & SWP_RESTORE) != 0 ? AWP_RESTORED : 0;
}

// Width goes into the low 16 bits and height into the high ones: 640 by 480 becomes 0x01E00280.
MPARAM SizeParam(const SWP& swp)
{
    return MPFROM2SHORT(static_cast<USHORT>(swp.cx), static_cast<USHORT>(swp.cy));
}

// Runs without TreeLock, since the window procedures called here may themselves query or move
// windows. The order is visibility, size, move, and last the summary message, which is sent even
// if nothing changed.
void NotifyChange(HWND hwnd, const Change& change, ULONG awp)
{
    if (change.visibilityChanged)
    {
        const bool shown = (change.after.fl & SWP_SHOW) != 0;
        if (!shown)
        {
            // A hidden window cannot take keys.
            MoveFocusOutOf(hwnd);
        }
        WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(shown), nullptr);
    }
    if (change.sized)
    {
        WinSendMsg(hwnd, WM_SIZE, SizeParam(change.before), SizeParam(change.after));
    }
    if (change.moved && change.moveNotify)
    {
        WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
    }
    // New position first, old one second. The array lives on this stack, so the pointer is good
    // only while the message is being handled.
    std::array<SWP, 2> positions{change.after, change.before};
    WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, positions.data(), MPFROMLONG(static_cast<LONG>(awp)));
}

// Every window from hwnd up to its root, hwnd first.
template <typename Test>
bool AllUpToRoot(HWND hwnd, Test test)
{
    // Held for the whole walk, so no window can be moved to another parent halfway up.
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return false;
    }
    while (window && !IsRoot(window->handle))
    {
        if (!test(*window))
        {
            return false;
        }
        window = Windows().Find(window->parent);
    }
    // Only a chain that ends at the desktop counts. A window below the object window, or one whose
    // parent is gone, gives false even if every test passed.
    return window && window->handle == DesktopHandle();
}

// The screen position of the window's origin; false for a stale window.
bool OriginOnScreen(HWND hwnd, POINTL& origin)
{
    origin = {0, 0};
    std::lock_guard lock(TreeLock());
    // A zero handle stands for the desktop, whose origin is 0, 0.
    std::shared_ptr<Window> window = FindWindow(hwnd == 0 ? HWND_DESKTOP : hwnd);
    if (!window)
    {
        return false;
    }
    while (window && !IsRoot(window->handle))
    {
        // Each position is relative to the parent, so the sum is the screen position: a child at
        // 10, 20 in a top-level window at 100, 50 lies at 110, 70.
        origin.x += window->x;
        origin.y += window->y;
        window = Windows().Find(window->parent);
    }
    return window != nullptr;
}

// The native window of a top-level window follows the change.
void TellDriver(HWND hwnd, ULONG fl, const Change& change)
{
    platform::driver::Driver& driver = platform::driver::Current();
    if (change.moved || change.sized)
    {
        const SWP& now = change.after;
        // The driver gets edges instead of a size: 300 by 200 at 100, 50 becomes 100, 50, 400,
        // 250.
        driver.Place(hwnd, RECTL{now.x, now.y, now.x + now.cx, now.y + now.cy});
    }
    if (change.visibilityChanged)
    {
        driver.Show(hwnd, (change.after.fl & SWP_SHOW) != 0);
    }
    // Passed on whenever it was requested, even if the window's style was already in that state.
    if (const ULONG state = fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE); state != 0)
    {
        driver.SetState(hwnd, state);
    }
}

// A window shown or resized is drawn anew; a window hidden leaves its area to
// be drawn by its parent.
void RedrawAfterChange(const Window& window, const Change& change)
{
    if ((change.after.fl & SWP_SHOW) != 0)
    {
        WinInvalidateRect(window.handle, nullptr, TRUE);
        return;
    }
    HWND parent = 0;
    {
        // The lock covers only the reading of the parent and is released before the invalidation.
        std::lock_guard lock(TreeLock());
        parent = window.parent;
    }
    // Built from the old position, in the parent's coordinates, because the same call may have
    // moved or resized the window while hiding it.
    const RECTL area{change.before.x, change.before.y, change.before.x + change.before.cx,
                     change.before.y + change.before.cy};
    WinInvalidateRect(parent, &area, TRUE);
}

// Dialog units are measured in the system's dialog font; controls draw their
// texts in smaller fonts of their own, so templates leave room around them.
std::shared_ptr<platform::gpi::Font> DialogUnitFont()
{
    // Initialized once, on first use. A failure is remembered too: if the font can't be had then,
    // every later call returns null.
    static const std::shared_ptr<platform::gpi::Font> font = []
    {
        std::optional<platform::gpi::FontName> name =
            platform::gpi::ParseFontNameSize("10.System Proportional");
        return name ? platform::gpi::Font::Get(*name, 1) : nullptr;
    }();
    return font;
}

// Rounds to nearest, halves away from zero, and multiplies in 64 bits so the product can't
// overflow. Division truncates toward zero, so negative values are mirrored: 5 times 7/4 gives 9
// and -5 gives -9. The denominator must be positive.
LONG ScaleRounded(LONG value, LONG numerator, LONG denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<LONG>(product >= 0 ? (product + half) / denominator
                                          : -((-product + half) / denominator));
}

} // namespace

void SetScreenSize(LONG cx, LONG cy)
{
    // An empty or negative size is ignored and the previous one stays.
    if (cx <= 0 || cy <= 0)
    {
        return;
    }
    std::lock_guard lock(ScreenLock());
    Screen() = {cx, cy};
}

SIZEL ScreenSize()
{
    std::lock_guard lock(ScreenLock());
    return Screen();
}

// Climbs to the ancestor whose parent is a root. The result is 0 for a root itself, for a stale
// handle and for a broken chain.
HWND TopLevelOf(HWND hwnd)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    while (window && !IsRoot(window->handle))
    {
        if (IsRoot(window->parent))
        {
            return window->handle;
        }
        window = Windows().Find(window->parent);
    }
    return 0;
}

} // namespace pm

using namespace pm;

// The window procedure may first adjust the request, then it is applied under TreeLock, and only
// after that do the driver, the redrawing, the messages and the activation follow, all without the
// lock.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    std::shared_ptr<Window> window = FindReporting(hwnd);
    if (!window || IsRoot(window->handle))
    {
        // FindReporting has already set the error for an unknown handle; only a root still needs
        // one.
        if (window)
        {
            SetError(PMERR_INVALID_HWND);
        }
        return FALSE;
    }
    const HWND handle = window->handle;
    // The values follow the member order of SWP, where height comes before width and y before x.
    SWP swp{fl, cy, cx, y, x, hwndInsertBehind, handle, 0, 0};
    if ((fl & SWP_NOADJUST) == 0 && (fl & (SWP_SIZE | SWP_MOVE | SWP_SHOW)) != 0)
    {
        WinSendMsg(handle, WM_ADJUSTWINDOWPOS, &swp, nullptr);
        // The handler may have overwritten any field, but the call stays bound to this window.
        swp.hwnd = handle;
    }
    Change change;
    bool native = false;
    {
        std::lock_guard lock(TreeLock());
        // The handler of WM_ADJUSTWINDOWPOS may have destroyed the window. The shared pointer
        // keeps the object alive, so only the table tells.
        if (!Windows().Contains(handle))
        {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        if (!ApplyLocked(*window, swp, change))
        {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        // A change the desktop reported is news to it only where the window
        // would not take it as it came.
        const bool asReported = swp.x == x && swp.y == y && swp.cx == cx && swp.cy == cy;
        // If the desktop reports a width of 300 and the handler makes it 320, the driver is told;
        // if 300 is kept, it is not. Child windows have no native window to tell.
        native = window->parent == DesktopHandle() && !(ApplyingDesktopChange() && asReported);
    }
    if (native)
    {
        TellDriver(handle, swp.fl, change);
    }
    // In force until the function returns, so it covers the handlers called below and any
    // positioning they do. It must come after native is decided, which depends on the outer state.
    DesktopChangeScope ownChanges(false);
    // A move alone invalidates nothing here.
    if ((swp.fl & SWP_NOREDRAW) == 0 && (change.sized || change.visibilityChanged))
    {
        RedrawAfterChange(*window, change);
    }
    NotifyChange(handle, change, StateFlags(swp.fl));
    // Comes last, so the window is activated with its new size and visibility already announced.
    if ((swp.fl & SWP_ACTIVATE) != 0)
    {
        WinSetActiveWindow(HWND_DESKTOP, handle);
    }
    else if ((swp.fl & SWP_DEACTIVATE) != 0 && WinQueryActiveWindow(HWND_DESKTOP) == handle)
    {
        WinSetFocus(HWND_DESKTOP, 0);
    }
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    if (pswp == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Window> window = FindReporting(hwnd);
    if (!window)
    {
        return FALSE;
    }
    // The desktop is answered from the screen size, not from its window object, and before
    // TreeLock is taken, so the two locks don't nest.
    if (window->handle == DesktopHandle())
    {
        const SIZEL screen = ScreenSize();
        *pswp = SWP{SWP_SHOW, screen.cy, screen.cx, 0, 0, HWND_TOP, window->handle, 0, 0};
        return TRUE;
    }
    std::lock_guard lock(TreeLock());
    *pswp = PositionLocked(*window);
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest)
{
    // The rectangle is in the window's own coordinates, so its origin is 0, 0 and only the size is
    // taken from the position.
    SWP swp{};
    if (prclDest == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!WinQueryWindowPos(hwnd, &swp))
    {
        return FALSE;
    }
    *prclDest = RECTL{0, 0, swp.cx, swp.cy};
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow)
{
    // The zeros are ignored, because no size, move or z-order bit goes with them. Showing passes
    // through WM_ADJUSTWINDOWPOS, hiding alone does not.
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    // One hidden ancestor is enough to make the window count as invisible.
    return AllUpToRoot(hwnd, [](const Window& window) { return (window.style & WS_VISIBLE) != 0; })
               ? TRUE
               : FALSE;
}

BOOL WinIsWindowShowing(HWND hwnd)
{
    // Also requires that updating is enabled all the way up. Being covered by other windows plays
    // no part.
    return AllUpToRoot(hwnd, [](const Window& window)
                       { return (window.style & WS_VISIBLE) != 0 && !window.updateDisabled; })
               ? TRUE
               : FALSE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    std::shared_ptr<Window> window = FindReporting(hwnd);
    if (!window || IsRoot(window->handle))
    {
        return FALSE;
    }
    bool changed = false;
    {
        std::lock_guard lock(TreeLock());
        const ULONG style = fEnable ? window->style & ~WS_DISABLED : window->style | WS_DISABLED;
        // WM_ENABLE is sent only for a real change, so enabling an enabled window succeeds
        // silently.
        changed = style != window->style;
        window->style = style;
    }
    if (changed)
    {
        if (!fEnable)
        {
            // Nor can a disabled one.
            MoveFocusOutOf(window->handle);
        }
        WinSendMsg(window->handle, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), nullptr);
    }
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    std::shared_ptr<Window> window = FindReporting(hwnd);
    if (!window)
    {
        return FALSE;
    }
    std::lock_guard lock(TreeLock());
    // Looks at the window's own style only; a disabled parent does not count.
    return (window->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable)
{
    std::shared_ptr<Window> window = FindReporting(hwnd);
    if (!window || IsRoot(window->handle))
    {
        return FALSE;
    }
    bool enabledAgain = false;
    {
        std::lock_guard lock(TreeLock());
        // Must be read before the flag is overwritten. Only the step from disabled to enabled
        // triggers a full redraw, which makes up for what was not shown meanwhile.
        enabledAgain = fEnable && window->updateDisabled;
        window->updateDisabled = !fEnable;
    }
    if (enabledAgain)
    {
        WinInvalidateRect(window->handle, nullptr, TRUE);
    }
    return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt)
{
    if (cwpt < 0 || (prgptl == nullptr && cwpt > 0))
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL from{};
    POINTL to{};
    // Both origins are found before any point is changed, so a failure leaves the array as it was.
    if (!OriginOnScreen(hwndFrom, from) || !OriginOnScreen(hwndTo, to))
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    for (LONG i = 0; i < cwpt; ++i)
    {
        // From a window at 100, 50 to one at 30, 20, the point 5, 5 becomes 75, 35.
        prgptl[i].x += from.x - to.x;
        prgptl[i].y += from.y - to.y;
    }
    return TRUE;
}

BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwwpt, BOOL fCalcWindowCoords)
{
    if (!FindReporting(hwndDlg))
    {
        return FALSE;
    }
    if (prgwptl == nullptr && cwwpt > 0)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<platform::gpi::Font> font = DialogUnitFont();
    // Both measures become divisors when pixels are turned into dialog units, so zero has to be
    // refused here.
    if (!font || font->AverageCharWidth() <= 0 || font->Height() <= 0)
    {
        SetError(PMERR_RESOURCE_NOT_FOUND);
        return FALSE;
    }
    const LONG width = font->AverageCharWidth();
    const LONG height = font->Height();
    for (ULONG i = 0; i < cwwpt; ++i)
    {
        POINTL& point = prgwptl[i];
        // A unit is a quarter of the average character width across and an eighth of the font
        // height up. With a font 6 wide and 16 high, 10, 10 becomes 15, 20 and back again.
        // Rounding can lose the way back: 1 pixel across gives 1 unit, which gives 2 pixels.
        point = fCalcWindowCoords
                    ? POINTL{ScaleRounded(point.x, width, 4), ScaleRounded(point.y, height, 8)}
                    : POINTL{ScaleRounded(point.x, 4, width), ScaleRounded(point.y, 8, height)};
    }
    return TRUE;
}

BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL /*fClient*/)
{
    if (!FindReporting(hwndFrame))
    {
        return FALSE;
    }
    if (prcl == nullptr)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    // The frame takes no room from the client area, so the rectangle is the same in both
    // directions and stays as passed.
    return TRUE;
}

LONG WinQuerySysValue(HWND /*hwndDesktop*/, LONG iSysValue)
{
    switch (iSysValue)
    {
    case SV_CXSCREEN:
        return ScreenSize().cx;
    case SV_CYSCREEN:
        return ScreenSize().cy;
    case SV_CXICON:
    case SV_CYICON:
    case SV_CXPOINTER:
    case SV_CYPOINTER:
        // Like every other size, in logical pixels: the size WinDrawPointer
        // draws at, whatever the display scale picks of the images.
        return 32;
    case SV_CXBORDER:
    case SV_CYBORDER:
        return 1;
    case SV_CYTITLEBAR:
        // Title bars belong to the desktop; none takes room in a window.
        return 0;
    default:
        // Zero is also the proper answer for the title bar height, so only the error code tells an
        // unknown index apart.
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
}
