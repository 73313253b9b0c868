// The Results page: dialog 3048, the second page of the main window's notebook.
#pragma once

#include "framework/WindowDesc.h"
#include "platform/win.h"

// The page's descriptor; the main window loads it (type "Dialog", 3048, ResultsPageProc).
extern WindowDesc resultsPage;

inline constexpr USHORT kResultsEditButton = 3049;
inline constexpr USHORT kResultsRunButton = 3050;
inline constexpr USHORT kResultsAllButton = 3032;
inline constexpr USHORT kResultsNoneButton = 3051;
inline constexpr USHORT kResultsHelpButton = 3052;
inline constexpr USHORT kResultsContainer = 3053;

// The page's dialog procedure.
MRESULT ResultsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The container as wide as the page and as high as the page less the
// buttons' row.
void FitResults();
