// The frame class (WC_FRAME) as the dialog manager uses it.
#pragma once

#include "platform/win.h"

namespace pm::frame
{

// The class's own window procedure, which WinDefDlgProc falls back on.
MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Whether hwnd is a frame (its class has CS_FRAME).
bool IsFrame(HWND hwnd);

// A frame that is a dialog (loaded by WinLoadDlg or run by WinProcessDlg)
// turns WM_CLOSE into WM_COMMAND DID_CANCEL when it has no client.
void MarkDialog(HWND hwnd);
bool IsDialog(HWND hwnd);

} // namespace pm::frame
