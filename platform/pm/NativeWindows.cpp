// What the window manager tells the display driver about its top-level
// windows.
#include "pm/NativeWindows.h"

#include "driver/Driver.h"
#include "pm/WindowManager.h"

#include <optional>
#include <string>

namespace pm
{
namespace
{

// A copy of what the driver calls need. Facts fills it under the tree lock, and the functions
// below use it after that lock is released, so the driver is not called with the tree locked.
struct NativeFacts
{
    HWND handle = 0;
    HWND owner = 0; // the owner's window that is a child of the desktop
    RECTL screen{0, 0, 0, 0};
    bool visible = false;
    bool popup = false;
    std::string title;
};

// The child of the desktop that is hwnd or holds it; 0 for none.
HWND DesktopChildLocked(HWND hwnd)
{
    // Climbs the parent links. A handle that is not found, at the start or on the way up, ends the
    // walk with 0.
    for (std::shared_ptr<Window> window = Windows().Find(hwnd); window;
         window = Windows().Find(window->parent))
    {
        if (window->parent == DesktopHandle())
        {
            return window->handle;
        }
    }
    return 0;
}

// What the driver needs of a child of the desktop; none for another window.
std::optional<NativeFacts> Facts(HWND hwnd)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window || window->parent != DesktopHandle())
    {
        return std::nullopt;
    }
    NativeFacts facts;
    facts.handle = window->handle;
    facts.owner = window->owner != 0 ? DesktopChildLocked(window->owner) : 0;
    // An owner that lies inside this very window leads back to it; a native window must not be
    // named as its own owner.
    if (facts.owner == facts.handle)
    {
        facts.owner = 0;
    }
    // The parent is the desktop, so x and y already count as screen coordinates: a window at (10,
    // 20) of size 300 by 200 gives {10, 20, 310, 220}.
    facts.screen = RECTL{window->x, window->y, window->x + window->cx, window->y + window->cy};
    facts.visible = (window->style & WS_VISIBLE) != 0;
    facts.popup = window->popup;
    facts.title = window->text;
    return facts;
}

} // namespace

bool IsNativeWindow(HWND hwnd)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    return window && window->parent == DesktopHandle();
}

void CreateNativeWindow(HWND hwnd, ULONG frameFlags)
{
    std::optional<NativeFacts> facts = Facts(hwnd);
    if (!facts)
    {
        return;
    }
    platform::driver::Driver& driver = platform::driver::Current();
    // The native window has to exist before a title and a place can be sent for its handle.
    driver.CreateNative(facts->handle,
                        platform::driver::NativeStyle{frameFlags, facts->owner, facts->popup});
    driver.SetTitle(facts->handle, facts->title);
    driver.Place(facts->handle, facts->screen);
}

void DestroyNativeWindow(HWND hwnd)
{
    // Goes by the handle alone, without Facts, so the driver is told whatever the window's parent
    // is by now.
    platform::driver::Current().DestroyNative(Resolve(hwnd));
}

void PlaceNativeWindow(HWND hwnd)
{
    if (std::optional<NativeFacts> facts = Facts(hwnd))
    {
        platform::driver::Current().Place(facts->handle, facts->screen);
    }
}

void ShowNativeWindow(HWND hwnd)
{
    if (std::optional<NativeFacts> facts = Facts(hwnd))
    {
        platform::driver::Current().Show(facts->handle, facts->visible);
    }
}

void SetNativeTitle(HWND hwnd, const char* title)
{
    if (IsNativeWindow(hwnd))
    {
        platform::driver::Current().SetTitle(Resolve(hwnd), title != nullptr ? title : "");
    }
}

void RestyleNativeWindow(HWND hwnd)
{
    if (std::optional<NativeFacts> facts = Facts(hwnd))
    {
        const ULONG frameFlags = WinQueryFrameCreateFlags(facts->handle);
        platform::driver::Current().SetStyle(
            facts->handle, platform::driver::NativeStyle{frameFlags, facts->owner, facts->popup});
    }
}

void SetPopup(HWND hwnd, bool popup)
{
    {
        // The lock covers only the change of the mark; RestyleNativeWindow calls the driver and
        // must run after this block. An unchanged mark returns early and causes no restyling.
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = FindWindow(hwnd);
        if (!window || window->popup == popup)
        {
            return;
        }
        window->popup = popup;
    }
    RestyleNativeWindow(hwnd);
}

bool IsPopup(HWND hwnd)
{
    std::lock_guard lock(TreeLock());
    std::shared_ptr<Window> window = FindWindow(hwnd);
    return window && window->popup;
}

HWND ActivatableTopLevelOf(HWND hwnd)
{
    const HWND top = TopLevelOf(hwnd);
    // For a list owned by a field in frame F, at starts as the list, moves to the field's
    // top-level window F, and stops there because F is no popup.
    HWND at = top;
    // Popups may own popups; a chain that never leaves them keeps its own top.
    for (int depth = 0; at != 0 && IsPopup(at) && IsNativeWindow(at); ++depth)
    {
        // Eight owners have been followed and the window reached is still a popup; the limit also
        // ends a ring of popups owning each other.
        if (depth == 8)
        {
            return top;
        }
        const HWND owner = WinQueryWindow(at, QW_OWNER);
        at = owner != 0 ? TopLevelOf(owner) : 0;
    }
    // at is 0 when a popup has no owner, or an owner without a top-level window; the popup's own
    // top-level window is the answer then.
    return at != 0 ? at : top;
}

} // namespace pm
