// The static class GUISTATIC, and what the framework's statics and buttons
// share: the resource module of a control's owner, images loaded from it and
// kept with the control, and the default background.
#pragma once

#include "platform/win.h"

inline constexpr PCSZ kGuiStaticClass = "GUISTATIC";

// Registers GUISTATIC on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiStatic(HAB hab);

// The resource module of the owner window, as its descriptor names it.
HMODULE OwnerModule(HWND owner);

// The resource id of an image control's text: the decimal number after its
// first character ("#1003"); 0 when there is none.
USHORT ImageId(PCSZ text);

// An icon (GRAPHIC_ICON) or bitmap (GRAPHIC_BITMAP) of the module; 0 when it
// has none.
LHANDLE LoadControlImage(USHORT type, HMODULE module, USHORT id);

// The image a control loaded for itself goes with the control: it is kept in
// the control's framework data and destroyed on WM_DESTROY.
void KeepImage(HWND hwnd, USHORT type, LHANDLE image);
void DestroyKeptImage(HWND hwnd);
void DestroyImage(USHORT type, LHANDLE image);

// A static or button posts this to itself when it is created. It shares its
// number with WM_GUITHREADENDED, which no control ever gets.
inline constexpr ULONG WM_GUIDEFAULTBACKGROUND = 0x1007;

// The dialog background for a window when neither its parent nor the window
// has a background colour (PP_BACKGROUNDCOLOR, through the owner chain).
void GiveDefaultBackground(HWND hwnd);
