/*
 * Carries the framework's own messages between code that holds a WindowDesc and the window it
 * names, and gives plain clients dialog-style keys, the quit question and a guard against nested
 * notifications. A property access goes through Get or Set, which check the handle and pack id and
 * property number, and then through SendToWindow, which picks between a real message and a direct
 * call of BaseFrameworkProc. Key handling walks a window's children and asks them by message what
 * they are. The only state kept here is the nesting count, so a successful EnterNotification must
 * be matched by one LeaveNotification.
 */
#include "framework/FrameworkMessages.h"

#include "platform/controls.h"
#include "shell/Application.h"
#include "shell/Status.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Notifications being handled at this moment: between 0 and kMaxNotificationDepth as long as enter
// and leave calls are paired.
int gNotificationDepth = 0;

bool IsFrameworkMessage(ULONG msg)
{
    // A plain range test: a message numbered outside 0x1001 to 0x1009 would get 0 from the desktop
    // and object windows instead of reaching BaseFrameworkProc.
    return msg >= WM_GUIDATAINDEX && msg <= WM_GUISELECTHELP;
}

bool IsDesktop(HWND hwnd)
{
    return hwnd == HWND_DESKTOP || hwnd == WinQueryDesktopWindow(0, 0);
}

bool IsObjectWindow(HWND hwnd)
{
    return hwnd == HWND_OBJECT || hwnd == WinQueryObjectWindow(HWND_DESKTOP);
}

bool IsFrameClass(HWND hwnd)
{
    char name[11] = {};
    WinQueryClassName(hwnd, sizeof(name), name);
    return std::strcmp(name, WC_FRAME) == 0;
}

bool HasOtherProcess(HWND hwnd)
{
    // If the query leaves this at 0, the window counts as belonging to another process.
    PID process = 0;
    TID thread = 0;
    WinQueryWindowProcess(hwnd, &process, &thread);
    return process != GetApplication()->ProcessId;
}

MPARAM PropertyParam(const WindowDesc& desc, USHORT property)
{
    return MPFROM2SHORT(desc.id, property);
}

// The answer, or 0 (with the box) when the descriptor has no window.
MRESULT Get(const WindowDesc& desc, USHORT property, MPARAM mp2)
{
    if (desc.hwnd == 0)
    {
        ShowRuntimeError(ErrWindowNotCreated, 0, nullptr);
        return nullptr;
    }
    return SendToWindow(desc.hwnd, WM_GUIGETPROPERTY, PropertyParam(desc, property), mp2);
}

LONG Set(const WindowDesc& desc, USHORT property, MPARAM value)
{
    if (desc.hwnd == 0)
    {
        return ShowRuntimeError(ErrWindowNotCreated, 0, nullptr);
    }
    return static_cast<LONG>(LONGFROMMR(
        SendToWindow(desc.hwnd, WM_GUISETPROPERTY, PropertyParam(desc, property), value)));
}

std::vector<HWND> Children(HWND hwnd)
{
    // Handles are gathered in z-order, topmost first, before the caller sends anything. A focus
    // change or click may restack the siblings, which would lead a live QW_NEXT walk astray.
    std::vector<HWND> children;
    for (HWND child = WinQueryWindow(hwnd, QW_TOP); child != 0;
         child = WinQueryWindow(child, QW_NEXT))
    {
        children.push_back(child);
    }
    return children;
}

ULONG DialogCode(HWND hwnd)
{
    return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr));
}

void Click(HWND hwnd)
{
    WinSendMsg(hwnd, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
}

void MatchMnemonic(HWND hwnd, USHORT character)
{
    for (HWND child : Children(hwnd))
    {
        // The topmost child that claims the character wins and the ones below it are not asked. It
        // gets the focus before any click, and a child that is not a button gets the focus alone.
        if (LONGFROMMR(WinSendMsg(child, WM_MATCHMNEMONIC, MPFROMSHORT(character), nullptr)) == 0)
        {
            continue;
        }
        WinSetFocus(HWND_DESKTOP, child);
        if ((DialogCode(child) & DLGC_BUTTON) != 0)
        {
            Click(child);
        }
        return;
    }
}

// EDI_* for the navigation keys; EDI_FIRSTTABITEM stands for none.
ULONG NavigationCode(USHORT vk)
{
    switch (vk)
    {
    case VK_TAB:
        return EDI_NEXTTABITEM;
    case VK_BACKTAB:
        return EDI_PREVTABITEM;
    case VK_LEFT:
    case VK_UP:
        return EDI_PREVGROUPITEM;
    case VK_RIGHT:
    case VK_DOWN:
        return EDI_NEXTGROUPITEM;
    default:
        return EDI_FIRSTTABITEM;
    }
}

void MoveFocus(HWND hwnd, ULONG code)
{
    const HWND next = WinEnumDlgItem(hwnd, WinQueryFocus(HWND_DESKTOP), code);
    if (next == 0)
    {
        return;
    }
    WinSetFocus(HWND_DESKTOP, next);
    // Selection follows the focus among radio buttons, whichever navigation key brought it there.
    if ((DialogCode(next) & DLGC_RADIOBUTTON) != 0)
    {
        Click(next);
    }
}

void ClickDefaultButton(HWND hwnd)
{
    for (HWND child : Children(hwnd))
    {
        const ULONG code = DialogCode(child);
        // Both bits must be set; the topmost such child is clicked, and without one Enter has no
        // effect.
        if ((code & DLGC_BUTTON) != 0 && (code & DLGC_DEFAULT) != 0)
        {
            Click(child);
            return;
        }
    }
}

} // namespace

// ---- window descriptors and messages ---------------------------------------

MRESULT SendToWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (IsDesktop(hwnd) || IsObjectWindow(hwnd))
    {
        return IsFrameworkMessage(msg) ? BaseFrameworkProc(nullptr, hwnd, msg, mp1, mp2) : nullptr;
    }
    return WinSendMsg(hwnd, msg, mp1, mp2);
}

LONG GetDataIndex(HWND hwnd)
{
    const MRESULT answer = SendToWindow(hwnd, WM_GUIDATAINDEX, nullptr, nullptr);
    // The high word 1 tells a real answer from the plain 0 of a window that does not know the
    // message: 0x00010000 gives offset 0, while 0 gives -1.
    return SHORT2FROMMR(answer) == 1 ? LONG(SHORT1FROMMR(answer)) : -1;
}

void QueryWindowDesc(WindowDesc& desc, HWND hwnd)
{
    if (IsDesktop(hwnd))
    {
        desc = DesktopDesc;
        return;
    }
    if (IsObjectWindow(hwnd))
    {
        desc = ObjectDesc;
        return;
    }
    // WM_GUIGETWINDOW hands over the address of desc, which is meaningless in another process, so
    // a foreign window is never sent it.
    if (HasOtherProcess(hwnd))
    {
        desc = NullDesc;
        return;
    }
    // A frame is described through its client when it has one, since the client is where the
    // message is sent.
    if (IsFrameClass(hwnd))
    {
        if (const HWND client = WinWindowFromID(hwnd, FID_CLIENT))
        {
            hwnd = client;
        }
    }
    // The receiving procedure fills desc; one that ignores the message leaves desc as the caller
    // passed it.
    SendToWindow(hwnd, WM_GUIGETWINDOW, nullptr, &desc);
}

void GetControl(const WindowDesc& parent, WindowDesc& result, USHORT id, PCSZ typeName)
{
    // parent and result must be different objects, because result is cleared before parent.hwnd is
    // tested.
    result.hwnd = 0;
    result.client = 0;
    result.proc = nullptr;
    result.id = id;
    result.parent = parent.hwnd;
    result.module = parent.module;
    std::memset(result.typeName, 0, sizeof(result.typeName));
    if (typeName != nullptr)
    {
        std::strncpy(result.typeName, typeName, sizeof(result.typeName) - 1);
    }
    if (parent.hwnd == 0)
    {
        ShowRuntimeError(ErrWindowNotCreated, 0, nullptr);
        return;
    }
    // The menu bar is found by its fixed id. Submenus and items take over the parent's handle, so
    // only the id that the accessors put in mp1 tells them apart. Other controls are looked up
    // below the client, not the frame.
    if (std::strcmp(result.typeName, "Menu Bar") == 0)
    {
        result.hwnd = WinWindowFromID(parent.hwnd, FID_MENU);
    }
    else if (std::strcmp(result.typeName, "Sub Menu") == 0 ||
             std::strcmp(result.typeName, "Menu Item") == 0)
    {
        result.hwnd = parent.hwnd;
    }
    else
    {
        result.hwnd = WinWindowFromID(parent.client, id);
    }
    result.client = result.hwnd;
}

// ---- property accessors ----------------------------------------------------

LONG SetProperty(const WindowDesc& desc, USHORT property, LONG value)
{
    return Set(desc, property, MPFROMLONG(value));
}

LONG SetProperty(const WindowDesc& desc, USHORT property, const void* value)
{
    return Set(desc, property, MPFROMP(value));
}

LONG SetShortProperty(const WindowDesc& desc, USHORT property, LONG value)
{
    // Negative values survive the trip as 16 bits: -5 travels as 65531, and SetPlace turns it back
    // into -5.
    return Set(desc, property, MPFROMSHORT(static_cast<USHORT>(value)));
}

LONG SetTextProperty(const WindowDesc& desc, USHORT property, const String& text)
{
    // The send returns only after the window has handled the message, so the text needs to live no
    // longer than this call.
    return Set(desc, property, MPFROMP(text.Text()));
}

LONG GetProperty(const WindowDesc& desc, USHORT property, void* extra)
{
    return static_cast<LONG>(LONGFROMMR(Get(desc, property, extra)));
}

SHORT GetShortProperty(const WindowDesc& desc, USHORT property)
{
    return static_cast<SHORT>(SHORT1FROMMR(Get(desc, property, nullptr)));
}

String GetTextProperty(const WindowDesc& desc, USHORT property)
{
    char* answer = static_cast<char*>(PVOIDFROMMR(Get(desc, property, nullptr)));
    if (answer == nullptr)
    {
        return String();
    }
    // The String must be built before the block is freed, as it reads from it.
    String text(answer);
    std::free(answer);
    return text;
}

void* GetPointerProperty(const WindowDesc& desc, USHORT property)
{
    // The answer is borrowed: it points at a reference the window still owns, so the caller must
    // not delete it.
    return PVOIDFROMMR(Get(desc, property, nullptr));
}

BOOL BroadcastToDescendants(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinBroadcastMsg(hwnd, msg, mp1, mp2, BMSG_SEND | BMSG_DESCENDANTS);
}

// ---- the message-filter hook -----------------------------------------------

BOOL MessageFilterHook(HAB /*hab*/, PQMSG pqmsg, ULONG /*flags*/)
{
    if (pqmsg == nullptr)
    {
        return FALSE;
    }
    if (pqmsg->msg == WM_HELP)
    {
        // Returning FALSE lets the help message carry on to its window as well.
        ActivateHelp();
        return FALSE;
    }
    // Only a WM_QUIT with an empty mp1 is put to the help window; any other passes unasked. A
    // nonzero answer lets the program end, while 0 cancels the shutdown and swallows the message.
    if (pqmsg->msg == WM_QUIT && pqmsg->mp1 == nullptr)
    {
        const Application& app = *GetApplication();
        if (LONGFROMMR(WinSendMsg(app.HelpWindow, WM_GUIQUERYQUIT, nullptr, nullptr)) != 0)
        {
            return FALSE;
        }
        WinCancelShutdown(app.MessageQueue, FALSE);
        return TRUE;
    }
    return FALSE;
}

// ---- keyboard navigation of clients ----------------------------------------

int HandleDialogKeys(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_CHAR)
    {
        return 0;
    }
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT character = SHORT1FROMMP(mp2); // a UTF-16 unit
    const USHORT vk = SHORT2FROMMP(mp2);
    const bool released = (fs & KC_KEYUP) != 0;
    // Enter, Tab and Esc carry a character too: virtual keys are never
    // mnemonics.
    if ((fs & KC_VIRTUALKEY) == 0)
    {
        // Left to the caller: releases, Ctrl combinations and keys without a character.
        if (released || (fs & KC_CTRL) != 0 || character == 0)
        {
            return 0;
        }
        // The key counts as taken even when no child claims the character.
        MatchMnemonic(hwnd, character);
        return 1;
    }
    if (const ULONG code = NavigationCode(vk); code != EDI_FIRSTTABITEM)
    {
        // Only the press acts, but the release is reported as taken too, so the caller does not
        // handle half a keystroke.
        if (!released)
        {
            MoveFocus(hwnd, code);
        }
        return 1;
    }
    if (vk == VK_NEWLINE || vk == VK_ENTER)
    {
        if (!released)
        {
            ClickDefaultButton(hwnd);
        }
        return 1;
    }
    return 0;
}

// ---- the nesting guard -----------------------------------------------------

int EnterNotification(MPARAM mp1)
{
    // Five nested calls raise the count from 0 to 5 and the sixth is refused. A refusal leaves the
    // count alone, so LeaveNotification must not follow it.
    if (gNotificationDepth >= kMaxNotificationDepth)
    {
        return ShowRuntimeError(ErrRecursiveEventLoop, static_cast<LONG>(LONGFROMMP(mp1)), nullptr);
    }
    ++gNotificationDepth;
    return 1;
}

void LeaveNotification()
{
    --gNotificationDepth;
}

void ResetNotificationDepth()
{
    gNotificationDepth = 0;
}

int NotificationDepth()
{
    return gNotificationDepth;
}

// ---- pointers --------------------------------------------------------------

BOOL SetPointerIfInside(HWND hwnd, HPOINTER pointer)
{
    POINTL point{};
    WinQueryPointerPos(HWND_DESKTOP, &point);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &point, 1);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    // Left and bottom edges belong to the window, right and top do not: in a window 100 wide, x =
    // 99 is inside and x = 100 is outside.
    const bool inside = point.x >= rect.xLeft && point.x < rect.xRight && point.y >= rect.yBottom &&
                        point.y < rect.yTop;
    return inside ? WinSetPointer(HWND_DESKTOP, pointer) : FALSE;
}
