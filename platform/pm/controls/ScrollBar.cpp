// The scroll bar (WC_SCROLLBAR): an arrow button at each end, the shaft
// between them and the slider in the shaft, laid along the bar's length
// (SBS_VERT: top to bottom, SBS_HORZ: left to right), the first position of
// the range at the top or left end.
//
// The bar only tells its owner what the user asks for, with WM_VSCROLL or
// WM_HSCROLL (mp1 the bar's id, mp2 MPFROM2SHORT(position, SB_*)): the owner
// scrolls and sets the new position with SBM_SETPOS. A press on an arrow
// (SB_LINEUP, SB_LINEDOWN) or on the shaft beside the slider (SB_PAGEUP,
// SB_PAGEDOWN) repeats while the button is held; dragging the slider reports
// SB_SLIDERTRACK with each position it passes and SB_SLIDERPOSITION with the
// position where it is let go, which the bar takes at once. Every press ends
// with SB_ENDSCROLL. A bar whose range is empty (first equals last) is
// disabled: it draws no slider and takes no clicks.
#include "pm/controls/ScrollBar.h"

#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <new>

namespace pm::scrollbar
{
namespace
{

// ---- state -----------------------------------------------------------------

constexpr LONG kWordState = 0; // the State, as a pointer
constexpr ULONG kWindowData = sizeof(void*);

constexpr ULONG kFirstRepeatMs = 400; // from the press to the first repeat
constexpr ULONG kRepeatMs = 60;
constexpr LONG kMinSlider = 10; // the shortest slider, logical pixels

enum class Part
{
    None,
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Slider,
};

struct State
{
    LONG position = 0;
    LONG first = 0;
    LONG last = 0;
    LONG visible = 0; // SBM_SETTHUMBSIZE: the share of the total that is shown
    LONG total = 0;
    Part pressed = Part::None; // the part button 1 went down on; the bar holds the capture
    bool over = false;         // the pointer is over the pressed part
    LONG grab = 0;             // dragging: from the slider's start to the pointer
    LONG track = 0;            // dragging: the position the slider shows
};

State* StateOf(HWND hwnd)
{
    return static_cast<State*>(WinQueryWindowPtr(hwnd, kWordState));
}

using controls::Redraw;
using controls::Style;

bool IsVertical(HWND hwnd)
{
    return (Style(hwnd) & SBS_VERT) != 0;
}

// Disabled by its style or by an empty range.
bool IsActive(HWND hwnd, const State& state)
{
    return (Style(hwnd) & WS_DISABLED) == 0 && state.last > state.first;
}

void Notify(HWND hwnd, USHORT command, LONG position)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0)
    {
        WinSendMsg(owner, IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                   MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                   MPFROM2SHORT(USHORT(position), command));
    }
}

// ---- geometry --------------------------------------------------------------
//
// Measured along the bar from its first end (the top of a vertical bar).

struct Geometry
{
    LONG length = 0;
    LONG breadth = 0;
    LONG arrow = 0;      // the length of each arrow button
    LONG shaftStart = 0; // the shaft lies from shaftStart to shaftEnd
    LONG shaftEnd = 0;
    LONG sliderStart = 0; // the slider, when shown
    LONG sliderLength = 0;
    bool slider = false;
};

Geometry Measure(HWND hwnd, const State& state, LONG position)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    Geometry g;
    const LONG cx = rect.xRight - rect.xLeft;
    const LONG cy = rect.yTop - rect.yBottom;
    g.length = IsVertical(hwnd) ? cy : cx;
    g.breadth = IsVertical(hwnd) ? cx : cy;
    g.arrow = std::max<LONG>(std::min(g.breadth, g.length / 2), 0);
    g.shaftStart = g.arrow;
    g.shaftEnd = g.length - g.arrow;
    const LONG shaft = g.shaftEnd - g.shaftStart;
    g.slider = IsActive(hwnd, state) && shaft > 0;
    if (!g.slider)
    {
        return g;
    }
    LONG length = g.breadth;
    if (state.total > 0 && state.visible > 0)
    {
        length = LONG(static_cast<long long>(shaft) * std::min(state.visible, state.total) /
                      state.total);
    }
    g.sliderLength = std::clamp<LONG>(length, std::min(kMinSlider, shaft), shaft);
    const LONG range = state.last - state.first;
    const LONG offset = std::clamp<LONG>(position, state.first, state.last) - state.first;
    g.sliderStart = g.shaftStart + LONG(static_cast<long long>(shaft - g.sliderLength) * offset /
                                        std::max<LONG>(range, 1));
    return g;
}

// The rectangle (window coordinates) of the stretch from a to b along the bar.
RECTL Stretch(HWND hwnd, const Geometry& g, LONG a, LONG b)
{
    if (IsVertical(hwnd))
    {
        return RECTL{0, g.length - b, g.breadth, g.length - a};
    }
    return RECTL{a, 0, b, g.breadth};
}

LONG Along(HWND hwnd, MPARAM mp1)
{
    const auto x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const auto y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    if (IsVertical(hwnd))
    {
        RECTL rect{};
        WinQueryWindowRect(hwnd, &rect);
        return rect.yTop - 1 - y;
    }
    return x;
}

bool Inside(HWND hwnd, LONG x, LONG y)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    return x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
}

Part PartAt(HWND hwnd, const State& state, LONG along)
{
    const Geometry g = Measure(hwnd, state, state.position);
    if (!IsActive(hwnd, state) || along < 0 || along >= g.length)
    {
        return Part::None;
    }
    if (along < g.shaftStart)
    {
        return Part::LineUp;
    }
    if (along >= g.shaftEnd)
    {
        return Part::LineDown;
    }
    if (!g.slider)
    {
        return Part::None;
    }
    if (along < g.sliderStart)
    {
        return Part::PageUp;
    }
    return along < g.sliderStart + g.sliderLength ? Part::Slider : Part::PageDown;
}

USHORT CommandOf(Part part)
{
    switch (part)
    {
    case Part::LineUp:
        return SB_LINEUP;
    case Part::LineDown:
        return SB_LINEDOWN;
    case Part::PageUp:
        return SB_PAGEUP;
    case Part::PageDown:
        return SB_PAGEDOWN;
    default:
        return 0;
    }
}

// ---- the mouse -------------------------------------------------------------

// Ends a press without telling the owner.
void EndPress(HWND hwnd, State& state)
{
    if (state.pressed == Part::None)
    {
        return;
    }
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL);
    state.pressed = Part::None;
    state.over = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    Redraw(hwnd);
}

MRESULT ButtonDown(HWND hwnd, State& state, MPARAM mp1)
{
    const Part part = PartAt(hwnd, state, Along(hwnd, mp1));
    if (part == Part::None || state.pressed != Part::None)
    {
        return MRFROMLONG(TRUE);
    }
    state.pressed = part;
    state.over = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    Redraw(hwnd);
    if (part == Part::Slider)
    {
        state.grab = Along(hwnd, mp1) - Measure(hwnd, state, state.position).sliderStart;
        state.track = state.position;
        return MRFROMLONG(TRUE);
    }
    WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL, kFirstRepeatMs);
    Notify(hwnd, CommandOf(part), state.position);
    return MRFROMLONG(TRUE);
}

// The position that puts the slider's start at the point along the bar.
LONG PositionFor(HWND hwnd, const State& state, LONG sliderStart)
{
    const Geometry g = Measure(hwnd, state, state.position);
    const LONG room = g.shaftEnd - g.shaftStart - g.sliderLength;
    if (room <= 0)
    {
        return state.position;
    }
    const LONG range = state.last - state.first;
    const LONG offset = std::clamp<LONG>(sliderStart - g.shaftStart, 0, room);
    return state.first + LONG((static_cast<long long>(offset) * range + room / 2) / room);
}

MRESULT MouseMove(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    if (state.pressed == Part::None)
    {
        return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    }
    if (WinQueryCapture(HWND_DESKTOP) != hwnd)
    {
        EndPress(hwnd, state); // someone else took the mouse
        return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    }
    const LONG along = Along(hwnd, mp1);
    if (state.pressed == Part::Slider)
    {
        const LONG position = PositionFor(hwnd, state, along - state.grab);
        if (position != state.track)
        {
            state.track = position;
            Redraw(hwnd);
            Notify(hwnd, SB_SLIDERTRACK, position);
        }
        return MRFROMLONG(TRUE);
    }
    const bool over = Inside(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                             static_cast<SHORT>(SHORT2FROMMP(mp1))) &&
                      PartAt(hwnd, state, along) == state.pressed;
    if (over != state.over)
    {
        state.over = over;
        Redraw(hwnd);
    }
    return MRFROMLONG(TRUE);
}

MRESULT ButtonUp(HWND hwnd, State& state)
{
    const Part pressed = state.pressed;
    if (pressed == Part::None)
    {
        return MRFROMLONG(TRUE);
    }
    const LONG track = state.track;
    EndPress(hwnd, state);
    if (pressed == Part::Slider)
    {
        state.position = track;
        Redraw(hwnd);
        Notify(hwnd, SB_SLIDERPOSITION, track);
    }
    State* const live = StateOf(hwnd);
    if (live != nullptr)
    {
        Notify(hwnd, SB_ENDSCROLL, live->position);
    }
    return MRFROMLONG(TRUE);
}

// The press repeats while the pointer stays on the pressed part; a page
// press stops once the slider has reached the pointer.
MRESULT Timer(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    if (SHORT1FROMMP(mp1) != TID_SCROLL)
    {
        return WinDefWindowProc(hwnd, WM_TIMER, mp1, mp2);
    }
    if (state.pressed == Part::None || state.pressed == Part::Slider)
    {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL);
        return nullptr;
    }
    WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL, kRepeatMs);
    POINTL pointer{};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &pointer, 1);
    const MPARAM at = MPFROM2SHORT(USHORT(SHORT(pointer.x)), USHORT(SHORT(pointer.y)));
    const bool over =
        Inside(hwnd, pointer.x, pointer.y) && PartAt(hwnd, state, Along(hwnd, at)) == state.pressed;
    if (over != state.over)
    {
        state.over = over;
        Redraw(hwnd);
    }
    if (over)
    {
        Notify(hwnd, CommandOf(state.pressed), state.position);
    }
    return nullptr;
}

// ---- the keyboard ----------------------------------------------------------

USHORT CommandOfKey(HWND hwnd, USHORT vk)
{
    const bool vertical = IsVertical(hwnd);
    switch (vk)
    {
    case VK_UP:
        return vertical ? SB_LINEUP : 0;
    case VK_DOWN:
        return vertical ? SB_LINEDOWN : 0;
    case VK_LEFT:
        return vertical ? 0 : SB_LINELEFT;
    case VK_RIGHT:
        return vertical ? 0 : SB_LINERIGHT;
    case VK_PAGEUP:
        return SB_PAGEUP;
    case VK_PAGEDOWN:
        return SB_PAGEDOWN;
    default:
        return 0;
    }
}

MRESULT Char(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT command = (fs & KC_VIRTUALKEY) != 0 && (fs & (KC_CTRL | KC_ALT)) == 0
                               ? CommandOfKey(hwnd, SHORT2FROMMP(mp2))
                               : 0;
    if (command == 0 || !IsActive(hwnd, state))
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    Notify(hwnd, (fs & KC_KEYUP) != 0 ? SB_ENDSCROLL : command, state.position);
    return MRFROMLONG(TRUE);
}

// ---- the scroll-bar messages -----------------------------------------------

LONG Signed(USHORT value)
{
    return static_cast<SHORT>(value);
}

MRESULT SetScrollBar(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG a = Signed(SHORT1FROMMP(mp2));
    const LONG b = Signed(SHORT2FROMMP(mp2));
    state.first = std::min(a, b);
    state.last = std::max(a, b);
    state.position = std::clamp(Signed(SHORT1FROMMP(mp1)), state.first, state.last);
    state.track = std::clamp(state.track, state.first, state.last);
    if (!IsActive(hwnd, state))
    {
        EndPress(hwnd, state);
    }
    Redraw(hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT SetPos(HWND hwnd, State& state, MPARAM mp1)
{
    const LONG position = std::clamp(Signed(SHORT1FROMMP(mp1)), state.first, state.last);
    if (position != state.position)
    {
        state.position = position;
        Redraw(hwnd);
    }
    return MRFROMLONG(TRUE);
}

MRESULT SetThumbSize(HWND hwnd, State& state, MPARAM mp1)
{
    state.visible = std::max<LONG>(Signed(SHORT1FROMMP(mp1)), 0);
    state.total = std::max<LONG>(Signed(SHORT2FROMMP(mp1)), 0);
    Redraw(hwnd);
    return MRFROMLONG(TRUE);
}

// ---- drawing ---------------------------------------------------------------

// The solid triangle of an arrow button, pointing away from the shaft.
void PaintArrow(HWND hwnd, HPS hps, const State& state, const RECTL& box, Part part,
                const look::ButtonColors& colors)
{
    if (box.xRight - box.xLeft < 3 || box.yTop - box.yBottom < 3)
    {
        return;
    }
    const bool active = IsActive(hwnd, state);
    const look::FaceState face{state.pressed == part && state.over, false, !active};
    const RECTL content = look::DrawButtonFace(hps, box, colors, face);
    const bool vertical = IsVertical(hwnd);
    // Across: the triangle's base; along: its height.
    const LONG across = vertical ? content.xRight - content.xLeft : content.yTop - content.yBottom;
    const LONG room = vertical ? content.yTop - content.yBottom : content.xRight - content.xLeft;
    const LONG half = std::max<LONG>(1, std::min(across / 4, room / 3));
    const LONG rise = half + 1;
    const LONG centreX = (content.xLeft + content.xRight) / 2;
    const LONG centreY = (content.yBottom + content.yTop) / 2;
    const bool towardsFirst = part == Part::LineUp;
    POINTL points[3];
    if (vertical)
    {
        const LONG base = content.yBottom + (content.yTop - content.yBottom - rise) / 2;
        const LONG baseY = towardsFirst ? base : base + rise;
        const LONG tipY = towardsFirst ? base + rise : base;
        points[0] = {centreX - half, baseY};
        points[1] = {centreX + half, baseY};
        points[2] = {centreX, tipY};
    }
    else
    {
        const LONG base = content.xLeft + (content.xRight - content.xLeft - rise) / 2;
        const LONG baseX = towardsFirst ? base + rise : base;
        const LONG tipX = towardsFirst ? base : base + rise;
        points[0] = {baseX, centreY - half};
        points[1] = {baseX, centreY + half};
        points[2] = {tipX, centreY};
    }
    GpiSetColor(hps, active ? colors.text : colors.disabledText);
    GpiBeginPath(hps, 1);
    GpiMove(hps, &points[2]);
    GpiPolyLine(hps, 3, points);
    GpiCloseFigure(hps);
    GpiEndPath(hps);
    GpiFillPath(hps, 1, FPATH_ALTERNATE);
}

void Paint(HWND hwnd, const State& state)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    look::ButtonColors colors = look::ButtonColorsOf(hwnd);
    const LONG shaft =
        look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_SCROLLBAR, false);
    colors.around = shaft;
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    WinFillRect(hps, &rect, shaft);
    const LONG shown = state.pressed == Part::Slider ? state.track : state.position;
    const Geometry g = Measure(hwnd, state, shown);
    PaintArrow(hwnd, hps, state, Stretch(hwnd, g, 0, g.arrow), Part::LineUp, colors);
    PaintArrow(hwnd, hps, state, Stretch(hwnd, g, g.shaftEnd, g.length), Part::LineDown, colors);
    if (g.slider)
    {
        // The page areas darken while they are pressed.
        if ((state.pressed == Part::PageUp || state.pressed == Part::PageDown) && state.over)
        {
            const RECTL page = state.pressed == Part::PageUp
                                   ? Stretch(hwnd, g, g.shaftStart, g.sliderStart)
                                   : Stretch(hwnd, g, g.sliderStart + g.sliderLength, g.shaftEnd);
            WinFillRect(hps, &page, look::Mix(shaft, colors.border, 35));
        }
        const look::FaceState face{state.pressed == Part::Slider, false, false};
        look::DrawButtonFace(hps, Stretch(hwnd, g, g.sliderStart, g.sliderStart + g.sliderLength),
                             colors, face);
    }
    WinEndPaint(hps);
}

// ---- life ------------------------------------------------------------------

MRESULT Create(HWND hwnd)
{
    auto* state = new (std::nothrow) State;
    if (state == nullptr || !WinSetWindowPtr(hwnd, kWordState, state))
    {
        delete state;
        return MRFROMLONG(TRUE); // refuses to be created
    }
    return MRFROMLONG(FALSE);
}

void Destroy(HWND hwnd)
{
    State* state = StateOf(hwnd);
    if (state != nullptr)
    {
        EndPress(hwnd, *state);
        WinSetWindowPtr(hwnd, kWordState, nullptr);
        delete state;
    }
}

MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE)
    {
        return Create(hwnd);
    }
    State* const found = StateOf(hwnd);
    if (found == nullptr)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    State& state = *found;
    switch (msg)
    {
    case WM_DESTROY:
        Destroy(hwnd);
        return nullptr;
    case WM_PAINT:
        Paint(hwnd, state);
        return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd, state, mp1);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, state, mp1, mp2);
    case WM_BUTTON1UP:
        return ButtonUp(hwnd, state);
    case WM_TIMER:
        return Timer(hwnd, state, mp1, mp2);
    case WM_CHAR:
        return Char(hwnd, state, mp1, mp2);
    case WM_ENABLE:
        if (SHORT1FROMMP(mp1) == FALSE)
        {
            EndPress(hwnd, state);
        }
        Redraw(hwnd);
        return nullptr;
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        Redraw(hwnd);
        return nullptr;
    case WM_QUERYDLGCODE:
        return MRFROMLONG(LONG(DLGC_SCROLLBAR));
    case SBM_SETSCROLLBAR:
        return SetScrollBar(hwnd, state, mp1, mp2);
    case SBM_SETPOS:
        return SetPos(hwnd, state, mp1);
    case SBM_QUERYPOS:
        return MRFROMSHORT(USHORT(state.position));
    case SBM_QUERYRANGE:
        return MRFROM2SHORT(USHORT(state.first), USHORT(state.last));
    case SBM_SETTHUMBSIZE:
        return SetThumbSize(hwnd, state, mp1);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    try
    {
        return Dispatch(hwnd, msg, mp1, mp2);
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace

bool RegisterClass()
{
    return RegisterSystemClass(WC_SCROLLBAR, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::scrollbar
