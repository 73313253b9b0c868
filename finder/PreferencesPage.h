// The Preferences page: the third notebook page, dialog 3054.
#pragma once

#include "framework/WindowDesc.h"
#include "platform/win.h"

inline constexpr USHORT kPreferencesPageId = 3054;

// Its controls.
inline constexpr USHORT kAllDrives = 3056;
inline constexpr USHORT kSkipCD = 3057;
inline constexpr USHORT kSkipNet = 3058;
inline constexpr USHORT kEditor = 3060;
inline constexpr USHORT kBrowse = 3061;
inline constexpr USHORT kMultiFile = 3062;
inline constexpr USHORT kPrefix = 3064;
inline constexpr USHORT kPrefixPerFile = 3065;
inline constexpr USHORT kSuffix = 3067;
inline constexpr USHORT kSuffixPerFile = 3068;
inline constexpr USHORT kIdleTime = 3070;
inline constexpr USHORT kRegular = 3071;
inline constexpr USHORT kTimeCritical = 3072;
inline constexpr USHORT kDayFirst = 3074;
inline constexpr USHORT kMonthFirst = 3075;

// The page's descriptor, filled by the main window when it loads the page.
extern WindowDesc preferencesPage;

MRESULT PreferencesPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
