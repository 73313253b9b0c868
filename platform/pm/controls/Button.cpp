// The button class (WC_BUTTON). One procedure serves every button type: the
// type in the style's low bits (BS_TYPEMASK) picks what a click does, what
// the dialog manager is told and how the button is drawn, while pressing
// (mouse and space bar), focus, mnemonics and the pressed look are shared.
//
// A push button tells its owner of a click with a posted WM_COMMAND (mp1 its
// id, mp2 CMDSRC_PUSHBUTTON and whether the mouse gave it), or WM_HELP with
// BS_HELP, or WM_SYSCOMMAND with BS_SYSCOMMAND. Every other type sends
// WM_CONTROL (id, BN_CLICKED or, for the second click of a double click,
// BN_DBLCLICKED) with mp2 the button, after the auto types have changed
// their check state, so the owner reads the new state.
//
// A radio button's group is its run of siblings from the one with WS_GROUP
// at or before it to the next one with WS_GROUP; the radio buttons in it
// are the siblings that answer DLGC_RADIOBUTTON.
#include "pm/controls/Button.h"

#include "gpi/Surface.h"
#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace pm::button
{
namespace
{

// ---- state -----------------------------------------------------------------

// The class's window words.
constexpr LONG kWordState = 0;      // kState* flags
constexpr LONG kWordCheck = 4;      // the check state: 0, 1, or 2 for the 3-state types
constexpr LONG kWordImage = 8;      // BS_ICON or BS_BITMAP: the image, the creator's
constexpr LONG kWordUserState = 12; // BS_USERBUTTON: the BDS_ state last drawn
constexpr ULONG kWindowData = 16;

constexpr ULONG kStateHilite = 0x0001;    // drawn pressed
constexpr ULONG kStateTracking = 0x0002;  // button 1 went down on it; it holds the capture
constexpr ULONG kStateSpaceDown = 0x0004; // the space bar went down while it had the focus
constexpr ULONG kStateDouble = 0x0008;    // the press being tracked is a double click

constexpr LONG kMarkGap = 5;   // between a check box's box and its text
constexpr LONG kImageGap = 3;  // between a button's image and its text
constexpr LONG kIconSide = 32; // icons are drawn at this size whatever the scale

using controls::Redraw;
using controls::Style;

ULONG Type(HWND hwnd)
{
    return Style(hwnd) & BS_TYPEMASK;
}

ULONG State(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, kWordState);
}

bool Has(HWND hwnd, ULONG flag)
{
    return (State(hwnd) & flag) != 0;
}

// Sets and clears state flags; a change of the pressed look is drawn.
void ChangeState(HWND hwnd, ULONG set, ULONG clear)
{
    const ULONG before = State(hwnd);
    const ULONG after = (before | set) & ~clear;
    WinSetWindowULong(hwnd, kWordState, after);
    if (((before ^ after) & kStateHilite) != 0)
    {
        Redraw(hwnd);
    }
}

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

bool IsCheckBox(ULONG type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool IsRadioButton(ULONG type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsThreeState(ULONG type)
{
    return type == BS_3STATE || type == BS_AUTO3STATE;
}

// The types that can be the dialog's default button.
bool CanBeDefault(ULONG type)
{
    return type == BS_PUSHBUTTON || type == BS_USERBUTTON;
}

std::string Text(HWND hwnd)
{
    std::string text(std::size_t(WinQueryWindowTextLength(hwnd)) + 1, '\0');
    text.resize(std::size_t(WinQueryWindowText(hwnd, LONG(text.size()), text.data())));
    return text;
}

USHORT Id(HWND hwnd)
{
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

// ---- check states and groups -----------------------------------------------

ULONG CheckState(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, kWordCheck);
}

// The state a type keeps for a requested one: 0 or 1, 2 as well for the
// 3-state types; push and user buttons have none.
std::optional<ULONG> AcceptedCheck(ULONG type, ULONG requested)
{
    if (IsThreeState(type))
    {
        return std::min<ULONG>(requested, 2);
    }
    if (IsCheckBox(type) || IsRadioButton(type))
    {
        return requested != 0 ? 1 : 0;
    }
    return std::nullopt;
}

// Answers the state before.
ULONG SetCheckState(HWND hwnd, ULONG requested)
{
    const ULONG before = CheckState(hwnd);
    const std::optional<ULONG> after = AcceptedCheck(Type(hwnd), requested);
    if (after && *after != before)
    {
        WinSetWindowULong(hwnd, kWordCheck, *after);
        Redraw(hwnd);
    }
    return before;
}

bool StartsGroup(HWND hwnd)
{
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & WS_GROUP) != 0;
}

bool AnswersRadio(HWND hwnd)
{
    return (LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_RADIOBUTTON) !=
           0;
}

// The radio buttons of hwnd's group, in their order among the siblings.
std::vector<HWND> RadioGroup(HWND hwnd)
{
    HWND first = hwnd;
    while (!StartsGroup(first))
    {
        const HWND previous = WinQueryWindow(first, QW_PREV);
        if (previous == 0)
        {
            break;
        }
        first = previous;
    }
    std::vector<HWND> group;
    for (HWND at = first; at != 0; at = WinQueryWindow(at, QW_NEXT))
    {
        if (at != first && StartsGroup(at))
        {
            break;
        }
        if (at == hwnd || AnswersRadio(at))
        {
            group.push_back(at);
        }
    }
    return group;
}

void CheckWithinGroup(HWND hwnd)
{
    for (HWND other : RadioGroup(hwnd))
    {
        if (other != hwnd && LONGFROMMR(WinSendMsg(other, BM_QUERYCHECK, nullptr, nullptr)) != 0)
        {
            WinSendMsg(other, BM_SETCHECK, MPFROMSHORT(0), nullptr);
        }
    }
    SetCheckState(hwnd, 1);
}

LONG CheckedIndexOfGroup(HWND hwnd)
{
    const std::vector<HWND> group = RadioGroup(hwnd);
    for (std::size_t i = 0; i < group.size(); ++i)
    {
        if (LONGFROMMR(WinSendMsg(group[i], BM_QUERYCHECK, nullptr, nullptr)) != 0)
        {
            return LONG(i);
        }
    }
    return -1;
}

// ---- clicks ----------------------------------------------------------------

void NotifyOwnerOfPush(HWND hwnd, bool pointer)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0)
    {
        return;
    }
    const ULONG style = Style(hwnd);
    const ULONG msg = (style & BS_HELP) != 0         ? WM_HELP
                      : (style & BS_SYSCOMMAND) != 0 ? WM_SYSCOMMAND
                                                     : WM_COMMAND;
    WinPostMsg(owner, msg, MPFROMSHORT(Id(hwnd)),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, pointer ? TRUE : FALSE));
}

void NotifyOwner(HWND hwnd, USHORT code)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0)
    {
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(Id(hwnd), code), MPFROMHWND(hwnd));
    }
}

// The button was pressed and released over itself (pointer) or by the
// keyboard or BM_CLICK; twice is the second click of a double click.
void Clicked(HWND hwnd, bool pointer, bool twice = false)
{
    if (IsDisabled(hwnd))
    {
        return;
    }
    const ULONG type = Type(hwnd);
    switch (type)
    {
    case BS_PUSHBUTTON:
        NotifyOwnerOfPush(hwnd, pointer);
        return;
    case BS_AUTOCHECKBOX:
        SetCheckState(hwnd, CheckState(hwnd) != 0 ? 0 : 1);
        break;
    case BS_AUTO3STATE:
        SetCheckState(hwnd, (CheckState(hwnd) + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON:
        CheckWithinGroup(hwnd);
        break;
    default:
        break;
    }
    NotifyOwner(hwnd, twice ? BN_DBLCLICKED : BN_CLICKED);
}

// ---- the mouse -------------------------------------------------------------

bool PointInside(HWND hwnd, MPARAM mp1)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const auto x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const auto y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    return x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
}

// The pointer's press ends without a click: the capture goes, the button
// shows up again unless the space bar still holds it down.
void EndTracking(HWND hwnd)
{
    if (!Has(hwnd, kStateTracking))
    {
        return;
    }
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    ChangeState(hwnd, 0,
                kStateTracking | kStateDouble | (Has(hwnd, kStateSpaceDown) ? 0 : kStateHilite));
}

MRESULT ButtonDown(HWND hwnd, bool twice)
{
    if (IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    if ((Style(hwnd) & BS_NOPOINTERFOCUS) == 0)
    {
        WinSetFocus(HWND_DESKTOP, hwnd);
    }
    WinSetCapture(HWND_DESKTOP, hwnd);
    ChangeState(hwnd, kStateTracking | kStateHilite | (twice ? kStateDouble : 0), 0);
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (Has(hwnd, kStateTracking))
    {
        if (WinQueryCapture(HWND_DESKTOP) != hwnd)
        {
            EndTracking(hwnd); // someone else took the mouse
        }
        else if (PointInside(hwnd, mp1))
        {
            ChangeState(hwnd, kStateHilite, 0);
        }
        else if (!Has(hwnd, kStateSpaceDown))
        {
            ChangeState(hwnd, 0, kStateHilite);
        }
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT ButtonUp(HWND hwnd, MPARAM mp1)
{
    if (!Has(hwnd, kStateTracking))
    {
        return MRFROMLONG(TRUE);
    }
    const bool inside = PointInside(hwnd, mp1) && WinQueryCapture(HWND_DESKTOP) == hwnd;
    const bool twice = Has(hwnd, kStateDouble);
    EndTracking(hwnd);
    if (inside && !Has(hwnd, kStateSpaceDown))
    {
        Clicked(hwnd, true, twice);
    }
    return MRFROMLONG(TRUE);
}

// ---- the keyboard ----------------------------------------------------------

bool IsPlainSpace(USHORT fs, MPARAM mp2)
{
    return (fs & KC_VIRTUALKEY) != 0 && SHORT2FROMMP(mp2) == VK_SPACE &&
           (fs & (KC_CTRL | KC_ALT)) == 0;
}

MRESULT Char(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    if (!IsPlainSpace(fs, mp2) || IsDisabled(hwnd))
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if ((fs & KC_KEYUP) == 0)
    {
        ChangeState(hwnd, kStateSpaceDown | kStateHilite, 0);
        return MRFROMLONG(TRUE);
    }
    if (Has(hwnd, kStateSpaceDown))
    {
        ChangeState(hwnd, 0, kStateSpaceDown | (Has(hwnd, kStateTracking) ? 0 : kStateHilite));
        if (!Has(hwnd, kStateTracking))
        {
            Clicked(hwnd, false);
        }
    }
    return MRFROMLONG(TRUE);
}

MRESULT SetFocus(HWND hwnd, MPARAM mp2)
{
    if (SHORT1FROMMP(mp2) == FALSE && Has(hwnd, kStateSpaceDown))
    {
        ChangeState(hwnd, 0, kStateSpaceDown | (Has(hwnd, kStateTracking) ? 0 : kStateHilite));
    }
    Redraw(hwnd);
    return nullptr;
}

MRESULT Enable(HWND hwnd, MPARAM mp1)
{
    if (SHORT1FROMMP(mp1) == FALSE)
    {
        EndTracking(hwnd);
        ChangeState(hwnd, 0, kStateSpaceDown | kStateHilite);
    }
    Redraw(hwnd);
    return nullptr;
}

// ---- the button messages ---------------------------------------------------

// The control data, when there is any, gives the first check state, the
// pressed look and the image.
MRESULT Create(HWND hwnd, MPARAM mp1)
{
    WinSetWindowULong(hwnd, kWordState, 0);
    WinSetWindowULong(hwnd, kWordCheck, 0);
    WinSetWindowULong(hwnd, kWordImage, 0);
    WinSetWindowULong(hwnd, kWordUserState, 0);
    const auto* data = static_cast<const BTNCDATA*>(PVOIDFROMMP(mp1));
    if (data != nullptr && data->cb >= sizeof(BTNCDATA))
    {
        SetCheckState(hwnd, data->fsCheckState);
        if (data->fsHiliteState != 0)
        {
            ChangeState(hwnd, kStateHilite, 0);
        }
        if ((Style(hwnd) & (BS_ICON | BS_BITMAP)) != 0)
        {
            WinSetWindowULong(hwnd, kWordImage, data->hImage);
        }
    }
    return MRFROMLONG(FALSE);
}

// A press and a release without the pointer, whatever mp1 says: callers
// write BM_CLICK with TRUE and with FALSE alike to mean a click.
MRESULT Click(HWND hwnd)
{
    Clicked(hwnd, false);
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
    return MRFROMLONG(before ? TRUE : FALSE);
}

MRESULT SetDefault(HWND hwnd, MPARAM mp1)
{
    if (!CanBeDefault(Type(hwnd)))
    {
        return MRFROMLONG(FALSE);
    }
    const ULONG style = Style(hwnd);
    const ULONG changed = SHORT1FROMMP(mp1) != FALSE ? style | BS_DEFAULT : style & ~BS_DEFAULT;
    if (changed != style)
    {
        WinSetWindowULong(hwnd, QWL_STYLE, changed);
        Redraw(hwnd);
    }
    return MRFROMLONG(TRUE);
}

ULONG DialogCode(HWND hwnd)
{
    const ULONG type = Type(hwnd);
    if (CanBeDefault(type))
    {
        return DLGC_BUTTON | ((Style(hwnd) & BS_DEFAULT) != 0 ? DLGC_DEFAULT : DLGC_PUSHBUTTON);
    }
    if (IsRadioButton(type))
    {
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    }
    if (IsCheckBox(type))
    {
        return DLGC_BUTTON | DLGC_CHECKBOX;
    }
    return DLGC_BUTTON;
}

// ---- drawing ---------------------------------------------------------------

RECTL Inset(const RECTL& rect, LONG by)
{
    return RECTL{rect.xLeft + by, rect.yBottom + by, rect.xRight - by, rect.yTop - by};
}

bool HasFocus(HWND hwnd)
{
    return WinQueryFocus(HWND_DESKTOP) == hwnd;
}

LONG TextColor(HWND hwnd, const look::ButtonColors& colors)
{
    return IsDisabled(hwnd) ? colors.disabledText : colors.text;
}

// The box the text would take in box with the alignment.
RECTL TextExtent(HPS hps, const std::string& text, RECTL box, ULONG align)
{
    WinDrawText(hps, LONG(text.size()), text.c_str(), &box, 0, 0,
                align | DT_VCENTER | DT_MNEMONIC | DT_QUERYEXTENT);
    return box;
}

void DrawText(HPS hps, HWND hwnd, const std::string& text, RECTL box,
              const look::ButtonColors& colors, LONG back, ULONG align)
{
    WinDrawText(hps, LONG(text.size()), text.c_str(), &box, TextColor(hwnd, colors), back,
                align | DT_VCENTER | DT_MNEMONIC);
}

// ---- images ----------------------------------------------------------------

SIZEL ImageSize(HWND hwnd, ULONG image)
{
    if ((Style(hwnd) & BS_BITMAP) != 0)
    {
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof(info);
        if (GpiQueryBitmapParameters(image, &info) == FALSE)
        {
            return {0, 0};
        }
        return {LONG(info.cx), LONG(info.cy)};
    }
    return {kIconSide, kIconSide};
}

void DrawImage(HPS hps, HWND hwnd, ULONG image, LONG x, LONG y, SIZEL size)
{
    if ((Style(hwnd) & BS_BITMAP) != 0)
    {
        const RECTL at{x, y, x + size.cx, y + size.cy};
        WinDrawBitmap(hps, image, nullptr, &at, 0, 0, IsDisabled(hwnd) ? DBM_HALFTONE : DBM_NORMAL);
    }
    else
    {
        WinDrawPointer(hps, x, y, image, IsDisabled(hwnd) ? DP_HALFTONED : DP_NORMAL);
    }
}

// The image centred in box, the text below it when there is room, else
// beside it; the two together are centred.
void DrawImageAndText(HPS hps, HWND hwnd, ULONG image, const RECTL& box,
                      const look::ButtonColors& colors)
{
    const SIZEL size = ImageSize(hwnd, image);
    const std::string text = Text(hwnd);
    const LONG width = box.xRight - box.xLeft;
    const LONG height = box.yTop - box.yBottom;
    if (text.empty())
    {
        DrawImage(hps, hwnd, image, box.xLeft + (width - size.cx) / 2,
                  box.yBottom + (height - size.cy) / 2, size);
        return;
    }
    const RECTL extent = TextExtent(hps, text, box, DT_CENTER);
    const LONG textWidth = extent.xRight - extent.xLeft;
    const LONG textHeight = extent.yTop - extent.yBottom;
    if (size.cy + kImageGap + textHeight <= height)
    {
        const LONG top = box.yTop - (height - size.cy - kImageGap - textHeight) / 2;
        DrawImage(hps, hwnd, image, box.xLeft + (width - size.cx) / 2, top - size.cy, size);
        const RECTL below{box.xLeft, top - size.cy - kImageGap - textHeight, box.xRight,
                          top - size.cy - kImageGap};
        DrawText(hps, hwnd, text, below, colors, colors.face, DT_CENTER);
        return;
    }
    const LONG left = box.xLeft + std::max<LONG>((width - size.cx - kImageGap - textWidth) / 2, 0);
    DrawImage(hps, hwnd, image, left, box.yBottom + (height - size.cy) / 2, size);
    const RECTL beside{left + size.cx + kImageGap, box.yBottom, box.xRight, box.yTop};
    DrawText(hps, hwnd, text, beside, colors, colors.face, DT_LEFT);
}

// ---- push buttons ----------------------------------------------------------

// The focus frame keeps clear of the border and, where the button is tall
// enough, of the text.
LONG FocusInset(HPS hps, const RECTL& rect)
{
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof(metrics), &metrics);
    const LONG room = (rect.yTop - rect.yBottom - metrics.lMaxBaselineExt) / 2 - 1;
    return std::clamp<LONG>(room, 3, 4);
}

void PaintPushButton(HWND hwnd, HPS hps, const RECTL& rect)
{
    const look::ButtonColors colors = look::ButtonColorsOf(hwnd);
    const look::FaceState state{Has(hwnd, kStateHilite), (Style(hwnd) & BS_DEFAULT) != 0,
                                IsDisabled(hwnd)};
    const RECTL content = look::DrawButtonFace(hps, rect, colors, state);
    const ULONG image = WinQueryWindowULong(hwnd, kWordImage);
    if (image != 0)
    {
        DrawImageAndText(hps, hwnd, image, Inset(content, 1), colors);
    }
    else
    {
        DrawText(hps, hwnd, Text(hwnd), content, colors, colors.face, DT_CENTER);
    }
    if (HasFocus(hwnd))
    {
        look::DrawFocusFrame(hps, Inset(rect, FocusInset(hps, rect)), colors.text);
    }
}

// ---- user buttons ----------------------------------------------------------

// The owner draws the button, told its state now and when last drawn.
void PaintUserButton(HWND hwnd, HPS hps, const RECTL& rect)
{
    const look::ButtonColors colors = look::ButtonColorsOf(hwnd);
    WinFillRect(hps, &rect, colors.around);
    ULONG state = 0;
    state |= Has(hwnd, kStateHilite) ? BDS_HILITED : 0;
    state |= IsDisabled(hwnd) ? BDS_DISABLED : 0;
    state |= (Style(hwnd) & BS_DEFAULT) != 0 ? BDS_DEFAULT : 0;
    USERBUTTON drawing{hwnd, hps, state, WinQueryWindowULong(hwnd, kWordUserState)};
    WinSetWindowULong(hwnd, kWordUserState, state);
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0)
    {
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(Id(hwnd), BN_PAINT), MPFROMP(&drawing));
    }
}

// ---- check boxes and radio buttons -----------------------------------------

struct MarkColors
{
    LONG border = 0;
    LONG field = 0;
    LONG mark = 0;
};

MarkColors MarkColorsOf(HWND hwnd, const look::ButtonColors& colors)
{
    MarkColors mark;
    mark.border = colors.border;
    mark.field = WinQuerySysColor(HWND_DESKTOP, SYSCLR_ENTRYFIELD, 0);
    mark.mark = TextColor(hwnd, colors);
    if (IsDisabled(hwnd))
    {
        mark.border = look::Mix(colors.border, colors.around, 55);
        mark.field = colors.around;
    }
    else if (Has(hwnd, kStateHilite))
    {
        mark.field = look::Mix(mark.field, colors.border, 30);
    }
    return mark;
}

// The side of the box or circle: the height of the text, within reason.
LONG MarkSide(HPS hps, const RECTL& rect)
{
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof(metrics), &metrics);
    const LONG side = std::clamp<LONG>(metrics.lMaxBaselineExt - 2, 11, 15);
    return std::min(side, rect.yTop - rect.yBottom);
}

void DrawCheckBox(HWND hwnd, HPS hps, const RECTL& box, const MarkColors& colors)
{
    WinDrawBorder(hps, &box, 1, 1, colors.border, colors.field, DB_INTERIOR);
    const RECTL inside = Inset(box, 1);
    switch (CheckState(hwnd))
    {
    case 1:
        if (const HBITMAP tick = WinGetSysBitmap(HWND_DESKTOP, SBMP_CHECKMARK); tick != 0)
        {
            WinDrawBitmap(hps, tick, nullptr, &inside, 0, 0,
                          DBM_STRETCH | (IsDisabled(hwnd) ? DBM_HALFTONE : 0));
            GpiDeleteBitmap(tick);
        }
        break;
    case 2:
    {
        const RECTL middle = Inset(box, 3);
        WinFillRect(hps, &middle, colors.mark);
        break;
    }
    default:
        break;
    }
}

// Coverage of a disc around (c, c) with the radius at the device pixel
// (x, y), sampled 4 × 4 times.
double DiscCoverage(int x, int y, double c, double radius)
{
    int inside = 0;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            const double dx = x + (i + 0.5) / 4 - c;
            const double dy = y + (j + 0.5) / 4 - c;
            inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
        }
    }
    return inside / 16.0;
}

ULONG Blend(ULONG under, LONG over, double coverage)
{
    ULONG blended = 0;
    for (int shift : {0, 8, 16})
    {
        const double a = double((under >> shift) & 0xFF);
        const double b = double((ULONG(over) >> shift) & 0xFF);
        blended |= ULONG(a + (b - a) * coverage + 0.5) << shift;
    }
    return blended;
}

// The radio button's circle is drawn as a bitmap of device pixels, so that it
// is round and smooth at every display scale.
void DrawRadioButton(HWND hwnd, HPS hps, const RECTL& box, const MarkColors& colors)
{
    const int scale = std::max(platform::gpi::DisplayScale(), 1);
    const int side = int(box.xRight - box.xLeft) * scale;
    if (side <= 0)
    {
        return;
    }
    const double centre = side / 2.0;
    const double outer = centre;
    const double field = outer - scale;
    const double dot = outer * 0.42;
    const bool checked = CheckState(hwnd) != 0;
    std::vector<ULONG> pixels(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            const double ring = DiscCoverage(x, y, centre, outer);
            if (ring <= 0)
            {
                continue;
            }
            ULONG color =
                Blend(ULONG(colors.border), colors.field, DiscCoverage(x, y, centre, field));
            if (checked)
            {
                color = Blend(color, colors.mark, DiscCoverage(x, y, centre, dot));
            }
            pixels[std::size_t(y) * std::size_t(side) + std::size_t(x)] =
                (ULONG(ring * 255 + 0.5) << 24) | color;
        }
    }
    BITMAPINFOHEADER2 info{sizeof(BITMAPINFOHEADER2), ULONG(side), ULONG(side), 1, 32};
    const HBITMAP circle = GpiCreateBitmap(hps, &info, CBM_INIT, pixels.data(), nullptr);
    if (circle != 0)
    {
        WinDrawBitmap(hps, circle, nullptr, &box, 0, 0, DBM_STRETCH);
        GpiDeleteBitmap(circle);
    }
}

void PaintCheckButton(HWND hwnd, HPS hps, const RECTL& rect)
{
    look::ButtonColors colors = look::ButtonColorsOf(hwnd);
    colors.face = colors.around;
    WinFillRect(hps, &rect, colors.around);
    const LONG side = MarkSide(hps, rect);
    const LONG bottom = rect.yBottom + (rect.yTop - rect.yBottom - side) / 2;
    const RECTL box{rect.xLeft + 1, bottom, rect.xLeft + 1 + side, bottom + side};
    const MarkColors marks = MarkColorsOf(hwnd, colors);
    if (IsRadioButton(Type(hwnd)))
    {
        DrawRadioButton(hwnd, hps, box, marks);
    }
    else
    {
        DrawCheckBox(hwnd, hps, box, marks);
    }
    const RECTL label{box.xRight + kMarkGap, rect.yBottom, rect.xRight - 1, rect.yTop};
    const std::string text = Text(hwnd);
    DrawText(hps, hwnd, text, label, colors, colors.around, DT_LEFT);
    if (HasFocus(hwnd) && !text.empty())
    {
        const RECTL extent = TextExtent(hps, text, label, DT_LEFT);
        const RECTL frame{
            std::max(extent.xLeft - 2, box.xRight + 1), std::max(extent.yBottom - 1, rect.yBottom),
            std::min(extent.xRight + 2, rect.xRight), std::min(extent.yTop + 1, rect.yTop)};
        look::DrawFocusFrame(hps, frame, colors.text);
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
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    switch (Type(hwnd))
    {
    case BS_PUSHBUTTON:
        PaintPushButton(hwnd, hps, rect);
        break;
    case BS_USERBUTTON:
        PaintUserButton(hwnd, hps, rect);
        break;
    default:
        PaintCheckButton(hwnd, hps, rect);
        break;
    }
    WinEndPaint(hps);
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1);
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_BUTTON1DOWN:
        return ButtonDown(hwnd, false);
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd, true);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, mp1, mp2);
    case WM_BUTTON1UP:
        return ButtonUp(hwnd, mp1);
    case WM_CHAR:
        return Char(hwnd, mp1, mp2);
    case WM_SETFOCUS:
        return SetFocus(hwnd, mp2);
    case WM_ENABLE:
        return Enable(hwnd, mp1);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(static_cast<LONG>(DialogCode(hwnd)));
    case WM_MATCHMNEMONIC:
        return MRFROMLONG(look::MatchesMnemonic(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    case WM_SETWINDOWPARAMS:
    {
        const MRESULT result = WinDefWindowProc(hwnd, msg, mp1, mp2);
        Redraw(hwnd);
        return result;
    }
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        Redraw(hwnd);
        return nullptr;
    case BM_CLICK:
        return Click(hwnd);
    case BM_SETHILITE:
        return SetHilite(hwnd, mp1);
    case BM_QUERYHILITE:
        return MRFROMLONG(Has(hwnd, kStateHilite) ? TRUE : FALSE);
    case BM_SETDEFAULT:
        return SetDefault(hwnd, mp1);
    case BM_QUERYCHECK:
        return MRFROMLONG(static_cast<LONG>(CheckState(hwnd)));
    case BM_SETCHECK:
        return MRFROMLONG(static_cast<LONG>(SetCheckState(hwnd, SHORT1FROMMP(mp1))));
    case BM_QUERYCHECKINDEX:
        return MRFROMLONG(CheckedIndexOfGroup(hwnd));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

bool RegisterClass()
{
    return RegisterSystemClass(WC_BUTTON, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::button
