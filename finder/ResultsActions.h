// What the user does with the files on the Results page: Edit, Run, select
// all or none, Delete, drag them out and rename them in place.
#pragma once

#include "foundation/String.h"
#include "platform/container.h"
#include "platform/win.h"

#include <vector>

extern SHORT renameActive;     // 1 while a Name cell is being edited
extern PRECORDCORE dragRecord; // the row under the pointer when the last drag began
extern char* dragNames;        // the dragged files' names, each ending in a zero byte
extern PCSZ* dragList;         // pointers to those names, ending with a null pointer

void EditSelected();
void RunSelected();
void SelectAllRows();
void SelectNoRows();
// Sees every message of the Results page first; true when it handled it.
bool ResultsPreHandler(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void StartDrag(PCNRDRAGINIT init);
void BeginRename();
void EndRename(PCNREDITDATA data);
// Frees the drag buffers (the main window's WM_DESTROY).
void FreeDragBuffers();

// The argument texts Edit gives the editor for these full paths under the
// editor settings: one text for all files, or one per file.
std::vector<String> EditorArgumentTexts(const std::vector<String>& fullPaths);
