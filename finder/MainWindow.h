// The main window: the frame of dialog 3000, whose client of class FRMMain
// holds the notebook.
#pragma once

#include "framework/WindowDesc.h"
#include "platform/win.h"

extern WindowDesc mainWindow;

MRESULT MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// FRMMain with MainClientProc; false when it cannot be registered.
bool RegisterMainWindowClass(HAB hab);
