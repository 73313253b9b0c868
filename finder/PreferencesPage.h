// The Preferences page: the third notebook page, dialog 3054.
#pragma once

#include "framework/WindowDesc.h"
#include "platform/win.h"

inline constexpr USHORT kPreferencesPageId = 3054;

// The page's descriptor, filled by the main window when it loads the page.
extern WindowDesc preferencesPage;

MRESULT PreferencesPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
