// The main window: the frame of dialog 3000, whose client of class FRMMain
// holds the notebook.
#pragma once

#include "framework/WindowDesc.h"
#include "platform/win.h"

extern WindowDesc mainWindow;

inline constexpr USHORT kMainNotebookId = 3001;
inline constexpr int kNotebookPageCount = 3;
inline constexpr int kSearchPageIndex = 0;
inline constexpr int kResultsPageIndex = 1;
inline constexpr int kPreferencesPageIndex = 2;

// The notebook's page ids in tab order: Search, Results, Preferences; 0 for a
// page that did not load.
extern ULONG notebookPageIds[kNotebookPageCount];

MRESULT MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// FRMMain with MainClientProc; false when it cannot be registered.
bool RegisterMainWindowClass(HAB hab);
