// Messages and notifications of the built-in controls.
//
// Control messages lie from 0x0100 to 0x0FFF, each class in a block of its
// own; notifications come to the owner as WM_CONTROL with the control's id in
// the low word of mp1 and the notification code in the high word.
#pragma once

#include "platform/win.h"

// ---- buttons (WC_BUTTON) ---------------------------------------------------

// Clicks the button as the user would, whatever mp1 holds.
inline constexpr ULONG BM_CLICK = 0x0120;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
inline constexpr ULONG BM_QUERYHILITE = 0x0122;
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;

inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;
