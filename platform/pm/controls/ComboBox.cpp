// The combination box (WC_COMBOBOX): an entry field (CBID_EDIT) over a list
// box (CBID_LIST).
//
// CBS_SIMPLE keeps the list shown below the field. CBS_DROPDOWN has an
// editable field and a drop-down button; CBS_DROPDOWNLIST a read-only field
// that opens the list when clicked. A drop-down combination box is as tall as
// its field: the height it is given beyond that is the height of the list,
// which drops down below it (above it where the screen ends) as a popup of
// the desktop, over every window. While it is closed the list is a hidden
// child of the combination box.
//
// The field and the list are subclassed, so that the keys and clicks that
// open, move and close the list are seen before they do anything else. A
// press anywhere else on the thread's windows (an input hook sees it), the
// focus leaving the combination box or its list, and a change of activation
// close the list.
//
// The owner hears WM_CONTROL(MPFROM2SHORT(id, CBN_*), hwnd): CBN_EFCHANGE,
// CBN_EFSCROLL and CBN_MEMERROR from the field, CBN_LBSELECT and
// CBN_LBSCROLL from the list, CBN_SHOWLIST before the list drops down, and
// CBN_ENTER when the user chooses: Enter, a click on an item of the dropped
// list, a double click in the list of CBS_SIMPLE.
#include "pm/controls/ComboBox.h"

#include "platform/controls.h"
#include "pm/NativeWindows.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <atomic>
#include <glib.h>
#include <string>

namespace pm::combobox
{
namespace
{

// ---- state -----------------------------------------------------------------

// The class's window words.
constexpr LONG kWordState = 0;       // kState* flags
constexpr LONG kWordField = 4;       // the entry field
constexpr LONG kWordList = 8;        // the list box, wherever it is
constexpr LONG kWordListHeight = 12; // how tall the dropped list is
constexpr LONG kWordSelections = 16; // LN_SELECTs heard so far
constexpr LONG kWordLimit = 20;      // the field's text limit
constexpr ULONG kWindowData = 24;

constexpr ULONG kStateShowing = 0x0001;   // the drop-down list is shown
constexpr ULONG kStateHilite = 0x0002;    // CBM_HILITE: the button is drawn pressed
constexpr ULONG kStateListPress = 0x0004; // button 1 went down on an item of the dropped list

constexpr LONG kFieldPadding = 3;   // the field's border and gap above and below its text
constexpr USHORT kFieldLimit = 256; // bytes the field takes unless told otherwise

using controls::Notify;
using controls::Redraw;
using controls::Style;

bool IsDropDownList(HWND hwnd)
{
    return (Style(hwnd) & CBS_DROPDOWNLIST) != 0;
}

bool DropsDown(HWND hwnd)
{
    return (Style(hwnd) & (CBS_DROPDOWN | CBS_DROPDOWNLIST)) != 0;
}

ULONG State(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, kWordState);
}

bool Has(HWND hwnd, ULONG flag)
{
    return (State(hwnd) & flag) != 0;
}

void ChangeState(HWND hwnd, ULONG set, ULONG clear)
{
    WinSetWindowULong(hwnd, kWordState, (State(hwnd) | set) & ~clear);
}

HWND Field(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, kWordField);
}

HWND List(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, kWordList);
}

bool IsShowing(HWND hwnd)
{
    return Has(hwnd, kStateShowing);
}

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

// The combination box of one of its parts: their owner.
HWND ComboOf(HWND part)
{
    return WinQueryWindow(part, QW_OWNER);
}

// Whether hwnd is the combination box, one of its parts or inside them.
bool IsInside(HWND hwnd, HWND window)
{
    if (window == 0)
    {
        return false;
    }
    const HWND list = List(hwnd);
    return window == hwnd || window == list || WinIsChild(window, hwnd) ||
           (list != 0 && WinIsChild(window, list));
}

// ---- measures --------------------------------------------------------------

LONG FieldHeight(HWND hwnd)
{
    LONG height = 0;
    if (const HPS hps = WinGetPS(hwnd); hps != 0)
    {
        look::PrepareSpace(hps, hwnd);
        FONTMETRICS metrics{};
        if (GpiQueryFontMetrics(hps, sizeof(metrics), &metrics))
        {
            height = metrics.lMaxBaselineExt;
        }
        WinReleasePS(hps);
    }
    return std::max<LONG>(height, 12) + 2 * kFieldPadding;
}

// The drop-down button is narrower than the field is high, and leaves a
// narrow box at least half of its width for the field.
LONG ButtonWidth(LONG fieldHeight, LONG width)
{
    return std::min(std::max<LONG>(fieldHeight * 2 / 3, 10), width / 2);
}

// The list drops down at least this far, whatever height it was given.
LONG MinimumListHeight(LONG fieldHeight)
{
    return 2 * fieldHeight;
}

RECTL WindowRect(HWND hwnd)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    return rect;
}

// The field's part at the top of the window.
LONG FieldPartHeight(HWND hwnd)
{
    return std::min(FieldHeight(hwnd), WindowRect(hwnd).yTop);
}

RECTL ButtonRect(HWND hwnd)
{
    const RECTL rect = WindowRect(hwnd);
    if (!DropsDown(hwnd))
    {
        return RECTL{0, 0, 0, 0};
    }
    const LONG fieldHeight = FieldPartHeight(hwnd);
    const LONG width = ButtonWidth(fieldHeight, rect.xRight);
    return RECTL{rect.xRight - width, rect.yTop - fieldHeight, rect.xRight, rect.yTop};
}

// A closed drop-down list keeps the size it drops down with, so that what it
// shows (the selection scrolled into view) is what it will show. It waits
// just below the box, its top at the box's bottom edge: a hidden child is
// still painted when its parent is invalidated with its children, and there
// the box's rectangle clips away all it draws, which would otherwise cover
// the field and the button.
void SizeHiddenList(HWND hwnd)
{
    if (!IsShowing(hwnd))
    {
        const auto height = static_cast<LONG>(WinQueryWindowULong(hwnd, kWordListHeight));
        WinSetWindowPos(List(hwnd), 0, 0, -height, WindowRect(hwnd).xRight, height,
                        SWP_MOVE | SWP_SIZE);
    }
}

void Layout(HWND hwnd)
{
    const RECTL rect = WindowRect(hwnd);
    const LONG fieldHeight = FieldPartHeight(hwnd);
    const LONG fieldWidth = DropsDown(hwnd) ? ButtonRect(hwnd).xLeft : rect.xRight;
    WinSetWindowPos(Field(hwnd), 0, 0, rect.yTop - fieldHeight, fieldWidth, fieldHeight,
                    SWP_MOVE | SWP_SIZE);
    if (DropsDown(hwnd))
    {
        SizeHiddenList(hwnd);
    }
    else
    {
        WinSetWindowPos(List(hwnd), 0, 0, 0, rect.xRight,
                        std::max<LONG>(rect.yTop - fieldHeight, 0), SWP_MOVE | SWP_SIZE);
    }
    Redraw(hwnd);
}

// ---- the list's selection --------------------------------------------------

SHORT Selection(HWND hwnd)
{
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(List(hwnd), LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
}

std::string ItemText(HWND hwnd, SHORT index)
{
    const HWND list = List(hwnd);
    const auto length = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(USHORT(index)), nullptr)));
    if (length <= 0)
    {
        return {};
    }
    std::string text(std::size_t(length) + 1, '\0');
    const auto got = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
        list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(index), USHORT(length + 1)), text.data())));
    text.resize(std::size_t(std::clamp<SHORT>(got, 0, length)));
    return text;
}

std::string FieldText(HWND hwnd)
{
    const HWND field = Field(hwnd);
    std::string text(std::size_t(WinQueryWindowTextLength(field)) + 1, '\0');
    text.resize(std::size_t(WinQueryWindowText(field, LONG(text.size()), text.data())));
    return text;
}

void SelectAllOfField(HWND hwnd)
{
    const auto length =
        static_cast<USHORT>(std::min<LONG>(WinQueryWindowTextLength(Field(hwnd)), 0x7FFF));
    WinSendMsg(Field(hwnd), EM_SETSEL, MPFROM2SHORT(0, length), nullptr);
}

MRESULT SetTextLimit(HWND hwnd, MPARAM mp1)
{
    const MRESULT result = WinSendMsg(Field(hwnd), EM_SETTEXTLIMIT, mp1, nullptr);
    if (LONGFROMMR(result) != FALSE)
    {
        WinSetWindowULong(hwnd, kWordLimit, SHORT1FROMMP(mp1));
    }
    return result;
}

// The list's selection moved: the field shows the item, then the owner hears
// of the move.
void SelectionMoved(HWND hwnd)
{
    WinSetWindowULong(hwnd, kWordSelections, WinQueryWindowULong(hwnd, kWordSelections) + 1);
    const SHORT selected = Selection(hwnd);
    if (selected >= 0)
    {
        const std::string text = ItemText(hwnd, selected);
        if (text.size() > WinQueryWindowULong(hwnd, kWordLimit))
        {
            SetTextLimit(hwnd, MPFROMLONG(LONG(text.size()))); // the item fits whole
        }
        if (text != FieldText(hwnd))
        {
            WinSetWindowText(Field(hwnd), text.c_str());
        }
        SelectAllOfField(hwnd);
    }
    Notify(hwnd, CBN_LBSELECT);
}

// Selects an item of the list as LM_SELECTITEM does, making sure the field
// follows even where the list does not report the change.
MRESULT SelectItem(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const ULONG heard = WinQueryWindowULong(hwnd, kWordSelections);
    const SHORT before = Selection(hwnd);
    const MRESULT result = WinSendMsg(List(hwnd), LM_SELECTITEM, mp1, mp2);
    if (WinQueryWindowULong(hwnd, kWordSelections) == heard && Selection(hwnd) != before)
    {
        SelectionMoved(hwnd);
    }
    return result;
}

void SelectIndex(HWND hwnd, SHORT index)
{
    SelectItem(hwnd, MPFROMSHORT(USHORT(index)), MPFROMSHORT(TRUE));
}

// Up and Down: the item before or after the selected one; the first when
// none is selected.
void MoveSelection(HWND hwnd, int step)
{
    const auto count = static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(List(hwnd), LM_QUERYITEMCOUNT, nullptr, nullptr)));
    if (count <= 0)
    {
        return;
    }
    const SHORT selected = Selection(hwnd);
    const SHORT next =
        selected < 0 ? SHORT(0) : static_cast<SHORT>(std::clamp(selected + step, 0, count - 1));
    if (next != selected)
    {
        SelectIndex(hwnd, next);
    }
}

// A character typed in a drop-down list picks the next item that starts
// with it.
bool SelectByCharacter(HWND hwnd, USHORT character)
{
    if (character < 0x20 || (character >= 0xD800 && character <= 0xDFFF))
    {
        return false;
    }
    char text[8] = {};
    g_unichar_to_utf8(gunichar(character), text);
    const SHORT selected = Selection(hwnd);
    const auto found = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(List(hwnd), LM_SEARCHSTRING,
                   MPFROM2SHORT(LSS_PREFIX, USHORT(selected >= 0 ? selected : LIT_FIRST)), text)));
    if (found >= 0 && found != selected)
    {
        SelectIndex(hwnd, found);
    }
    return true;
}

// ---- showing and hiding the list -------------------------------------------

// The combination box whose list is down on this thread; the input hook
// closes it when a press lands anywhere else.
thread_local HWND tDropped = 0;

void CloseList(HWND hwnd);

bool IsPress(ULONG msg)
{
    switch (msg)
    {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DOWN:
    case WM_BUTTON3DBLCLK:
        return true;
    default:
        return false;
    }
}

BOOL InputHook(HAB /*hab*/, PQMSG pqmsg, ULONG /*flags*/)
{
    const HWND dropped = tDropped;
    if (dropped == 0 || pqmsg == nullptr || !IsPress(pqmsg->msg))
    {
        return FALSE;
    }
    if (!WinIsWindow(0, dropped))
    {
        tDropped = 0;
        return FALSE;
    }
    if (!IsInside(dropped, pqmsg->hwnd))
    {
        CloseList(dropped);
    }
    return FALSE;
}

void WatchPresses(HWND hwnd)
{
    if (tDropped != 0 && tDropped != hwnd && WinIsWindow(0, tDropped))
    {
        CloseList(tDropped);
    }
    std::shared_ptr<Queue> queue = CurrentQueue();
    if (tDropped == 0 && queue)
    {
        WinSetHook(queue->hab, queue->handle, HK_INPUT, InputHook, 0);
    }
    tDropped = hwnd;
}

void StopWatchingPresses(HWND hwnd)
{
    if (tDropped != hwnd)
    {
        return;
    }
    tDropped = 0;
    if (std::shared_ptr<Queue> queue = CurrentQueue())
    {
        WinReleaseHook(queue->hab, queue->handle, HK_INPUT, InputHook, 0);
    }
}

// Where a list of that height goes on the screen: below the combination box,
// or above it where the screen ends below.
POINTL DropPlace(HWND hwnd, LONG height)
{
    const RECTL rect = WindowRect(hwnd);
    POINTL origin{0, 0};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &origin, 1);
    const SIZEL screen = ScreenSize();
    LONG y = origin.y - height;
    if (y < 0 && origin.y + rect.yTop + height <= screen.cy)
    {
        y = origin.y + rect.yTop;
    }
    const LONG x = std::clamp<LONG>(origin.x, 0, std::max<LONG>(screen.cx - rect.xRight, 0));
    return POINTL{x, y};
}

void ShowList(HWND hwnd)
{
    if (!DropsDown(hwnd) || IsShowing(hwnd) || IsDisabled(hwnd) || !WinIsWindowVisible(hwnd))
    {
        return;
    }
    Notify(hwnd, CBN_SHOWLIST);
    if (!WinIsWindow(0, hwnd) || IsShowing(hwnd))
    {
        return;
    }
    const HWND list = List(hwnd);
    WinSetParent(list, HWND_DESKTOP, FALSE);
    ChangeState(hwnd, kStateShowing, kStateListPress);
    // The list may keep whole rows of what it is given; it goes where its
    // own height fits.
    WinSetWindowPos(list, 0, 0, 0, WindowRect(hwnd).xRight,
                    static_cast<LONG>(WinQueryWindowULong(hwnd, kWordListHeight)), SWP_SIZE);
    const POINTL place = DropPlace(hwnd, WindowRect(list).yTop);
    WinSetWindowPos(list, HWND_TOP, place.x, place.y, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW);
    WatchPresses(hwnd);
    Redraw(hwnd);
}

void CloseList(HWND hwnd)
{
    if (!IsShowing(hwnd))
    {
        return;
    }
    ChangeState(hwnd, 0, kStateShowing | kStateListPress);
    StopWatchingPresses(hwnd);
    const HWND list = List(hwnd);
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus != 0 && (focus == list || WinIsChild(focus, list)))
    {
        WinSetFocus(HWND_DESKTOP, Field(hwnd));
    }
    WinShowWindow(list, FALSE);
    WinSetParent(list, hwnd, FALSE);
    SizeHiddenList(hwnd);
    Redraw(hwnd);
}

void ToggleList(HWND hwnd)
{
    if (IsShowing(hwnd))
    {
        CloseList(hwnd);
    }
    else
    {
        ShowList(hwnd);
    }
}

// The user chose the selected item.
void Choose(HWND hwnd)
{
    CloseList(hwnd);
    Notify(hwnd, CBN_ENTER);
}

// The focus moves into the field unless it is in the combination box already.
void FocusField(HWND hwnd)
{
    if (!IsInside(hwnd, WinQueryFocus(HWND_DESKTOP)) || WinQueryFocus(HWND_DESKTOP) == hwnd)
    {
        WinSetFocus(HWND_DESKTOP, Field(hwnd));
    }
}

// ---- keys ------------------------------------------------------------------

// The keys of the combination box, from its field or its list; true when the
// key was the combination box's. Enter with the list closed is told to the
// owner and still goes on, so that the dialog's default button works.
bool Key(HWND hwnd, MPARAM mp1, MPARAM mp2, bool inList)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    if ((fs & KC_KEYUP) != 0 || IsDisabled(hwnd))
    {
        return false;
    }
    if ((fs & KC_VIRTUALKEY) == 0)
    {
        return IsDropDownList(hwnd) && (fs & KC_CHAR) != 0 && (fs & (KC_CTRL | KC_ALT)) == 0 &&
               SelectByCharacter(hwnd, SHORT1FROMMP(mp2));
    }
    const USHORT vk = SHORT2FROMMP(mp2);
    const bool alt = (fs & KC_ALT) != 0;
    const bool plain = (fs & (KC_ALT | KC_CTRL | KC_SHIFT)) == 0;
    switch (vk)
    {
    case VK_F4:
        if (!DropsDown(hwnd) || (fs & (KC_ALT | KC_CTRL)) != 0)
        {
            return false;
        }
        ToggleList(hwnd);
        return true;
    case VK_DOWN:
    case VK_UP:
        if (alt)
        {
            if (!DropsDown(hwnd))
            {
                return true; // a list that is always shown neither opens nor closes
            }
            if (vk == VK_DOWN)
            {
                ToggleList(hwnd);
            }
            else
            {
                CloseList(hwnd);
            }
            return true;
        }
        if (inList || (fs & KC_CTRL) != 0)
        {
            return false;
        }
        MoveSelection(hwnd, vk == VK_DOWN ? 1 : -1);
        return true;
    case VK_PAGEUP:
    case VK_PAGEDOWN:
        if (inList || !plain || (DropsDown(hwnd) && !IsShowing(hwnd)))
        {
            return false;
        }
        WinSendMsg(List(hwnd), WM_CHAR, mp1, mp2);
        return true;
    case VK_NEWLINE:
    case VK_ENTER:
        if (!plain)
        {
            return false;
        }
        if (IsShowing(hwnd))
        {
            Choose(hwnd);
            return true;
        }
        if (inList)
        {
            return false; // the list box tells of it with LN_ENTER
        }
        Notify(hwnd, CBN_ENTER);
        return false;
    case VK_ESC:
        if (!IsShowing(hwnd))
        {
            return false;
        }
        CloseList(hwnd);
        return true;
    default:
        return false;
    }
}

// ---- the parts -------------------------------------------------------------

// The procedures of the entry field and list box classes, under the
// subclasses of the parts.
std::atomic<PFNWP> gFieldBase{nullptr};
std::atomic<PFNWP> gListBase{nullptr};

MRESULT CallBase(const std::atomic<PFNWP>& base, HWND part, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const PFNWP proc = base.load(std::memory_order_relaxed);
    return proc != nullptr ? proc(part, msg, mp1, mp2) : WinDefWindowProc(part, msg, mp1, mp2);
}

MRESULT FieldProcedure(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const HWND hwnd = ComboOf(field);
    switch (msg)
    {
    case WM_CHAR:
        if (Key(hwnd, mp1, mp2, false))
        {
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        if (IsDisabled(hwnd))
        {
            break;
        }
        if (IsDropDownList(hwnd))
        {
            FocusField(hwnd);
            ToggleList(hwnd);
            return MRFROMLONG(TRUE);
        }
        CloseList(hwnd);
        break;
    case WM_SETFOCUS:
        if (SHORT1FROMMP(mp2) == FALSE && !IsInside(hwnd, HWNDFROMMP(mp1)))
        {
            CloseList(hwnd);
        }
        else if (SHORT1FROMMP(mp2) != FALSE && IsDropDownList(hwnd))
        {
            const MRESULT result = CallBase(gFieldBase, field, msg, mp1, mp2);
            SelectAllOfField(hwnd);
            return result;
        }
        break;
    default:
        break;
    }
    return CallBase(gFieldBase, field, msg, mp1, mp2);
}

bool PointOnItems(HWND list, MPARAM mp1)
{
    POINTL at{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    const RECTL rect = WindowRect(list);
    if (at.x < rect.xLeft || at.x >= rect.xRight || at.y < rect.yBottom || at.y >= rect.yTop)
    {
        return false;
    }
    for (HWND child : ChildrenOf(list)) // a scroll bar is no item
    {
        SWP swp{};
        if (WinQueryWindowPos(child, &swp) && (swp.fl & SWP_SHOW) != 0 && at.x >= swp.x &&
            at.x < swp.x + swp.cx && at.y >= swp.y && at.y < swp.y + swp.cy)
        {
            return false;
        }
    }
    return true;
}

MRESULT ListProcedure(HWND list, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const HWND hwnd = ComboOf(list);
    switch (msg)
    {
    case WM_CHAR:
        if (Key(hwnd, mp1, mp2, true))
        {
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_BUTTON1DOWN:
    {
        // Only a press that lands on an item (the list tells of it) chooses
        // when it is released.
        const ULONG heard = WinQueryWindowULong(hwnd, kWordSelections);
        const MRESULT result = CallBase(gListBase, list, msg, mp1, mp2);
        if (IsShowing(hwnd) && WinQueryWindowULong(hwnd, kWordSelections) != heard)
        {
            ChangeState(hwnd, kStateListPress, 0);
        }
        return result;
    }
    case WM_BUTTON1UP:
    {
        const MRESULT result = CallBase(gListBase, list, msg, mp1, mp2);
        if (IsShowing(hwnd) && Has(hwnd, kStateListPress))
        {
            ChangeState(hwnd, 0, kStateListPress);
            if (PointOnItems(list, mp1) && Selection(hwnd) >= 0)
            {
                Choose(hwnd);
            }
        }
        return result;
    }
    case WM_SETFOCUS:
        if (SHORT1FROMMP(mp2) == FALSE && !IsInside(hwnd, HWNDFROMMP(mp1)))
        {
            CloseList(hwnd);
        }
        break;
    default:
        break;
    }
    return CallBase(gListBase, list, msg, mp1, mp2);
}

// ---- the combination box's messages ----------------------------------------

MRESULT Create(HWND hwnd, const CREATESTRUCT* create)
{
    const ULONG style = Style(hwnd);
    const ULONG disabled = style & WS_DISABLED;
    ENTRYFDATA limit{sizeof(ENTRYFDATA), kFieldLimit, 0, 0};
    const HWND field =
        WinCreateWindow(hwnd, WC_ENTRYFIELD, create != nullptr ? create->pszText : "",
                        WS_VISIBLE | ES_AUTOSCROLL | ES_MARGIN | disabled |
                            (IsDropDownList(hwnd) ? ES_READONLY : 0),
                        0, 0, 0, 0, hwnd, HWND_TOP, CBID_EDIT, &limit, nullptr);
    // The dropped list keeps whole rows; the list of CBS_SIMPLE fills its part.
    const ULONG listStyle = DropsDown(hwnd) ? 0 : WS_VISIBLE | LS_NOADJUSTPOS;
    const HWND list = WinCreateWindow(hwnd, WC_LISTBOX, "", listStyle | disabled, 0, 0, 0, 0, hwnd,
                                      HWND_BOTTOM, CBID_LIST, nullptr, nullptr);
    if (field == 0 || list == 0)
    {
        return MRFROMLONG(TRUE);
    }
    WinSetWindowULong(hwnd, kWordState, 0);
    WinSetWindowULong(hwnd, kWordField, field);
    WinSetWindowULong(hwnd, kWordList, list);
    WinSetWindowULong(hwnd, kWordSelections, 0);
    WinSetWindowULong(hwnd, kWordLimit, kFieldLimit);
    const PFNWP fieldBase = WinSubclassWindow(field, FieldProcedure);
    const PFNWP listBase = WinSubclassWindow(list, ListProcedure);
    gFieldBase.store(fieldBase, std::memory_order_relaxed);
    gListBase.store(listBase, std::memory_order_relaxed);
    if (DropsDown(hwnd))
    {
        SetPopup(list, true);
        // The height beyond the field's is the list's.
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        const LONG fieldHeight = FieldHeight(hwnd);
        WinSetWindowULong(hwnd, kWordListHeight,
                          ULONG(std::max(swp.cy - fieldHeight, MinimumListHeight(fieldHeight))));
        WinSetWindowPos(hwnd, 0, swp.x, swp.y + swp.cy - fieldHeight, swp.cx, fieldHeight,
                        SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
    }
    Layout(hwnd);
    return MRFROMLONG(FALSE);
}

// A drop-down combination box keeps the height of its field, with its top
// where the rectangle asked for has it; the rest is the list's.
void AdjustPosition(HWND hwnd, SWP* swp)
{
    if (swp == nullptr || !DropsDown(hwnd) || (swp->fl & SWP_SIZE) == 0)
    {
        return;
    }
    const LONG fieldHeight = FieldHeight(hwnd);
    if (swp->cy == fieldHeight)
    {
        return;
    }
    WinSetWindowULong(hwnd, kWordListHeight,
                      ULONG(std::max(swp->cy - fieldHeight, MinimumListHeight(fieldHeight))));
    if ((swp->fl & SWP_MOVE) == 0)
    {
        SWP now{};
        WinQueryWindowPos(hwnd, &now);
        swp->x = now.x;
        swp->y = now.y;
        swp->fl |= SWP_MOVE;
    }
    swp->y += swp->cy - fieldHeight;
    swp->cy = fieldHeight;
    SizeHiddenList(hwnd);
}

// A dropped list is a window of the desktop and goes first.
void Destroy(HWND hwnd)
{
    StopWatchingPresses(hwnd);
    ChangeState(hwnd, 0, kStateShowing | kStateListPress);
    const HWND list = List(hwnd);
    if (list != 0 && WinQueryWindow(list, QW_PARENT) != hwnd)
    {
        WinDestroyWindow(list);
    }
}

MRESULT ButtonDown(HWND hwnd, MPARAM mp1)
{
    if (IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    const RECTL button = ButtonRect(hwnd);
    const auto x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const auto y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    FocusField(hwnd);
    if (x >= button.xLeft && x < button.xRight && y >= button.yBottom && y < button.yTop)
    {
        ToggleList(hwnd);
    }
    return MRFROMLONG(TRUE);
}

MRESULT Control(HWND hwnd, MPARAM mp1)
{
    const USHORT id = SHORT1FROMMP(mp1);
    const USHORT code = SHORT2FROMMP(mp1);
    if (id == CBID_EDIT)
    {
        switch (code)
        {
        case EN_CHANGE:
            Notify(hwnd, CBN_EFCHANGE);
            break;
        case EN_SCROLL:
            Notify(hwnd, CBN_EFSCROLL);
            break;
        case EN_MEMERROR:
            Notify(hwnd, CBN_MEMERROR);
            break;
        default:
            break;
        }
    }
    else if (id == CBID_LIST)
    {
        switch (code)
        {
        case LN_SELECT:
            SelectionMoved(hwnd);
            break;
        case LN_SCROLL:
            Notify(hwnd, CBN_LBSCROLL);
            break;
        case LN_ENTER:
            Choose(hwnd);
            break;
        default:
            break;
        }
    }
    return nullptr;
}

MRESULT Enable(HWND hwnd, MPARAM mp1)
{
    const BOOL enable = SHORT1FROMMP(mp1) != FALSE ? TRUE : FALSE;
    if (enable == FALSE)
    {
        CloseList(hwnd);
    }
    WinEnableWindow(Field(hwnd), enable);
    WinEnableWindow(List(hwnd), enable);
    Redraw(hwnd);
    return nullptr;
}

MRESULT SetHilite(HWND hwnd, MPARAM mp1)
{
    const bool before = Has(hwnd, kStateHilite);
    if (SHORT1FROMMP(mp1) != FALSE)
    {
        ChangeState(hwnd, kStateHilite, 0);
    }
    else
    {
        ChangeState(hwnd, 0, kStateHilite);
    }
    Redraw(hwnd);
    return MRFROMLONG(before ? TRUE : FALSE);
}

// A new font changes the field's height; the top stays.
void FontChanged(HWND hwnd)
{
    if (DropsDown(hwnd))
    {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        const LONG fieldHeight = FieldHeight(hwnd);
        if (fieldHeight != swp.cy)
        {
            WinSetWindowPos(hwnd, 0, swp.x, swp.y + swp.cy - fieldHeight, swp.cx, fieldHeight,
                            SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
        }
    }
    Layout(hwnd);
}

// The text is the field's; the rest of the window's parameters are its own.
MRESULT WindowParams(HWND hwnd, ULONG msg, WNDPARAMS* params, MPARAM mp2)
{
    constexpr ULONG kTextParts = WPM_TEXT | WPM_CCHTEXT;
    if (params == nullptr || Field(hwnd) == 0 || (params->fsStatus & kTextParts) == 0)
    {
        return WinDefWindowProc(hwnd, msg, params, mp2);
    }
    const ULONG asked = params->fsStatus;
    if ((asked & ~kTextParts) == 0)
    {
        return WinSendMsg(Field(hwnd), msg, params, mp2);
    }
    params->fsStatus = asked & kTextParts;
    const bool text = LONGFROMMR(WinSendMsg(Field(hwnd), msg, params, mp2)) != 0;
    params->fsStatus = asked & ~kTextParts;
    const bool others = LONGFROMMR(WinDefWindowProc(hwnd, msg, params, mp2)) != 0;
    params->fsStatus = asked;
    return MRFROMLONG(text && others ? TRUE : FALSE);
}

// ---- drawing ---------------------------------------------------------------

// A small triangle pointing down, centred in box.
void DrawArrow(HPS hps, const RECTL& box, LONG color)
{
    const LONG room = std::min(box.xRight - box.xLeft, box.yTop - box.yBottom);
    const LONG half = std::max<LONG>(room * 2 / 5, 3); // rows of the triangle
    const LONG width = 2 * half - 1;
    const LONG left = box.xLeft + (box.xRight - box.xLeft - width) / 2;
    const LONG top = box.yBottom + (box.yTop - box.yBottom + half) / 2;
    for (LONG row = 0; row < half; ++row)
    {
        const RECTL line{left + row, top - row - 1, left + width - row, top - row};
        WinFillRect(hps, &line, color);
    }
}

void Paint(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    const look::ButtonColors colors = look::ButtonColorsOf(hwnd);
    const RECTL rect = WindowRect(hwnd);
    WinFillRect(hps, &rect, colors.around);
    if (DropsDown(hwnd))
    {
        const look::FaceState state{IsShowing(hwnd) || Has(hwnd, kStateHilite), false,
                                    IsDisabled(hwnd)};
        const RECTL content = look::DrawButtonFace(hps, ButtonRect(hwnd), colors, state);
        DrawArrow(hps, content, IsDisabled(hwnd) ? colors.disabledText : colors.text);
    }
    WinEndPaint(hps);
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL)
    {
        return msg == LM_SELECTITEM ? SelectItem(hwnd, mp1, mp2)
                                    : WinSendMsg(List(hwnd), msg, mp1, mp2);
    }
    if (msg == EM_SETTEXTLIMIT)
    {
        return SetTextLimit(hwnd, mp1);
    }
    if (msg >= EM_QUERYCHANGED && msg <= EM_SETINSERTMODE)
    {
        return WinSendMsg(Field(hwnd), msg, mp1, mp2);
    }
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, static_cast<const CREATESTRUCT*>(mp2));
    case WM_DESTROY:
        Destroy(hwnd);
        return nullptr;
    case WM_ADJUSTWINDOWPOS:
        AdjustPosition(hwnd, static_cast<SWP*>(mp1));
        return nullptr;
    case WM_SIZE:
        CloseList(hwnd);
        Layout(hwnd);
        return nullptr;
    case WM_SHOW:
        if (SHORT1FROMMP(mp1) == FALSE)
        {
            CloseList(hwnd);
        }
        return nullptr;
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd, mp1);
    case WM_SETFOCUS:
        if (SHORT1FROMMP(mp2) != FALSE && Field(hwnd) != 0)
        {
            WinSetFocus(HWND_DESKTOP, Field(hwnd));
        }
        return nullptr;
    case WM_ENABLE:
        return Enable(hwnd, mp1);
    case WM_CONTROL:
        return Control(hwnd, mp1);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(IsDropDownList(hwnd) ? 0 : LONG(DLGC_ENTRYFIELD));
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        return WindowParams(hwnd, msg, static_cast<WNDPARAMS*>(mp1), mp2);
    case WM_PRESPARAMCHANGED:
        FontChanged(hwnd);
        return nullptr;
    case WM_SYSCOLORCHANGE:
        Redraw(hwnd);
        return nullptr;
    case CBM_SHOWLIST:
        if (SHORT1FROMMP(mp1) != FALSE)
        {
            ShowList(hwnd);
        }
        else
        {
            CloseList(hwnd);
        }
        return MRFROMLONG(TRUE);
    case CBM_ISLISTSHOWING:
        return MRFROMLONG(!DropsDown(hwnd) || IsShowing(hwnd) ? TRUE : FALSE);
    case CBM_HILITE:
        return SetHilite(hwnd, mp1);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

bool RegisterClass()
{
    return RegisterSystemClass(WC_COMBOBOX, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::combobox
