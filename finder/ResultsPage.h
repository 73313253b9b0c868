// The Results page: dialog 3048, the second page of the main window's notebook.
#pragma once

#include "framework/WindowDesc.h"
#include "platform/win.h"

// The page's descriptor; the main window loads it (type "Dialog", 3048, ResultsPageProc).
extern WindowDesc resultsPage;

// The page's dialog procedure.
MRESULT ResultsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
