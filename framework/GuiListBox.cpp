// GUILISTBOX: the list box with the framework's protocol, its list
// properties and the text of its first selected item; and the list-box
// operations on window descriptors.
#include "framework/GuiListBox.h"

#include "framework/FrameworkMessages.h"
#include "platform/controls.h"

#include <cstdlib>
#include <cstring>

namespace
{

constexpr USHORT PROP_ITEMCOUNT = 15;
constexpr USHORT PROP_SELECTION = 16;
constexpr USHORT PROP_TOPINDEX = 17;

// WC_LISTBOX as registration found it; every WM_CREATE reads it again.
CLASSINFO gBase{};

PFNWP BaseProc()
{
    return gBase.pfnWindowProc != nullptr ? gBase.pfnWindowProc : WinDefWindowProc;
}

SHORT ItemTextLength(HWND hwnd, SHORT index)
{
    return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
        hwnd, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(index)), nullptr)));
}

void QueryItemText(HWND hwnd, SHORT index, SHORT length, char* buffer)
{
    WinSendMsg(hwnd, LM_QUERYITEMTEXT,
               MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(length + 1)), buffer);
}

// The text of the first selected item, allocated for the receiver; 0 when
// nothing with a text is selected.
MRESULT SelectedText(HWND hwnd)
{
    const auto index = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
    const SHORT length = ItemTextLength(hwnd, index);
    if (length <= 0)
    {
        return nullptr;
    }
    auto* text = static_cast<char*>(std::malloc(std::size_t(length) + 1));
    if (text == nullptr)
    {
        return nullptr;
    }
    text[0] = '\0';
    QueryItemText(hwnd, index, length, text);
    return MRFROMP(text);
}

MRESULT GetWindow(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    BaseFrameworkProc(BaseProc(), hwnd, WM_GUIGETWINDOW, mp1, mp2);
    if (auto* desc = static_cast<WindowDesc*>(PVOIDFROMMP(mp2)))
    {
        std::memset(desc->typeName, 0, sizeof(desc->typeName));
        std::strncpy(desc->typeName, "Listbox", sizeof(desc->typeName) - 1);
    }
    return nullptr;
}

MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT property = SHORT2FROMMP(mp1);
    if (property == PROP_TEXT)
    {
        return SelectedText(hwnd);
    }
    if (MRESULT answer = nullptr; GetListProperty(hwnd, property, answer))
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

MRESULT GuiListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        WinQueryClassInfo(WinQueryAnchorBlock(hwnd), WC_LISTBOX, &gBase);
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

BOOL RegisterGuiListBox(HAB hab)
{
    if (!WinQueryClassInfo(hab, WC_LISTBOX, &gBase))
    {
        return FALSE;
    }
    return WinRegisterClass(hab, kGuiListBoxClass, GuiListBoxProc, gBase.flClassStyle & ~CS_PUBLIC,
                            gBase.cbWindowData + kFrameworkDataSize);
}

bool GetListProperty(HWND hwnd, USHORT property, MRESULT& answer)
{
    switch (property)
    {
    case PROP_ITEMCOUNT:
        answer = WinSendMsg(hwnd, LM_QUERYITEMCOUNT, nullptr, nullptr);
        return true;
    case PROP_SELECTION:
        answer = WinSendMsg(hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)),
                            nullptr);
        return true;
    case PROP_TOPINDEX:
        answer = WinSendMsg(hwnd, LM_QUERYTOPINDEX, nullptr, nullptr);
        return true;
    default:
        return false;
    }
}

bool SetListProperty(HWND hwnd, USHORT property, MPARAM value)
{
    switch (property)
    {
    case PROP_ITEMCOUNT:
    case PROP_SELECTION:
        return true; // get only
    case PROP_TOPINDEX:
        WinSendMsg(hwnd, LM_SETTOPINDEX, MPFROMSHORT(SHORT1FROMMP(value)), nullptr);
        return true;
    default:
        return false;
    }
}

SHORT InsertListItem(const WindowDesc& desc, SHORT index, const String& text)
{
    const MRESULT answer =
        WinSendMsg(desc.hwnd, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                   MPFROMP(text.Text() != nullptr ? text.Text() : ""));
    return static_cast<SHORT>(SHORT1FROMMR(answer));
}

BOOL SelectListItem(const WindowDesc& desc, SHORT index, BOOL select)
{
    const MRESULT answer =
        WinSendMsg(desc.hwnd, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                   MPFROMSHORT(static_cast<USHORT>(select)));
    return LONGFROMMR(answer) != 0 ? TRUE : FALSE;
}

SHORT DeleteListItem(const WindowDesc& desc, SHORT index)
{
    const MRESULT answer =
        WinSendMsg(desc.hwnd, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(index)), nullptr);
    return static_cast<SHORT>(SHORT1FROMMR(answer));
}

String QueryListItemText(const WindowDesc& desc, SHORT index)
{
    const SHORT length = ItemTextLength(desc.hwnd, index);
    if (length <= 0)
    {
        return String();
    }
    String text = String::FromBuffer("", length);
    if (text.Text() != nullptr)
    {
        QueryItemText(desc.hwnd, index, length, text.Text());
    }
    return text;
}
