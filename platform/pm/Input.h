// What the screen reports to the window manager: the calls a display driver
// (or the test kit, standing in for the user) makes. They may be called from
// any thread, also one without a message queue; none of them waits for a
// window procedure.
#pragma once

#include "platform/win.h"

namespace pm::input
{

// The pointer moved to (x, y) of the top-level window hwndTop (its own
// coordinates, lower-left origin); hwndTop 0: it left the program's windows.
// kc holds the KC_SHIFT, KC_CTRL and KC_ALT flags of the keys held down.
void MouseMove(HWND hwndTop, LONG x, LONG y, USHORT kc);
// Button 1 (left), 2 (right) or 3 (middle) went down or up at (x, y) of
// hwndTop. Double clicks are made here from two presses.
void MouseButton(HWND hwndTop, int button, bool down, LONG x, LONG y, USHORT kc);
// The wheel turned by `notches` (positive away from the user).
void MouseWheel(HWND hwndTop, LONG x, LONG y, LONG notches, bool horizontal, USHORT kc);

// A key went down (or up, with KC_KEYUP in kc). vk is a VK_* code or 0;
// character is the Unicode character the key typed, or 0. kc holds the
// shift-key flags and KC_KEYUP, KC_PREVDOWN (auto-repeat), KC_DEADKEY,
// KC_COMPOSITE; KC_CHAR, KC_VIRTUALKEY and KC_SCANCODE are set here.
void Key(USHORT kc, USHORT vk, char32_t character, UCHAR scanCode);
// Text typed through an input method (compose, dead keys): one WM_CHAR with
// KC_CHAR per character, no key release.
void Text(const char* utf8);

// The desktop activated (or deactivated) a native window.
void Activated(HWND hwndTop, bool active);
// The user asked to close a native window (its close button, Alt+F4): the
// frame gets WM_CLOSE; nothing is destroyed here.
void CloseRequested(HWND hwndTop);
// The user moved or resized a native window; screen coordinates.
void Configured(HWND hwndTop, const RECTL& screen);
// The desktop minimized, maximized or restored a native window
// (SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE).
void StateChanged(HWND hwndTop, ULONG swpState);
// The desktop lost the mouse capture (another program took it).
void CaptureLost();

// Whether the system queue holds input that no thread has taken yet.
bool Pending();

} // namespace pm::input
