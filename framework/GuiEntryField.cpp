// GUIENTRYFIELD: the entry field with the framework's protocol, the text
// limit and the two ends of the selection as properties.
#include "framework/GuiEntryField.h"

#include "framework/FrameworkMessages.h"
#include "platform/controls.h"

#include <cstring>

namespace
{

constexpr USHORT PROP_TEXTLIMIT = 15;
constexpr USHORT PROP_SELSTART = 16;
constexpr USHORT PROP_SELEND = 17;

// WC_ENTRYFIELD as registration found it; every WM_CREATE reads it again.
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
        std::strncpy(desc->typeName, "Entry Field", sizeof(desc->typeName) - 1);
    }
    return nullptr;
}

MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    case PROP_TEXTLIMIT:
        return nullptr;
    case PROP_SELSTART:
        return MRFROMSHORT(SHORT1FROMMR(WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr)));
    case PROP_SELEND:
        return MRFROMSHORT(SHORT2FROMMR(WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr)));
    default:
        return BaseFrameworkProc(BaseProc(), hwnd, WM_GUIGETPROPERTY, mp1, mp2);
    }
}

// One end of the selection moves, the other stays.
void SetSelectionEnd(HWND hwnd, USHORT property, USHORT value)
{
    const MRESULT selection = WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr);
    const USHORT first = property == PROP_SELSTART ? value : SHORT1FROMMR(selection);
    const USHORT last = property == PROP_SELEND ? value : SHORT2FROMMR(selection);
    WinSendMsg(hwnd, EM_SETSEL, MPFROM2SHORT(first, last), nullptr);
}

MRESULT SetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT property = SHORT2FROMMP(mp1);
    switch (property)
    {
    case PROP_TEXTLIMIT:
        WinSendMsg(hwnd, EM_SETTEXTLIMIT, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
        return nullptr;
    case PROP_SELSTART:
    case PROP_SELEND:
        SetSelectionEnd(hwnd, property, SHORT1FROMMP(mp2));
        return nullptr;
    default:
        return BaseFrameworkProc(BaseProc(), hwnd, WM_GUISETPROPERTY, mp1, mp2);
    }
}

MRESULT GuiEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        WinQueryClassInfo(WinQueryAnchorBlock(hwnd), WC_ENTRYFIELD, &gBase);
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

BOOL RegisterGuiEntryField(HAB hab)
{
    if (!WinQueryClassInfo(hab, WC_ENTRYFIELD, &gBase))
    {
        return FALSE;
    }
    return WinRegisterClass(hab, kGuiEntryFieldClass, GuiEntryFieldProc,
                            gBase.flClassStyle & ~CS_PUBLIC,
                            gBase.cbWindowData + kFrameworkDataSize);
}
