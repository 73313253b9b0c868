// The default dialog procedure: keyboard navigation among the items, the
// default button, Esc, mnemonics and dismissal by command; frame behaviour
// for the rest.
#include "platform/controls.h"
#include "pm/Dialog.h"
#include "pm/controls/Frame.h"

#include <optional>

namespace
{

using pm::dialog::DialogCode;

MPARAM CancelSource()
{
    return MPFROM2SHORT(CMDSRC_OTHER, FALSE);
}

// Sent, not posted: whatever the button does has run by the return and may have dismissed the
// dialog, so callers touch nothing afterwards.
void Click(HWND item)
{
    WinSendMsg(item, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
}

// A mnemonic of a static text (a label) moves on to the item after it.
BOOL MatchMnemonic(HWND hwndDlg, USHORT character)
{
    // Items come in tab order, so the first match wins when two share a mnemonic.
    for (HWND item : pm::dialog::ActiveItems(hwndDlg))
    {
        if (LONGFROMMR(WinSendMsg(item, WM_MATCHMNEMONIC, MPFROMSHORT(character), nullptr)) == 0)
        {
            continue;
        }
        const ULONG code = DialogCode(item);
        // The search wraps around the dialog; with no other tab item it answers the label itself.
        const HWND target =
            (code & DLGC_STATIC) != 0 ? WinEnumDlgItem(hwndDlg, item, EDI_NEXTTABITEM) : item;
        WinSetFocus(HWND_DESKTOP, target);
        // A button reached through its label gets the focus only; its own mnemonic also clicks it.
        if (target == item && (code & DLGC_BUTTON) != 0)
        {
            Click(item);
        }
        return TRUE;
    }
    return FALSE;
}

BOOL MoveFocus(HWND hwndDlg, ULONG code)
{
    const HWND next = WinEnumDlgItem(hwndDlg, WinQueryFocus(HWND_DESKTOP), code);
    // 0 comes back, for instance, when the focus is outside the dialog; the key still counts as
    // used.
    if (next == 0)
    {
        return TRUE;
    }
    WinSetFocus(HWND_DESKTOP, next);
    // Arriving at a radio button selects it, by Tab as well as by arrow key.
    if ((DialogCode(next) & DLGC_RADIOBUTTON) != 0)
    {
        Click(next);
    }
    return TRUE;
}

// A hidden or disabled default button is not among the active items, so Enter then does nothing.
void ClickDefault(HWND hwndDlg)
{
    for (HWND item : pm::dialog::ActiveItems(hwndDlg))
    {
        const ULONG code = DialogCode(item);
        if ((code & DLGC_BUTTON) != 0 && (code & DLGC_DEFAULT) != 0)
        {
            Click(item);
            return;
        }
    }
}

std::optional<ULONG> NavigationCode(USHORT vk, USHORT fs)
{
    switch (vk)
    {
    case VK_TAB:
        return (fs & KC_SHIFT) != 0 ? EDI_PREVTABITEM : EDI_NEXTTABITEM;
    case VK_BACKTAB:
        return EDI_PREVTABITEM;
    // Arrows stay in the group and wrap: in a group at places 3 to 5, Right on 5 leads to 3.
    case VK_LEFT:
    case VK_UP:
        return EDI_PREVGROUPITEM;
    case VK_RIGHT:
    case VK_DOWN:
        return EDI_NEXTGROUPITEM;
    default:
        return std::nullopt;
    }
}

// TRUE when the key was the dialog's.
BOOL DialogKeys(HWND hwndDlg, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT character = SHORT1FROMMP(mp2);
    const USHORT vk = SHORT2FROMMP(mp2);
    const bool released = (fs & KC_KEYUP) != 0;
    if ((fs & KC_VIRTUALKEY) == 0)
    {
        return !released && (fs & KC_CTRL) == 0 && (fs & KC_CHAR) != 0 && character != 0
                   ? MatchMnemonic(hwndDlg, character)
                   : FALSE;
    }
    if (std::optional<ULONG> code = NavigationCode(vk, fs))
    {
        // The release is swallowed too, so one keystroke moves the focus once and the frame sees
        // neither half.
        return released ? TRUE : MoveFocus(hwndDlg, *code);
    }
    switch (vk)
    {
    case VK_NEWLINE:
    case VK_ENTER:
        if (!released)
        {
            ClickDefault(hwndDlg);
        }
        return TRUE;
    case VK_ESC:
        if (!released)
        {
            // Goes through the dialog's own procedure first, which may handle the cancel itself.
            WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), CancelSource());
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CHAR:
        if (DialogKeys(hwndDlg, mp1, mp2))
        {
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_COMMAND:
        // Any command that gets here ends the dialog with its id as the result; a procedure that
        // wants to stay open must not pass it on.
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), CancelSource());
        return nullptr;
    case WM_INITDLG:
    case WM_MATCHMNEMONIC:
        // For WM_INITDLG, FALSE tells WinLoadDlg that the focus was not set, so it saves the first
        // tab item for activation.
        return MRFROMLONG(FALSE);
    default:
        break;
    }
    return pm::frame::Procedure(hwndDlg, msg, mp1, mp2);
}
