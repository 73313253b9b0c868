// The focus window and the active top-level window of the process.
#include "driver/Driver.h"
#include "pm/InputInternal.h"
#include "pm/NativeWindows.h"
#include "pm/WindowManager.h"

namespace pm
{
namespace
{

// Moves the input focus and the active top-level window together as one change. WinSetFocus does
// the work; WinSetActiveWindow and MoveFocusOutOf only choose a window and call it. The state is
// shared by the whole process and read or written under FocusLock, which is released before
// messages are sent, because a handler may change the focus again. A window that no longer exists
// counts as 0.
struct FocusState
{
    HWND focus = 0;
    HWND active = 0;
    // Bumped by every change, so that a change overtaken by another one made
    // from inside its messages stops there.
    unsigned long generation = 0;
};

std::mutex& FocusLock()
{
    // Never deleted, so the mutex stays usable while other static objects are destroyed at exit.
    static auto* lock = new std::mutex;
    return *lock;
}

// The caller must hold FocusLock while using the reference.
FocusState& State()
{
    static FocusState state;
    return state;
}

bool IsLiving(HWND hwnd)
{
    return hwnd != 0 && Windows().Contains(hwnd);
}

void SetActiveFlag(HWND hwnd, bool active)
{
    std::lock_guard lock(TreeLock());
    if (std::shared_ptr<Window> window = Windows().Find(hwnd))
    {
        window->flags = active ? window->flags | FF_ACTIVE : window->flags & ~FF_ACTIVE;
    }
}

void RememberFocus(HWND top, HWND focus)
{
    std::lock_guard lock(TreeLock());
    if (std::shared_ptr<Window> window = Windows().Find(top))
    {
        window->focusSave = focus;
    }
}

// With generation 5 under way, a handler that moves the focus elsewhere makes it 6; the outer
// change then sees 6 and stops.
bool StillCurrent(unsigned long generation)
{
    std::lock_guard lock(FocusLock());
    return State().generation == generation;
}

// The saved focus window may have been destroyed or moved to another parent since, so it counts
// only while it is still below top; otherwise top itself gets the focus.
HWND ActivationTarget(HWND top)
{
    HWND saved = 0;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = Windows().Find(top);
        saved = window ? window->focusSave : 0;
    }
    return saved != 0 && saved != top && WinIsChild(saved, top) ? saved : top;
}

} // namespace
void MoveFocusOutOf(HWND hwnd)
{
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus == 0 || !WinIsChild(focus, hwnd))
    {
        return;
    }
    HWND parent = 0;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = Windows().Find(hwnd);
        parent = window ? window->parent : 0;
    }
    // The object window cannot take the focus, so its children give it up to no window.
    WinSetFocus(HWND_DESKTOP, parent == ObjectHandle() ? 0 : parent);
}

} // namespace pm

using namespace pm;

// Going from A with focus in a to B with b, the order is: A deactivated, a loses focus, state
// stored, B activated, b gains focus.
BOOL WinSetFocus(HWND /*hwndDesktop*/, HWND hwndSetFocus)
{
    HWND newFocus = Resolve(hwndSetFocus);
    if (newFocus == DesktopHandle())
    {
        newFocus = 0;
    }
    if (newFocus != 0 && (newFocus == ObjectHandle() || !IsLiving(newFocus)))
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    const HWND newActive = newFocus != 0 ? ActivatableTopLevelOf(newFocus) : 0;
    HWND oldFocus = 0;
    HWND oldActive = 0;
    unsigned long generation = 0;
    {
        std::lock_guard lock(FocusLock());
        FocusState& state = State();
        oldFocus = IsLiving(state.focus) ? state.focus : 0;
        oldActive = IsLiving(state.active) ? state.active : 0;
        // Returning before the generation is bumped keeps a repeated request from cancelling a
        // change in progress.
        if (oldFocus == newFocus && oldActive == newActive)
        {
            return TRUE;
        }
        generation = ++state.generation;
    }
    const bool activationChanges = oldActive != newActive;
    if (activationChanges && oldActive != 0)
    {
        RememberFocus(oldActive, oldFocus);
        WinSendMsg(oldActive, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(newActive));
        if (!StillCurrent(generation))
        {
            return TRUE;
        }
    }
    if (oldFocus != 0 && oldFocus != newFocus)
    {
        WinSendMsg(oldFocus, WM_SETFOCUS, MPFROMHWND(newFocus), MPFROMSHORT(FALSE));
    }
    {
        // Until here queries still answer the old windows. Check and store share one lock, so an
        // overtaken change cannot overwrite a newer one.
        std::lock_guard lock(FocusLock());
        FocusState& state = State();
        if (state.generation != generation)
        {
            return TRUE;
        }
        state.focus = newFocus;
        state.active = newActive;
    }
    if (activationChanges)
    {
        SetActiveFlag(oldActive, false);
        SetActiveFlag(newActive, true);
        // A change that came from the desktop is not reported back to it.
        if (newActive != 0 && !ApplyingDesktopChange() && IsNativeWindow(newActive))
        {
            platform::driver::Current().Activate(newActive);
        }
        if (newActive != 0)
        {
            WinSendMsg(newActive, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(oldActive));
            if (!StillCurrent(generation))
            {
                return TRUE;
            }
        }
    }
    if (newFocus != 0 && oldFocus != newFocus)
    {
        WinSendMsg(newFocus, WM_SETFOCUS, MPFROMHWND(oldFocus), MPFROMSHORT(TRUE));
    }
    return TRUE;
}

HWND WinQueryFocus(HWND /*hwndDesktop*/)
{
    std::lock_guard lock(FocusLock());
    return IsLiving(State().focus) ? State().focus : 0;
}

BOOL WinSetActiveWindow(HWND /*hwndDesktop*/, HWND hwnd)
{
    const HWND top = ActivatableTopLevelOf(Resolve(hwnd));
    if (top == 0)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    // Leaves the focus where it is; going on could move it to an outdated saved window.
    if (WinQueryActiveWindow(HWND_DESKTOP) == top)
    {
        return TRUE;
    }
    return WinSetFocus(HWND_DESKTOP, ActivationTarget(top));
}

HWND WinQueryActiveWindow(HWND /*hwndDesktop*/)
{
    std::lock_guard lock(FocusLock());
    return IsLiving(State().active) ? State().active : 0;
}
