#include "finder/MainWindow.h"

#include "framework/FrameworkMessages.h"
#include "shell/Status.h"

WindowDesc mainWindow;

MRESULT MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CLOSE:
        DismissWindow(mainWindow, 0);
        return MRFROMLONG(0);
    case WM_GUISELECTHELP:
        SetHelpLibrary(nullptr, 0);
        return MRFROMLONG(1);
    default:
        return DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
    }
}

bool RegisterMainWindowClass(HAB hab)
{
    return WinRegisterClass(hab, "FRMMain", MainClientProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0) !=
           FALSE;
}
