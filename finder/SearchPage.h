// The Search page: dialog 3002, the first page of the main window's notebook.
#pragma once

#include "foundation/String.h"
#include "framework/WindowDesc.h"
#include "platform/types.h"
#include "platform/win.h"

// 1 when the next click on All/None selects every start path, 0 when it deselects them all.
extern SHORT selectAllNext;

// The page's descriptor; the main window loads it (type "Dialog", 3002, SearchPageProc).
extern WindowDesc searchPage;

// The page's dialog procedure.
MRESULT SearchPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The smallest page size at which every row and the button column show whole.
SIZEL SearchPageMinimumSize(HWND page);

// Adds the entry field's path to the start paths (asking whether subdirectories count).
void AddStartPath(HWND page);
// Deletes the selected start paths.
void DeleteStartPaths(HWND page);
// Selects every start path or none, by selectAllNext.
void ToggleAllStartPaths(HWND page);
// Copies the page's controls into searchCriteria (Go!).
void CollectCriteria(HWND page);
// The inputs of the three pages while a search runs, and back to the idle rules.
void DisableInputs(HWND page);
void EnableInputs(HWND page);
// Whether All Drives leaves out a drive of that file system.
bool SkipDrive(const String& fileSystem, SHORT skipCD, SHORT skipNet);
// Adds the root of every drive that the skip settings leave in.
void AddAllDrives(HWND page);
