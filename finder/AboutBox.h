// The About box: dialog 3040, opened by the Search page's About button.
#pragma once

#include "framework/WindowDesc.h"
#include "platform/win.h"

inline constexpr USHORT kAboutBoxId = 3040;

// The box's descriptor (type "Dialog", 3040, AboutBoxProc).
extern WindowDesc aboutBox;

MRESULT AboutBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
