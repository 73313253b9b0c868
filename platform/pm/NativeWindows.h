// The native windows of the top-level windows: what the window manager tells
// the display driver when a child of the desktop is made, moved, shown,
// changed or destroyed. None of these is called under the tree lock.
#pragma once

#include "platform/win.h"

namespace pm
{

// Whether hwnd is a child of the desktop, which the driver shows as a native
// window.
bool IsNativeWindow(HWND hwnd);

// Gives a child of the desktop its native window: the frame flags, its
// owner's top-level window, its title and place. It stays hidden until
// ShowNativeWindow.
void CreateNativeWindow(HWND hwnd, ULONG frameFlags);
void DestroyNativeWindow(HWND hwnd);
// The native window follows the window's rectangle and visibility.
void PlaceNativeWindow(HWND hwnd);
void ShowNativeWindow(HWND hwnd);
void SetNativeTitle(HWND hwnd, const char* title);
// The native window takes the window's frame flags and owner anew.
void RestyleNativeWindow(HWND hwnd);

// Marks a window as a popup (a drop-down list): whenever it is a child of the
// desktop, its native window has no decorations, and it never becomes the
// active window; the focus inside it leaves its owner's top-level window
// active. The mark stays when the window changes parents.
void SetPopup(HWND hwnd, bool popup);
bool IsPopup(HWND hwnd);
// The top-level window that is active while hwnd has the focus: hwnd's
// top-level window, or for a popup the one of its owner; 0 for none.
HWND ActivatableTopLevelOf(HWND hwnd);

} // namespace pm
