// What every control asks of its own window: its style, a repaint, and a
// notification to its owner.
#pragma once

#include "platform/win.h"

namespace pm::controls
{

inline ULONG Style(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

// The whole window is drawn again, children left alone.
inline void Redraw(HWND hwnd)
{
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// WM_CONTROL to the owner: mp1 the window's id and code, mp2 the window.
inline void Notify(HWND hwnd, USHORT code)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0)
    {
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                   MPFROMHWND(hwnd));
    }
}

} // namespace pm::controls
