// The button class (WC_BUTTON). One procedure serves every button type: the
// type in the style's low bits (BS_TYPEMASK) picks what a click does, what
// the dialog manager is told and how the button is drawn, while pressing
// (mouse and space bar), focus, mnemonics and the pressed look are shared.
//
// A push button tells its owner of a click with a posted WM_COMMAND (mp1 its
// id, mp2 CMDSRC_PUSHBUTTON and whether the mouse gave it), or WM_HELP with
// BS_HELP, or WM_SYSCOMMAND with BS_SYSCOMMAND. The other types draw their
// text and ignore clicks until they have handlers of their own.
#include "pm/controls/Button.h"

#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <glib.h>
#include <optional>
#include <string>

namespace pm::button
{
namespace
{

// ---- state -----------------------------------------------------------------

// The class's window words.
constexpr LONG kWordState = 0; // kState* flags
constexpr ULONG kWindowData = 4;

constexpr ULONG kStateHilite = 0x0001;    // drawn pressed
constexpr ULONG kStateTracking = 0x0002;  // button 1 went down on it; it holds the capture
constexpr ULONG kStateSpaceDown = 0x0004; // the space bar went down while it had the focus

ULONG Style(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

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

void Redraw(HWND hwnd)
{
    WinInvalidateRect(hwnd, nullptr, FALSE);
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

std::string Text(HWND hwnd)
{
    std::string text(std::size_t(WinQueryWindowTextLength(hwnd)) + 1, '\0');
    text.resize(std::size_t(WinQueryWindowText(hwnd, LONG(text.size()), text.data())));
    return text;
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
    WinPostMsg(owner, msg, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, pointer ? TRUE : FALSE));
}

// The button was pressed and released over itself (pointer) or by the
// keyboard or BM_CLICK.
void Clicked(HWND hwnd, bool pointer)
{
    if (IsDisabled(hwnd))
    {
        return;
    }
    switch (Type(hwnd))
    {
    case BS_PUSHBUTTON:
        NotifyOwnerOfPush(hwnd, pointer);
        break;
    default:
        break;
    }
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
    ChangeState(hwnd, 0, kStateTracking | (Has(hwnd, kStateSpaceDown) ? 0 : kStateHilite));
}

MRESULT ButtonDown(HWND hwnd)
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
    ChangeState(hwnd, kStateTracking | kStateHilite, 0);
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
    EndTracking(hwnd);
    if (inside && !Has(hwnd, kStateSpaceDown))
    {
        Clicked(hwnd, true);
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

// The character after the first single "~" of the text.
std::optional<gunichar> Mnemonic(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '~')
        {
            continue;
        }
        if (text[i + 1] == '~')
        {
            ++i;
            continue;
        }
        const gunichar character =
            g_utf8_get_char_validated(text.data() + i + 1, gssize(text.size() - i - 1));
        if (character == gunichar(-1) || character == gunichar(-2))
        {
            return std::nullopt;
        }
        return character;
    }
    return std::nullopt;
}

BOOL MatchesMnemonic(HWND hwnd, USHORT character)
{
    const std::optional<gunichar> mnemonic = Mnemonic(Text(hwnd));
    return mnemonic && character != 0 &&
                   g_unichar_tolower(*mnemonic) == g_unichar_tolower(gunichar(character))
               ? TRUE
               : FALSE;
}

// ---- the button messages ---------------------------------------------------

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
    if (Type(hwnd) != BS_PUSHBUTTON)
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
    switch (Type(hwnd))
    {
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | ((Style(hwnd) & BS_DEFAULT) != 0 ? DLGC_DEFAULT : DLGC_PUSHBUTTON);
    default:
        return DLGC_BUTTON;
    }
}

// ---- drawing ---------------------------------------------------------------

RECTL Inset(const RECTL& rect, LONG by)
{
    return RECTL{rect.xLeft + by, rect.yBottom + by, rect.xRight - by, rect.yTop - by};
}

void DrawLabel(HPS hps, HWND hwnd, RECTL box, const look::ButtonColors& colors, ULONG align)
{
    const std::string text = Text(hwnd);
    const LONG color = IsDisabled(hwnd) ? colors.disabledText : colors.text;
    WinDrawText(hps, LONG(text.size()), text.c_str(), &box, color, colors.face,
                align | DT_VCENTER | DT_MNEMONIC);
}

bool HasFocus(HWND hwnd)
{
    return WinQueryFocus(HWND_DESKTOP) == hwnd;
}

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
    DrawLabel(hps, hwnd, content, colors, DT_CENTER);
    if (HasFocus(hwnd))
    {
        look::DrawFocusFrame(hps, Inset(rect, FocusInset(hps, rect)), colors.text);
    }
}

void PaintTextOnly(HWND hwnd, HPS hps, const RECTL& rect)
{
    look::ButtonColors colors = look::ButtonColorsOf(hwnd);
    colors.face = colors.around;
    WinFillRect(hps, &rect, colors.around);
    DrawLabel(hps, hwnd, rect, colors, DT_LEFT);
    if (HasFocus(hwnd))
    {
        look::DrawFocusFrame(hps, rect, colors.text);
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
    default:
        PaintTextOnly(hwnd, hps, rect);
        break;
    }
    WinEndPaint(hps);
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        WinSetWindowULong(hwnd, kWordState, 0);
        return MRFROMLONG(FALSE);
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd);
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
        return MRFROMLONG(MatchesMnemonic(hwnd, SHORT1FROMMP(mp1)));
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
    case BM_QUERYCHECKINDEX:
    case BM_SETCHECK:
        return nullptr;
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
