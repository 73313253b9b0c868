// What the input part of the window manager offers the rest of it: the
// default handling of the input messages, what a window's end must undo, and
// how the driver's side learns that a change came from the desktop itself.
#pragma once

#include "pm/WindowManager.h"

namespace pm
{

// ---- changes the desktop made ----------------------------------------------

// True while the calling thread applies a change that the desktop reported
// (a move or size, a new state, an activation): the native window shows it
// already, so the driver is not told of it again.
bool ApplyingDesktopChange();

// Marks the calling thread as applying a change of the desktop (or, with
// false, as making changes of its own again) for as long as it lives. Only the
// change the desktop reported is kept from the driver: what the window's
// procedures change on top of it while they hear of it goes to the desktop.
class DesktopChangeScope
{
public:
    explicit DesktopChangeScope(bool fromDesktop = true);
    ~DesktopChangeScope();
    DesktopChangeScope(const DesktopChangeScope&) = delete;
    DesktopChangeScope& operator=(const DesktopChangeScope&) = delete;

private:
    bool previous_;
};

// ---- input -----------------------------------------------------------------

// A second press of a button within this time of the first, on the same
// top-level window and at most this far from it (pixels, either way), is a
// double click.
inline constexpr auto kDoubleClickTime = std::chrono::milliseconds(500);
inline constexpr LONG kDoubleClickDistance = 4;

// WinDefWindowProc's handling of the keyboard and mouse messages: true, with
// the answer in result, for the messages it handles; false for the others.
bool DefaultInputProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result);

// Before a window goes: the capture it holds is released.
void ForgetInputOf(HWND hwnd);

// input::MouseButton at a given time rather than now, for the double clicks
// of tests.
void MouseButtonAt(HWND hwndTop, int button, bool down, LONG x, LONG y, USHORT kc,
                   Clock::time_point when);

} // namespace pm
