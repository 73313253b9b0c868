// GUICOMBOBOX: the combination box with the framework's protocol and the
// list properties of a list box; its text is its entry field's.
#include "framework/GuiComboBox.h"

#include "framework/FrameworkMessages.h"
#include "framework/GuiListBox.h"

#include <cstring>

namespace
{

// WC_COMBOBOX as registration found it; every WM_CREATE reads it again.
CLASSINFO gBase{};

PFNWP BaseProc()
{
    return gBase.pfnWindowProc != nullptr ? gBase.pfnWindowProc : WinDefWindowProc;
}

MRESULT GetWindow(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    BaseFrameworkProc(BaseProc(), hwnd, WM_GUIGETWINDOW, mp1, mp2);
    if (auto* desc = static_cast<WindowDesc*>(PVOIDFROMMP(mp2)))
    {
        std::memset(desc->typeName, 0, sizeof(desc->typeName));
        std::strncpy(desc->typeName, "Combobox", sizeof(desc->typeName) - 1);
    }
    return nullptr;
}

MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (MRESULT answer = nullptr; GetListProperty(hwnd, SHORT2FROMMP(mp1), answer))
    {
        return answer;
    }
    return BaseFrameworkProc(BaseProc(), hwnd, WM_GUIGETPROPERTY, mp1, mp2);
}

MRESULT SetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (SetListProperty(hwnd, SHORT2FROMMP(mp1), mp2))
    {
        return nullptr;
    }
    return BaseFrameworkProc(BaseProc(), hwnd, WM_GUISETPROPERTY, mp1, mp2);
}

MRESULT GuiComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        WinQueryClassInfo(WinQueryAnchorBlock(hwnd), WC_COMBOBOX, &gBase);
        break;
    case WM_GUIDATAINDEX:
        return MRFROM2SHORT(static_cast<USHORT>(gBase.cbWindowData), 1);
    case WM_GUIGETWINDOW:
        return GetWindow(hwnd, mp1, mp2);
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetProperty(hwnd, mp1, mp2);
    default:
        break;
    }
    return BaseFrameworkProc(BaseProc(), hwnd, msg, mp1, mp2);
}

} // namespace

BOOL RegisterGuiComboBox(HAB hab)
{
    if (!WinQueryClassInfo(hab, WC_COMBOBOX, &gBase))
    {
        return FALSE;
    }
    return WinRegisterClass(hab, kGuiComboBoxClass, GuiComboBoxProc,
                            gBase.flClassStyle & ~CS_PUBLIC,
                            gBase.cbWindowData + kFrameworkDataSize);
}
