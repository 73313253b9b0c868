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

} // namespace pm
