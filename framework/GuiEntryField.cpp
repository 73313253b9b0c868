// GUIENTRYFIELD: the entry field with the framework's protocol, the text
// limit and the two ends of the selection as properties.
#include "framework/GuiEntryField.h"

#include "framework/FrameworkMessages.h"
#include "framework/Superclass.h"
#include "platform/controls.h"

namespace
{

// Handles the framework's get and set property messages for the entry field by turning them into
// edit-control messages. GuiEntryFieldProc routes those two messages to GetProperty and
// SetProperty and leaves everything else to SuperclassProc. Properties unknown here go on through
// PassToBase, so both paths depend on the shared gClass that RegisterGuiEntryField registers.
constexpr USHORT PROP_TEXTLIMIT = 15;
constexpr USHORT PROP_SELSTART = 16;
constexpr USHORT PROP_SELEND = 17;

Superclass gClass{
    .name = kGuiEntryFieldClass, .baseName = WC_ENTRYFIELD, .typeName = "Entry Field"};

MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    // A read of the limit ends here with 0 and does not reach the base.
    case PROP_TEXTLIMIT:
        return nullptr;
    case PROP_SELSTART:
        // EM_QUERYSEL packs both ends into one result, the start in the low half and the end in
        // the high half.
        return MRFROMSHORT(SHORT1FROMMR(WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr)));
    case PROP_SELEND:
        return MRFROMSHORT(SHORT2FROMMR(WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr)));
    default:
        return PassToBase(gClass, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
    }
}

// One end of the selection moves, the other stays.
void SetSelectionEnd(HWND hwnd, USHORT property, USHORT value)
{
    // EM_SETSEL replaces both ends at once, so the current pair is read first to keep the
    // untouched one. With 2 to 5 selected, setting PROP_SELEND to 9 sends 2 and 9.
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
        return PassToBase(gClass, hwnd, WM_GUISETPROPERTY, mp1, mp2);
    }
}

MRESULT GuiEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetProperty(hwnd, mp1, mp2);
    default:
        break;
    }
    return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
}

} // namespace

BOOL RegisterGuiEntryField(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiEntryFieldProc);
}
