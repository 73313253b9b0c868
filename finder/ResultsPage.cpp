#include "finder/ResultsPage.h"

#include "framework/FrameworkMessages.h"

WindowDesc resultsPage;

MRESULT ResultsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT early = nullptr;
    if (HandleUntilLoaded(resultsPage, WinDefDlgProc, hwnd, msg, mp1, mp2, early))
    {
        return early;
    }
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
