#include "finder/ResultsPage.h"

#include "framework/FrameworkMessages.h"

WindowDesc resultsPage;

MRESULT ResultsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_GUIGETWINDOW)
    {
        if (auto* desc = static_cast<WindowDesc*>(PVOIDFROMMP(mp2)))
        {
            *desc = resultsPage;
        }
        return MRFROMLONG(0);
    }
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
