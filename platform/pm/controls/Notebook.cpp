// The notebook (WC_NOTEBOOK): a stack of pages, each with an optional page
// window, tab text or bitmap, status-line text and a value of the
// application's, of which the top page is shown.
//
// The book is drawn as a sheet with back pages on the sides the BKS_BACKPAGES*
// style names, the major tabs on the side BKS_MAJORTAB* names and the binding
// (spiral or solid) on the side opposite the tabs. The sheet ends in a row
// with the top page's status line and the two page buttons; the rest of the
// sheet is the page area, where the top page's window stands. Only that
// window is visible; the notebook becomes the parent of every page window it
// is given, but never destroys one.
//
// The user turns pages by clicking a tab or a page button, with a tab's
// mnemonic (Alt+letter anywhere in the notebook, the plain letter while the
// tab row has the focus), with Ctrl+PgUp/PgDn anywhere in the notebook, and
// with the arrow keys, Home and End while the tab row has the focus. Keys
// reach the notebook from its pages also when a page window has no owner:
// the notebook watches the keys its page windows leave unhandled. When the
// keyboard turns the page from inside a page, the focus moves to the first
// tab item of the new top page.
//
// The owner hears BKN_PAGESELECTED (WM_CONTROL) after every change of the
// top page, with the new page already shown, and BKN_PAGEDELETED for every
// page deleted.
#include "pm/controls/Notebook.h"

#include "gpi/Surface.h"
#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glib.h>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pm::notebook
{
namespace
{

// ---- state -----------------------------------------------------------------

constexpr LONG kWordState = 0; // State*
// Bytes of window words asked for in RegisterClass. They hold the State pointer at offset
// kWordState, so they must stay at least as large as a pointer.
constexpr ULONG kWindowData = 8;

// Sizes a new notebook starts with; BKM_SETDIMENSIONS replaces them for one notebook at a time.
constexpr SIZEL kDefaultMajorTab{96, 24};
constexpr SIZEL kDefaultMinorTab{64, 20};
constexpr SIZEL kDefaultPageButton{21, 21};

constexpr LONG kMargin = 2;       // between the window's edge and the book
constexpr LONG kBackLayers = 3;   // back pages drawn on each back-page side
constexpr LONG kBackStep = 2;     // how far each back page stands out
constexpr LONG kTabIndent = 8;    // before the first tab along the sheet's edge
constexpr LONG kSpiralOut = 7;    // the spiral's loops beyond the sheet's edge
constexpr LONG kSpiralIn = 12;    // the spiral's holes inside the sheet
constexpr LONG kSpiralPitch = 14; // between loops
constexpr LONG kSolidBind = 6;    // a solid binding's band inside the sheet
constexpr LONG kButtonGap = 2;    // between the page buttons
constexpr LONG kTabOverlap = 1;   // neighbouring tabs share their border

// One page of the book. Its place in State::pages is its place in the book, and a major page's
// section is simply the run of pages after it up to the next major one; no link between them is
// stored. The window, the data and the bitmap belong to the application: the notebook stores the
// handles and frees none of them.
struct Page
{
    // Given out by InsertPage; 0 stands for "no page" throughout, so no page carries it.
    ULONG id = 0;
    USHORT style = 0; // BKA_MAJOR, BKA_MINOR, BKA_STATUSTEXTON, BKA_AUTOPAGESIZE
    // May name a window that has been destroyed in the meantime, so it is checked with WinIsWindow
    // before it is moved, shown or given the focus.
    HWND window = 0;
    MPARAM data = nullptr; // the application's
    std::string tab;
    std::string status;
    HBITMAP bitmap = 0;
};

enum class Pressed
{
    None,
    Previous,
    Next
};

// Everything one notebook remembers, made in Create and deleted in Destroy. The layout is not kept
// here: it is worked out afresh from these sizes, the style and the window's rectangle, so a
// change here needs PlacePages and a redraw to become visible.
struct State
{
    // In book order. Inserting or erasing moves the elements, so a Page pointer from Find must not
    // be kept across either; keep the id instead.
    std::vector<Page> pages;
    // The id of the page shown, or 0 while the book has none.
    ULONG top = 0;
    ULONG nextId = 1;
    SIZEL majorTab = kDefaultMajorTab;
    SIZEL minorTab = kDefaultMinorTab;
    SIZEL pageButton = kDefaultPageButton;
    // Decides the height of the status row together with the page buttons; the value here stays
    // when the font cannot be measured.
    LONG lineHeight = 16; // of the notebook's font
    // The page button held down with the mouse. It stays set while the pointer is dragged off the
    // button; pressedInside then turns false and the button is drawn up again.
    Pressed pressed = Pressed::None;
    bool pressedInside = false;
};

// Null before Create has stored the state and again once Destroy has cleared it; Procedure and
// Paint both allow for that.
State* StateOf(HWND hwnd)
{
    return static_cast<State*>(WinQueryWindowPtr(hwnd, kWordState));
}

using controls::Redraw;
using controls::Style;

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

USHORT Id(HWND hwnd)
{
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

// The pointer leads into State::pages and holds until the list changes. Null for 0 and for an
// unknown id, which is how the page messages notice a bad id.
Page* Find(State& state, ULONG id)
{
    if (id == 0)
    {
        return nullptr;
    }
    auto at = std::find_if(state.pages.begin(), state.pages.end(),
                           [id](const Page& page) { return page.id == id; });
    return at != state.pages.end() ? &*at : nullptr;
}

// The position in book order, or -1 when no page has the id. The result is signed so that callers
// can step below 0 and test for it.
std::ptrdiff_t IndexOf(const State& state, ULONG id)
{
    auto at = std::find_if(state.pages.begin(), state.pages.end(),
                           [id](const Page& page) { return page.id == id; });
    return at != state.pages.end() ? at - state.pages.begin() : -1;
}

bool IsMajor(const Page& page)
{
    return (page.style & BKA_MAJOR) != 0;
}

// Not the opposite of IsMajor: a page inserted with neither flag is neither, gets no tab and is
// counted only when every page is asked for.
bool IsMinor(const Page& page)
{
    return (page.style & BKA_MINOR) != 0;
}

// The answer of the queries for a bad page or a bad option. It differs from 0, which means "none"
// or "empty" there.
MRESULT Error()
{
    return MRFROMLONG(BOOKERR_INVALID_PARAMETERS);
}

// ---- page windows ----------------------------------------------------------

// The page windows the notebook watches for keys: their replaced procedure
// and their notebook (0 once the window is no page any more).
struct Watched
{
    PFNWP base = nullptr;
    HWND notebook = 0;
};

// Guards WatchedWindows, which every notebook in the process shares. It is a plain mutex, so it
// must not be held while a window procedure runs: that procedure could come back into
// PageWindowProc and lock it again.
std::mutex& WatchLock()
{
    static std::mutex lock;
    return lock;
}

// Keyed by the page window, so a window has one entry and reports to one notebook at a time.
std::unordered_map<HWND, Watched>& WatchedWindows()
{
    static std::unordered_map<HWND, Watched> windows;
    return windows;
}

// Answers a copy, so the caller can go on using the procedure and the notebook after the lock is
// released.
std::optional<Watched> WatchedOf(HWND hwnd)
{
    std::lock_guard lock(WatchLock());
    auto at = WatchedWindows().find(hwnd);
    if (at == WatchedWindows().end())
    {
        return std::nullopt;
    }
    return at->second;
}

// Whether the notebook is among the window's owners, which pass it the keys
// the window leaves anyway.
bool OwnedBy(HWND hwnd, HWND notebook)
{
    constexpr int kDepth = 32; // owner chains are short; this only guards a loop
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    for (int i = 0; owner != 0 && i < kDepth; ++i, owner = WinQueryWindow(owner, QW_OWNER))
    {
        if (owner == notebook)
        {
            return true;
        }
    }
    return false;
}

// A key that the page and its items left goes to the notebook.
MRESULT PageWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Copied before the base procedure runs, because that call may lead to Unwatch or to the
    // window's end and so change or remove the entry.
    const std::optional<Watched> watched = WatchedOf(hwnd);
    const PFNWP base = watched && watched->base != nullptr ? watched->base : WinDefWindowProc;
    MRESULT result = base(hwnd, msg, mp1, mp2);
    // Passes on a key press that the base procedure answered with FALSE. Releases are left out. A
    // window owned by the notebook, directly or through other owners, is left out too: its
    // unhandled keys travel up the owners by themselves, and the notebook would be asked about the
    // same key twice.
    if (msg == WM_CHAR && watched && watched->notebook != 0 && LONGFROMMR(result) == FALSE &&
        (SHORT1FROMMP(mp1) & KC_KEYUP) == 0 && !OwnedBy(hwnd, watched->notebook))
    {
        // The notebook's answer replaces the FALSE, so whoever sent the key learns whether the
        // notebook used it.
        result = WinSendMsg(watched->notebook, WM_CHAR, mp1, mp2);
    }
    else if (msg == WM_DESTROY)
    {
        // The entry goes after the base procedure has seen WM_DESTROY, so messages sent to the
        // window while it cleans up still find their way to that procedure.
        std::lock_guard lock(WatchLock());
        WatchedWindows().erase(hwnd);
    }
    return result;
}

// May be called again for a window already watched, for example when it is given to another page.
void Watch(HWND notebook, HWND window)
{
    {
        std::lock_guard lock(WatchLock());
        auto at = WatchedWindows().find(window);
        if (at != WatchedWindows().end())
        {
            // Only the notebook changes here. Subclassing a second time would store PageWindowProc
            // as its own base, and the next message would call itself without end.
            at->second.notebook = notebook;
            return;
        }
    }
    // Done outside the lock. When it fails the window stays unwatched but is a page window all the
    // same; it just does not hand its unused keys on.
    const PFNWP base = WinSubclassWindow(window, PageWindowProc);
    if (base == nullptr)
    {
        return;
    }
    std::lock_guard lock(WatchLock());
    WatchedWindows()[window] = Watched{base, notebook};
}

// The window goes back to its own procedure when nobody has subclassed it
// since; else it keeps passing everything on, unwatched.
void Unwatch(HWND window)
{
    std::optional<Watched> watched = WatchedOf(window);
    if (!watched)
    {
        return;
    }
    const auto current = reinterpret_cast<PFNWP>(WinQueryWindowPtr(window, QWP_PFNWP));
    std::lock_guard lock(WatchLock());
    // Our procedure can be taken out only while it is the outermost one. Otherwise a later
    // subclass has PageWindowProc as its base and keeps calling it, so the entry has to stay for
    // the sake of its base procedure, and only the notebook is cleared, which stops the keys.
    if (current == PageWindowProc)
    {
        WinSubclassWindow(window, watched->base);
        WatchedWindows().erase(window);
    }
    else if (auto at = WatchedWindows().find(window); at != WatchedWindows().end())
    {
        at->second.notebook = 0;
    }
}

// Several pages may share one window. The callers ask this before hiding or unwatching a window,
// so that one page giving it up does not take it from another. An exceptId of 0 leaves no page
// out.
bool IsPageWindowOf(const State& state, HWND window, ULONG exceptId)
{
    return std::any_of(state.pages.begin(), state.pages.end(),
                       [&](const Page& page)
                       { return page.window == window && page.id != exceptId; });
}

// ---- geometry --------------------------------------------------------------

enum class Side
{
    Bottom,
    Top,
    Left,
    Right
};

bool IsHorizontal(Side side)
{
    return side == Side::Bottom || side == Side::Top;
}

// The first flag found decides, in the order bottom, top, left; with none of them the tabs are on
// the right. The binding follows from this, since it takes the opposite side.
Side TabSide(ULONG style)
{
    if ((style & BKS_MAJORTABBOTTOM) != 0)
    {
        return Side::Bottom;
    }
    if ((style & BKS_MAJORTABTOP) != 0)
    {
        return Side::Top;
    }
    if ((style & BKS_MAJORTABLEFT) != 0)
    {
        return Side::Left;
    }
    return Side::Right;
}

Side Opposite(Side side)
{
    switch (side)
    {
    case Side::Bottom:
        return Side::Top;
    case Side::Top:
        return Side::Bottom;
    case Side::Left:
        return Side::Right;
    case Side::Right:
        break;
    }
    return Side::Left;
}

// How the back pages stand out: -1, 0 or 1 along x and y.
struct BackPages
{
    LONG dx = 0;
    LONG dy = 0;
    bool Any() const { return dx != 0 || dy != 0; }
};

// Coordinates grow to the right and upwards, so BKS_BACKPAGESBR gives {1, -1}: to the right and
// down. Without a back-page flag both are 0, and neither room is reserved nor back pages drawn.
BackPages BackPagesOf(ULONG style)
{
    if ((style & BKS_BACKPAGESBR) != 0)
    {
        return {1, -1};
    }
    if ((style & BKS_BACKPAGESBL) != 0)
    {
        return {-1, -1};
    }
    if ((style & BKS_BACKPAGESTR) != 0)
    {
        return {1, 1};
    }
    if ((style & BKS_BACKPAGESTL) != 0)
    {
        return {-1, 1};
    }
    return {};
}

// Carries the page's id rather than a pointer, so it does not depend on the page list staying
// where it is. Rectangles are half open: the right and top edges lie outside.
struct Tab
{
    ULONG id = 0;
    RECTL rect{};
};

// One layout of the notebook, shared by drawing, mouse handling and the placing of page windows,
// so that what is clicked matches what is drawn. The tabs list is empty unless it was asked for.
struct Geometry
{
    Side tabSide = Side::Right;
    Side bindSide = Side::Left;
    BackPages back;
    RECTL sheet{};
    RECTL content{};   // the sheet within its border and binding
    RECTL statusRow{}; // the status line and the page buttons
    RECTL statusText{};
    RECTL previous{};
    RECTL next{};
    RECTL pageArea{};
    std::vector<Tab> tabs;
};

// Gives a reference, so that callers can move or replace an edge without a switch of their own.
LONG& Edge(RECTL& rect, Side side)
{
    switch (side)
    {
    case Side::Bottom:
        return rect.yBottom;
    case Side::Top:
        return rect.yTop;
    case Side::Left:
        return rect.xLeft;
    case Side::Right:
        break;
    }
    return rect.xRight;
}

// Moves the edge of rect on side inwards by depth.
void Shrink(RECTL& rect, Side side, LONG depth)
{
    // Inwards means a smaller coordinate for the top and right edges and a larger one for the
    // bottom and left edges.
    const bool upper = side == Side::Top || side == Side::Right;
    Edge(rect, side) += upper ? -depth : depth;
}

bool BackPagesOn(const BackPages& back, Side side)
{
    switch (side)
    {
    case Side::Bottom:
        return back.dy < 0;
    case Side::Top:
        return back.dy > 0;
    case Side::Left:
        return back.dx < 0;
    case Side::Right:
        break;
    }
    return back.dx > 0;
}

// Places one tab for each major page, in book order, outside the sheet along the tab side: from
// the left for tabs at the bottom or top, from the top down for tabs at the sides.
std::vector<Tab> LayTabs(const State& state, const Geometry& g)
{
    std::vector<ULONG> ids;
    for (const Page& page : state.pages)
    {
        if (IsMajor(page))
        {
            ids.push_back(page.id);
        }
    }
    std::vector<Tab> tabs;
    if (ids.empty())
    {
        return tabs;
    }
    const auto count = LONG(ids.size());
    const RECTL& s = g.sheet;
    if (IsHorizontal(g.tabSide))
    {
        // Never less than one pixel for each tab, so the division below cannot give 0 even when
        // the sheet is narrower than its indents.
        const LONG room = std::max<LONG>(s.xRight - s.xLeft - 2 * kTabIndent, count);
        // The tabs have the size asked for while they fit and are narrowed evenly when they do
        // not. With a sheet 300 wide and four major pages the room is 300 - 16 = 284, so a 96 wide
        // tab becomes 284 / 4 = 71.
        const LONG width = std::min(state.majorTab.cx, room / count);
        const LONG bottom = g.tabSide == Side::Bottom ? s.yBottom - state.majorTab.cy : s.yTop;
        for (LONG i = 0; i < count; ++i)
        {
            const LONG left = s.xLeft + kTabIndent + i * width;
            // One pixel wider than the step, so neighbours share a border line. With a width of 71
            // and the sheet at 0, the first tab covers 8 to 80 and the second starts at 79.
            tabs.push_back({ids[std::size_t(i)], RECTL{left, bottom, left + width + kTabOverlap,
                                                       bottom + state.majorTab.cy}});
        }
    }
    else
    {
        const LONG room = std::max<LONG>(s.yTop - s.yBottom - 2 * kTabIndent, count);
        const LONG height = std::min(state.majorTab.cy, room / count);
        const LONG left = g.tabSide == Side::Left ? s.xLeft - state.majorTab.cx : s.xRight;
        for (LONG i = 0; i < count; ++i)
        {
            // Counted down from the top because y grows upwards. With a sheet top of 200 and a
            // height of 24 the first tab covers 167 to 192 and the second 143 to 168, sharing row
            // 167.
            const LONG top = s.yTop - kTabIndent - i * height;
            tabs.push_back({ids[std::size_t(i)], RECTL{left, top - height - kTabOverlap,
                                                       left + state.majorTab.cx, top}});
        }
    }
    return tabs;
}

// The geometry of a notebook of the given style occupying the rectangle
// window; the tabs are laid out only when asked for.
Geometry GeometryFor(ULONG style, const State& state, const RECTL& window, bool withTabs)
{
    Geometry g;
    g.tabSide = TabSide(style);
    g.bindSide = Opposite(g.tabSide);
    g.back = BackPagesOf(style);
    const bool spiral = (style & BKS_SPIRALBIND) != 0;
    g.sheet = RECTL{window.xLeft + kMargin, window.yBottom + kMargin, window.xRight - kMargin,
                    window.yTop - kMargin};
    // The farthest back page stands out by 3 * 2 = 6 pixels; DrawBackPages relies on this room
    // being left.
    const LONG backDepth = kBackLayers * kBackStep;
    // Each side gives way by the largest of its needs, not their sum, as tabs, back pages and
    // spiral may lie over each other. For a 400 by 300 window with default sizes, tabs on the
    // right, back pages at the bottom right and a spiral, the sheet goes from {2, 2, 398, 298} to
    // {9, 8, 302, 298}: 7 on the left for the spiral, 6 at the bottom for back pages, 96 on the
    // right for tabs.
    for (Side side : {Side::Bottom, Side::Top, Side::Left, Side::Right})
    {
        LONG depth = 0;
        if (side == g.tabSide)
        {
            depth = IsHorizontal(side) ? state.majorTab.cy : state.majorTab.cx;
        }
        if (BackPagesOn(g.back, side))
        {
            depth = std::max(depth, backDepth);
        }
        if (side == g.bindSide && spiral)
        {
            depth = std::max(depth, kSpiralOut);
        }
        Shrink(g.sheet, side, depth);
    }
    // One pixel inside the sheet's border, then behind the binding. The sheet {9, 8, 302, 298} of
    // the example gives {10, 9, 301, 297}, and 12 more on the left for the spiral's holes gives
    // {22, 9, 301, 297}.
    g.content = RECTL{g.sheet.xLeft + 1, g.sheet.yBottom + 1, g.sheet.xRight - 1, g.sheet.yTop - 1};
    Shrink(g.content, g.bindSide, spiral ? kSpiralIn : kSolidBind);

    // High enough for the text and for the buttons, with 3 pixels above and below the larger. The
    // defaults give max(22, 27) = 27.
    const LONG rowHeight = std::max(state.lineHeight + 6, state.pageButton.cy + 6);
    const RECTL& c = g.content;
    // Kept below the top of the content, so that in a very low notebook the row shrinks instead of
    // leaving the sheet.
    g.statusRow = RECTL{c.xLeft, c.yBottom, c.xRight, std::min(c.yBottom + rowHeight, c.yTop)};
    const LONG buttonBottom =
        g.statusRow.yBottom + (g.statusRow.yTop - g.statusRow.yBottom - state.pageButton.cy) / 2;
    const LONG buttonTop = buttonBottom + state.pageButton.cy;
    const LONG nextRight = c.xRight - 3;
    // The buttons are laid from the right end: in the example next is {277, 12, 298, 33} and
    // previous {254, 12, 275, 33}, and the status text gets what is left, from 28 to 248.
    g.next = RECTL{nextRight - state.pageButton.cx, buttonBottom, nextRight, buttonTop};
    g.previous = RECTL{g.next.xLeft - kButtonGap - state.pageButton.cx, buttonBottom,
                       g.next.xLeft - kButtonGap, buttonTop};
    g.statusText = RECTL{c.xLeft + 6, g.statusRow.yBottom, g.previous.xLeft - 6, g.statusRow.yTop};
    // Starts one pixel above the row, which leaves a line for the separator Paint draws there. In
    // the example it is {23, 37, 300, 296}.
    g.pageArea = RECTL{c.xLeft + 1, g.statusRow.yTop + 1, c.xRight - 1, c.yTop - 1};
    // A notebook too small for its insets gets an empty page area, not an inverted one, so
    // PlacePageWindow does not ask for a negative size.
    if (g.pageArea.yTop < g.pageArea.yBottom)
    {
        g.pageArea.yTop = g.pageArea.yBottom;
    }
    if (g.pageArea.xRight < g.pageArea.xLeft)
    {
        g.pageArea.xRight = g.pageArea.xLeft;
    }
    // Placing page windows and repainting one button or the status line do not need the tabs, so
    // those callers skip the walk over the pages.
    if (withTabs)
    {
        g.tabs = LayTabs(state, g);
    }
    return g;
}

// WinQueryWindowRect answers relative to the window itself, so everything in the result is in the
// notebook's own coordinates. The notebook is the parent of the page windows, which is why
// PlacePageWindow can use them unchanged.
Geometry GeometryOf(HWND hwnd, const State& state, bool withTabs = true)
{
    RECTL window{};
    WinQueryWindowRect(hwnd, &window);
    return GeometryFor(Style(hwnd), state, window, withTabs);
}

// Half open like the rectangles. A point on the border line two tabs share is inside both, so the
// caller's order decides.
bool Inside(const RECTL& rect, LONG x, LONG y)
{
    return x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
}

// Refreshes lineHeight and nothing else. The height of the status row depends on it, so a caller
// with pages has to run PlacePages afterwards, as Procedure does for a changed font.
void MeasureFont(HWND hwnd, State& state)
{
    const HPS hps = WinGetPS(hwnd);
    // Without a presentation space, or without usable metrics below, the last known height stays,
    // so the layout has a positive line height in every case.
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    FONTMETRICS metrics{};
    if (GpiQueryFontMetrics(hps, sizeof(metrics), &metrics) != FALSE && metrics.lMaxBaselineExt > 0)
    {
        state.lineHeight = metrics.lMaxBaselineExt;
    }
    WinReleasePS(hps);
}

// ---- showing pages ---------------------------------------------------------

// The page's window stands in the page area: sized to it with
// BKA_AUTOPAGESIZE, else with its top left corner there.
void PlacePageWindow(const Geometry& g, const Page& page)
{
    if (page.window == 0 || WinIsWindow(0, page.window) == FALSE)
    {
        return;
    }
    const RECTL& area = g.pageArea;
    if ((page.style & BKA_AUTOPAGESIZE) != 0)
    {
        // Neither the stacking order nor the visibility is touched, so this can be used on the
        // hidden pages as well.
        WinSetWindowPos(page.window, 0, area.xLeft, area.yBottom, area.xRight - area.xLeft,
                        area.yTop - area.yBottom, SWP_MOVE | SWP_SIZE);
        return;
    }
    SWP swp{};
    WinQueryWindowPos(page.window, &swp);
    // A window's position is that of its lower left corner, so its height is taken off the area's
    // top: a page 200 high in an area ending at 296 goes to y = 96. Its own size is kept, and a
    // page higher than the area reaches below it.
    WinSetWindowPos(page.window, 0, area.xLeft, area.yTop - swp.cy, 0, 0, SWP_MOVE);
}

// Moves the windows of hidden pages too, so it has to run whenever the window's size, the font or
// the dimensions change the page area.
void PlacePages(HWND hwnd, const State& state)
{
    const Geometry g = GeometryOf(hwnd, state, false);
    for (const Page& page : state.pages)
    {
        PlacePageWindow(g, page);
    }
}

// Does nothing for a null page, a page without a window or a window that is gone, so callers need
// not test for these.
void ShowWindowOf(const Page* page, bool show)
{
    if (page != nullptr && page->window != 0 && WinIsWindow(0, page->window) != FALSE)
    {
        WinShowWindow(page->window, show ? TRUE : FALSE);
    }
}

// WM_CONTROL carries the notebook's id and the code in mp1 and the data in mp2. It is sent, not
// posted: data may point to a local of the caller, and the owner may send book messages back
// before this returns. The page list can therefore be different afterwards.
void NotifyOwner(HWND hwnd, USHORT code, void* data)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0)
    {
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(Id(hwnd), code), MPFROMP(data));
    }
}

// Also true for the window itself, so a page window that has the focus counts like one whose child
// has it. A 0 on either side is no match.
bool Contains(HWND ancestor, HWND hwnd)
{
    return ancestor != 0 && hwnd != 0 && (hwnd == ancestor || WinIsChild(hwnd, ancestor) != FALSE);
}

// Tries the first tab item, then the page window itself; a page without a living window leaves the
// focus on the notebook, so the keyboard keeps working there.
void FocusIntoPage(HWND hwnd, const Page* page)
{
    if (page == nullptr || page->window == 0 || WinIsWindow(0, page->window) == FALSE)
    {
        WinSetFocus(HWND_DESKTOP, hwnd);
        return;
    }
    const HWND first = WinEnumDlgItem(page->window, 0, EDI_FIRSTTABITEM);
    WinSetFocus(HWND_DESKTOP, first != 0 ? first : page->window);
}

// What a turn does with the focus. Tab clicks and keys on the tab row use Tabs, keys pressed
// inside a page use IntoPage, and page buttons and the application's own turns use Keep.
enum class Focus
{
    Keep,     // unless it was in the page that goes: then into the new one
    Tabs,     // on the tab row
    IntoPage, // the new top page's first tab item
};

// Makes id the top page (0: none); the owner hears of a change.
void Turn(HWND hwnd, State& state, ULONG id, Focus focus)
{
    const ULONG before = state.top;
    // Asking for the page already on top is no change, so the owner is not told; only the focus is
    // moved when that was asked for.
    if (id == before)
    {
        if (focus == Focus::IntoPage)
        {
            FocusIntoPage(hwnd, Find(state, id));
        }
        else if (focus == Focus::Tabs)
        {
            WinSetFocus(HWND_DESKTOP, hwnd);
        }
        return;
    }
    Page* old = Find(state, before);
    Page* now = Find(state, id);
    const HWND focused = WinQueryFocus(HWND_DESKTOP);
    // Asked before any window is shown or hidden, since both may move the focus and the answer
    // would be lost.
    const bool focusInOld = old != nullptr && Contains(old->window, focused);
    // An id that no page has ends as 0, so top cannot name a missing page.
    state.top = now != nullptr ? id : 0;
    if (now != nullptr)
    {
        // Placed before it is shown, so that it does not appear at an old position or size first.
        PlacePageWindow(GeometryOf(hwnd, state, false), *now);
        if (now->window != 0)
        {
            // Brought above its siblings, so the new page covers the old one, which is still
            // visible until the focus has moved.
            WinSetWindowPos(now->window, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        }
        ShowWindowOf(now, true);
    }
    // The focus leaves the old page before that page is hidden, so it does not stay behind in an
    // invisible window. When no new page follows, the notebook itself takes it.
    if (focus == Focus::Tabs || (focusInOld && now == nullptr))
    {
        WinSetFocus(HWND_DESKTOP, hwnd);
    }
    else if (focus == Focus::IntoPage || focusInOld)
    {
        FocusIntoPage(hwnd, now);
    }
    // When both pages have the same window, hiding the old page's window would hide the new page.
    if (old != nullptr && (now == nullptr || old->window != now->window))
    {
        ShowWindowOf(old, false);
    }
    Redraw(hwnd);
    // Last of all, because the owner may turn or change pages in answer. The numbers are taken
    // from before and state.top, so the owner sees 0 where there was or is no page.
    PAGESELECTNOTIFY notify{hwnd, before, state.top};
    NotifyOwner(hwnd, BKN_PAGESELECTED, &notify);
}

// The page before or after the top one, of all pages or of the major ones.
ULONG Neighbour(const State& state, int direction, bool majorOnly)
{
    // Gives 0 at either end of the book and when there is no top page; it does not wrap round. The
    // top page need not be major: in a book of major A, minor b, major C with b on top, the major
    // neighbours are A and C.
    std::ptrdiff_t at = IndexOf(state, state.top);
    if (at < 0)
    {
        return 0;
    }
    for (at += direction; at >= 0 && at < std::ptrdiff_t(state.pages.size()); at += direction)
    {
        const Page& page = state.pages[std::size_t(at)];
        if (!majorOnly || IsMajor(page))
        {
            return page.id;
        }
    }
    return 0;
}

// The first or last major page, looking from the chosen end and passing over pages without a tab;
// 0 when there is no major page.
ULONG EndPage(const State& state, bool last)
{
    for (std::size_t i = 0; i < state.pages.size(); ++i)
    {
        const Page& page = state.pages[last ? state.pages.size() - 1 - i : i];
        if (IsMajor(page))
        {
            return page.id;
        }
    }
    return 0;
}

// ---- the notebook messages -------------------------------------------------

MRESULT InsertPage(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    // The reference page matters only for BKA_NEXT and BKA_PREV; for BKA_FIRST and BKA_LAST it is
    // ignored. The answer is the new id, or 0 when the page could not be placed.
    const auto reference = static_cast<ULONG>(LONGFROMMP(mp1));
    const USHORT style = SHORT1FROMMP(mp2);
    const USHORT order = SHORT2FROMMP(mp2);
    std::ptrdiff_t at = 0;
    switch (order)
    {
    case BKA_FIRST:
        at = 0;
        break;
    case BKA_LAST:
        at = std::ptrdiff_t(state.pages.size());
        break;
    case BKA_NEXT:
    case BKA_PREV:
        at = IndexOf(state, reference);
        if (at < 0)
        {
            return MRFROMLONG(0);
        }
        // The new page goes in front of position at. With the reference at index 2, BKA_PREV
        // inserts at 2 and pushes the reference to 3, while BKA_NEXT inserts at 3.
        at += order == BKA_NEXT ? 1 : 0;
        break;
    default:
        return MRFROMLONG(0);
    }
    Page page;
    page.id = state.nextId++;
    // Steps past the two values that have a meaning of their own in answers: 0 for no page and the
    // error code.
    if (state.nextId == 0 || state.nextId == ULONG(BOOKERR_INVALID_PARAMETERS))
    {
        state.nextId = 1;
    }
    page.style = style;
    state.pages.insert(state.pages.begin() + at, page);
    Redraw(hwnd);
    // The first page of an empty book comes up by itself, and the owner hears of it as a turn from
    // page 0. It has no window at that moment; SetPageWindow shows one when it arrives.
    if (state.top == 0)
    {
        Turn(hwnd, state, page.id, Focus::Keep);
    }
    // Taken from the local copy, which is still right if the owner changed the list while Turn
    // notified it.
    return MRFROMLONG(LONG(page.id));
}

// The pages have left the list; their windows are hidden, not destroyed.
void ForgetPages(HWND hwnd, State& state, std::vector<Page> gone)
{
    // The caller has already erased these pages, so a window still found in the list belongs to a
    // page that stays and must remain shown and watched. The list comes by value, so the owner's
    // answers to the notices cannot disturb it.
    for (Page& page : gone)
    {
        if (page.window != 0 && !IsPageWindowOf(state, page.window, 0))
        {
            ShowWindowOf(&page, false);
            Unwatch(page.window);
        }
    }
    // A second loop, so that every window is hidden and released before the first notice goes out.
    // The notice hands back the window, the data and the bitmap, which the notebook does not free.
    for (const Page& page : gone)
    {
        DELETENOTIFY notify{hwnd, page.window, page.data, page.bitmap};
        NotifyOwner(hwnd, BKN_PAGEDELETED, &notify);
    }
}

MRESULT DeletePage(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const auto id = static_cast<ULONG>(LONGFROMMP(mp1));
    const USHORT how = SHORT1FROMMP(mp2);
    // The pages to delete are the half-open range from first to last. For major A, minor b, minor
    // c, major D, BKA_TAB on A gives 0 to 3 and leaves D; BKA_TAB on a page that is not major
    // takes that page alone. BKA_ALL does not look at the id.
    std::size_t first = 0;
    std::size_t last = 0; // after the last one deleted
    if (how == BKA_ALL)
    {
        last = state.pages.size();
    }
    else
    {
        const std::ptrdiff_t at = IndexOf(state, id);
        if (at < 0 || (how != BKA_SINGLE && how != BKA_TAB))
        {
            return MRFROMLONG(FALSE);
        }
        first = std::size_t(at);
        last = first + 1;
        if (how == BKA_TAB && IsMajor(state.pages[first]))
        {
            while (last < state.pages.size() && !IsMajor(state.pages[last]))
            {
                ++last;
            }
        }
    }
    const std::ptrdiff_t topAt = IndexOf(state, state.top);
    // Compared as signed numbers, because topAt is -1 when there is no top page.
    const bool topGoes =
        topAt >= std::ptrdiff_t(first) && topAt < std::ptrdiff_t(last) && topAt >= 0;
    // The page after the range comes up, else the one before it, else none. It is chosen by id
    // now, since the positions shift with the erase below.
    ULONG successor = 0;
    if (topGoes)
    {
        if (last < state.pages.size())
        {
            successor = state.pages[last].id;
        }
        else if (first > 0)
        {
            successor = state.pages[first - 1].id;
        }
    }
    // Copied first, as the erase destroys the originals and ForgetPages still needs their windows,
    // data and bitmaps.
    std::vector<Page> gone(state.pages.begin() + std::ptrdiff_t(first),
                           state.pages.begin() + std::ptrdiff_t(last));
    state.pages.erase(state.pages.begin() + std::ptrdiff_t(first),
                      state.pages.begin() + std::ptrdiff_t(last));
    if (topGoes)
    {
        // The top page went: its successor comes up as a turn from no page.
        const HWND focused = WinQueryFocus(HWND_DESKTOP);
        // Turn will start from no page and so cannot see that the focus was in the deleted one;
        // this finds out from the copies. When the book is emptied the successor is 0, and the
        // focus goes to the notebook itself.
        const bool focusInTop =
            std::any_of(gone.begin(), gone.end(),
                        [&](const Page& page) { return Contains(page.window, focused); });
        state.top = 0;
        Turn(hwnd, state, successor, focusInTop ? Focus::IntoPage : Focus::Keep);
    }
    // After the turn, so the successor already stands there when the deleted pages' windows are
    // hidden.
    ForgetPages(hwnd, state, std::move(gone));
    Redraw(hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT QueryPageId(State& state, MPARAM mp1, MPARAM mp2)
{
    // The reference is used only for BKA_NEXT and BKA_PREV. Running out of pages answers 0, while
    // an unknown reference or option answers the error code, so a caller can walk the book until
    // it gets 0.
    const auto reference = static_cast<ULONG>(LONGFROMMP(mp1));
    const USHORT which = SHORT1FROMMP(mp2);
    const USHORT kind = SHORT2FROMMP(mp2); // BKA_MAJOR or BKA_MINOR: only such pages
    auto fits = [kind](const Page& page)
    {
        // With neither flag every page fits; otherwise the page must have one of the flags asked
        // for.
        return (kind & (BKA_MAJOR | BKA_MINOR)) == 0 ||
               ((kind & BKA_MAJOR) != 0 && IsMajor(page)) ||
               ((kind & BKA_MINOR) != 0 && IsMinor(page));
    };
    const auto count = std::ptrdiff_t(state.pages.size());
    std::ptrdiff_t from = 0;
    int step = 1;
    switch (which)
    {
    case BKA_TOP:
        return MRFROMLONG(LONG(state.top));
    case BKA_FIRST:
        break;
    case BKA_LAST:
        // In an empty book this is -1 and the loop below does not start, which leaves the answer
        // 0.
        from = count - 1;
        step = -1;
        break;
    case BKA_NEXT:
    case BKA_PREV:
    {
        const std::ptrdiff_t at = IndexOf(state, reference);
        if (at < 0)
        {
            return Error();
        }
        step = which == BKA_NEXT ? 1 : -1;
        // Starts beside the reference, so the reference is not its own answer.
        from = at + step;
        break;
    }
    default:
        return Error();
    }
    for (std::ptrdiff_t i = from; i >= 0 && i < count; i += step)
    {
        if (fits(state.pages[std::size_t(i)]))
        {
            return MRFROMLONG(LONG(state.pages[std::size_t(i)].id));
        }
    }
    return MRFROMLONG(0);
}

MRESULT QueryPageCount(State& state, MPARAM mp1, MPARAM mp2)
{
    // Counting begins with the given page itself; an id of 0 counts from the start of the book.
    const auto id = static_cast<ULONG>(LONGFROMMP(mp1));
    const USHORT how = SHORT1FROMMP(mp2);
    std::ptrdiff_t from = 0;
    if (id != 0)
    {
        from = IndexOf(state, id);
        if (from < 0)
        {
            return Error();
        }
    }
    LONG count = 0;
    for (auto i = std::size_t(from); i < state.pages.size(); ++i)
    {
        const Page& page = state.pages[i];
        switch (how)
        {
        case BKA_END:
            ++count;
            break;
        case BKA_MAJOR:
            count += IsMajor(page) ? 1 : 0;
            break;
        case BKA_MINOR:
            // The next major page ends the section, but the page counting starts from does not.
            // For major A, minor b, minor c, major D, minor e, asking from A gives 2 and asking
            // from D gives 1.
            if (IsMajor(page) && i != std::size_t(from))
            {
                return MRFROMLONG(count);
            }
            count += IsMinor(page) ? 1 : 0;
            break;
        default:
            return Error();
        }
    }
    return MRFROMLONG(count);
}

MRESULT TurnToPage(HWND hwnd, State& state, MPARAM mp1)
{
    const auto id = static_cast<ULONG>(LONGFROMMP(mp1));
    // Turning to 0 or to an unknown page is refused here, before Turn would take it as a wish for
    // no page at all.
    if (Find(state, id) == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    Turn(hwnd, state, id, Focus::Keep);
    return MRFROMLONG(TRUE);
}

MRESULT SetPageWindow(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    const HWND window = HWNDFROMMP(mp2);
    // A window of 0 is accepted and takes the page's window away. The notebook itself and any
    // window that contains it are refused: the page window becomes a child of the notebook, and
    // that would close a circle of parents.
    if (page == nullptr || (window != 0 && (WinIsWindow(0, window) == FALSE || window == hwnd ||
                                            Contains(window, hwnd))))
    {
        return MRFROMLONG(FALSE);
    }
    const HWND before = page->window;
    if (before == window)
    {
        return MRFROMLONG(TRUE);
    }
    // Stored before the question below, so that the old window is looked for among the other pages
    // and not found in this one.
    page->window = window;
    // The old window is hidden and released when no page uses it any more; it stays alive and is
    // the application's to destroy.
    if (before != 0 && !IsPageWindowOf(state, before, 0))
    {
        if (WinIsWindow(0, before) != FALSE)
        {
            WinShowWindow(before, FALSE);
        }
        Unwatch(before);
    }
    if (window != 0)
    {
        // Hidden before it gets its new parent and position, so it does not show up in the wrong
        // place or over the top page.
        WinShowWindow(window, FALSE);
        if (WinQueryWindow(window, QW_PARENT) != hwnd)
        {
            // Changes the parent and leaves the owner as it was. A page window may therefore have
            // no owner to pass keys to, which is what Watch below makes up for.
            WinSetParent(window, hwnd, FALSE);
        }
        Watch(hwnd, window);
        PlacePageWindow(GeometryOf(hwnd, state, false), *page);
        // The window of any other page stays hidden until Turn brings that page up.
        if (page->id == state.top)
        {
            WinShowWindow(window, TRUE);
        }
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryPageWindow(State& state, MPARAM mp1)
{
    const Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    // A page without a window answers 0, which is not the error answer for an unknown page.
    return page != nullptr ? MRFROMLONG(static_cast<LONG>(page->window)) : Error();
}

MRESULT SetPageData(State& state, MPARAM mp1, MPARAM mp2)
{
    Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    if (page == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    page->data = mp2;
    return MRFROMLONG(TRUE);
}

MRESULT QueryPageData(State& state, MPARAM mp1)
{
    const Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    return page != nullptr ? static_cast<MRESULT>(page->data) : Error();
}

// Copies the text, so the caller's buffer need not outlive the message; a null pointer gives an
// empty text.
std::string CopyOf(MPARAM mp2)
{
    const auto* text = static_cast<const char*>(PVOIDFROMMP(mp2));
    return text != nullptr ? std::string(text) : std::string();
}

// A page without a tab is not in the list, so nothing is invalidated for it. The full layout is
// needed, because a tab's place depends on how many major pages there are.
void InvalidateTab(HWND hwnd, const State& state, ULONG id)
{
    for (const Tab& tab : GeometryOf(hwnd, state).tabs)
    {
        if (tab.id == id)
        {
            WinInvalidateRect(hwnd, &tab.rect, FALSE);
        }
    }
}

MRESULT SetTabText(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    if (page == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    std::string text = CopyOf(mp2);
    if (text != page->tab)
    {
        page->tab = std::move(text);
        InvalidateTab(hwnd, state, page->id);
    }
    return MRFROMLONG(TRUE);
}

// Only the status line is drawn again, and only when the top page's text
// changed: a search writes it many times a second.
MRESULT SetStatusText(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    if (page == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    const auto* text = static_cast<const char*>(PVOIDFROMMP(mp2));
    // Compared with the stored text directly, without building a string first; a null pointer
    // counts as an empty text.
    if (text == nullptr ? page->status.empty() : page->status == text)
    {
        return MRFROMLONG(TRUE);
    }
    page->status = text != nullptr ? text : "";
    // A page that is not on top just keeps its new text, which appears with the redraw when the
    // page is turned to.
    if (page->id == state.top && (page->style & BKA_STATUSTEXTON) != 0)
    {
        // This rectangle ends left of the page buttons, so Paint can leave their arrows alone.
        const RECTL line = GeometryOf(hwnd, state, false).statusText;
        WinInvalidateRect(hwnd, &line, FALSE);
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryText(State& state, MPARAM mp1, MPARAM mp2, bool tab)
{
    const Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    if (page == nullptr)
    {
        return Error();
    }
    const std::string& text = tab ? page->tab : page->status;
    // The buffer is optional: without one, only the length is answered.
    if (auto* book = static_cast<BOOKTEXT*>(PVOIDFROMMP(mp2));
        book != nullptr && book->pString != nullptr && book->textLen > 0)
    {
        // One byte is kept for the closing zero. With a textLen of 5, "General" is copied as
        // "Gene".
        const std::size_t n = std::min<std::size_t>(text.size(), book->textLen - 1);
        std::copy_n(text.data(), n, book->pString);
        book->pString[n] = '\0';
    }
    // The full length without the closing zero, even when the copy was cut short (7 for
    // "General"), so a caller can ask for it first and then bring a buffer one byte larger.
    return MRFROMLONG(LONG(text.size()));
}

// The page area's distance from each edge of the window does not depend on
// the window's size, once the window is large enough to hold its insets.
MRESULT CalcPageRect(HWND hwnd, const State& state, MPARAM mp1, MPARAM mp2)
{
    auto* rect = static_cast<RECTL*>(PVOIDFROMMP(mp1));
    if (rect == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    // Large enough that none of the limits in GeometryFor for small windows apply, so the
    // distances read from this layout are the plain insets.
    constexpr LONG kRoomy = 1 << 16;
    const RECTL window{0, 0, kRoomy, kRoomy};
    const RECTL area = GeometryFor(Style(hwnd), state, window, false).pageArea;
    // Nonzero turns a notebook's rectangle into its page area, 0 turns a page area into the
    // notebook's rectangle. With insets of 23 left, 37 below, 100 right and 4 above, {0, 0, 400,
    // 300} becomes {23, 37, 300, 296}, and the other direction leads back.
    const LONG sign = LONGFROMMP(mp2) ? 1 : -1;
    rect->xLeft += sign * area.xLeft;
    rect->yBottom += sign * area.yBottom;
    rect->xRight -= sign * (kRoomy - area.xRight);
    rect->yTop -= sign * (kRoomy - area.yTop);
    // A rectangle smaller than the insets becomes empty instead of turning inside out.
    rect->xRight = std::max(rect->xRight, rect->xLeft);
    rect->yTop = std::max(rect->yTop, rect->yBottom);
    return MRFROMLONG(TRUE);
}

MRESULT SetDimensions(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    // Read as signed, so values with the top bit set count as negative and are refused with 0. The
    // layout relies on these sizes being positive.
    const auto width = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const auto height = static_cast<SHORT>(SHORT2FROMMP(mp1));
    if (width <= 0 || height <= 0)
    {
        return MRFROMLONG(FALSE);
    }
    SIZEL* target = nullptr;
    switch (SHORT1FROMMP(mp2))
    {
    case BKA_MAJORTAB:
        target = &state.majorTab;
        break;
    case BKA_MINORTAB:
        target = &state.minorTab;
        break;
    case BKA_PAGEBUTTON:
        target = &state.pageButton;
        break;
    default:
        return MRFROMLONG(FALSE);
    }
    *target = SIZEL{width, height};
    // Tab sizes move the sheet's edge and the button size sets the height of the status row, so
    // the page area may have changed for every page.
    PlacePages(hwnd, state);
    Redraw(hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT QueryTabBitmap(State& state, MPARAM mp1)
{
    const Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    return page != nullptr ? MRFROMLONG(LONG(page->bitmap)) : Error();
}

MRESULT SetTabBitmap(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    Page* page = Find(state, static_cast<ULONG>(LONGFROMMP(mp1)));
    if (page == nullptr)
    {
        return MRFROMLONG(FALSE);
    }
    // The notebook neither copies nor frees the bitmap, and the one it replaces is simply dropped
    // from the page. DrawTab prefers a bitmap to the tab text; 0 brings the text back.
    page->bitmap = static_cast<HBITMAP>(LONGFROMMP(mp2));
    InvalidateTab(hwnd, state, page->id);
    return MRFROMLONG(TRUE);
}

// ---- mnemonics -------------------------------------------------------------

// The character after the first single "~" of the text.
std::optional<gunichar> MnemonicOf(const std::string& text)
{
    // Stops one short of the end, so a "~" as the last character marks nothing.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '~')
        {
            continue;
        }
        // A doubled "~" stands for the character itself and both are passed over: in "A~~B~Cd" the
        // mnemonic is C.
        if (text[i + 1] == '~')
        {
            ++i;
            continue;
        }
        // Decodes a whole UTF-8 character, so a letter outside ASCII works too. A damaged or
        // cut-off sequence answers one of the two error values below and counts as no mnemonic.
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

// Looks at major pages alone, since the others show no tab, and ignores case. When two tabs have
// the same mnemonic, the first in the book wins.
ULONG PageOfMnemonic(const State& state, USHORT character)
{
    if (character == 0)
    {
        return 0;
    }
    for (const Page& page : state.pages)
    {
        const std::optional<gunichar> mnemonic =
            IsMajor(page) ? MnemonicOf(page.tab) : std::nullopt;
        if (mnemonic && g_unichar_tolower(*mnemonic) == g_unichar_tolower(gunichar(character)))
        {
            return page.id;
        }
    }
    return 0;
}

// ---- the keyboard ----------------------------------------------------------

// Keys on the tab row; 0 when the key is not one of them.
ULONG TabRowTarget(const State& state, USHORT vk)
{
    // The arrows follow the order of the book whichever side the tabs are on: left and up go back,
    // right and down go on.
    switch (vk)
    {
    case VK_LEFT:
    case VK_UP:
        return Neighbour(state, -1, true);
    case VK_RIGHT:
    case VK_DOWN:
        return Neighbour(state, 1, true);
    case VK_HOME:
        return EndPage(state, false);
    case VK_END:
        return EndPage(state, true);
    default:
        return 0;
    }
}

// Kept apart from TabRowTarget because that answers 0 at the ends of the row as well. Char needs
// the difference: right arrow on the last tab turns nothing but still counts as used.
bool IsTabRowKey(USHORT vk)
{
    return vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN || vk == VK_HOME ||
           vk == VK_END;
}

MRESULT Char(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT character = SHORT1FROMMP(mp2);
    const USHORT vk = SHORT2FROMMP(mp2);
    // True when the notebook window itself has the focus, which is the tab row. Otherwise the key
    // came up from a page, and a turn then moves the focus into the new page.
    const bool onTabs = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const USHORT shifts = fs & (KC_CTRL | KC_ALT | KC_SHIFT);
    // Releases and keys to a disabled notebook get the default treatment, so one key press turns
    // at most one page.
    if ((fs & KC_KEYUP) != 0 || IsDisabled(hwnd))
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // Exactly Ctrl, without Alt or Shift. The key is taken as used even at the first or last page,
    // where there is nothing to turn to.
    if ((fs & KC_VIRTUALKEY) != 0 && (vk == VK_PAGEUP || vk == VK_PAGEDOWN) && shifts == KC_CTRL)
    {
        if (const ULONG target = Neighbour(state, vk == VK_PAGEUP ? -1 : 1, false); target != 0)
        {
            Turn(hwnd, state, target, onTabs ? Focus::Tabs : Focus::IntoPage);
        }
        return MRFROMLONG(TRUE);
    }
    // Plain keys only: with Ctrl, Alt or Shift held, so with Shift+Tab too, this block is skipped.
    if (onTabs && (fs & KC_VIRTUALKEY) != 0 && shifts == 0)
    {
        if (IsTabRowKey(vk))
        {
            if (const ULONG target = TabRowTarget(state, vk); target != 0)
            {
                Turn(hwnd, state, target, Focus::Tabs);
            }
            return MRFROMLONG(TRUE);
        }
        if (vk == VK_TAB)
        {
            const Page* top = Find(state, state.top);
            // Tab goes from the tab row into the page when that has an item to receive it;
            // otherwise the key falls through to the default procedure.
            if (top != nullptr && top->window != 0 &&
                WinEnumDlgItem(top->window, 0, EDI_FIRSTTABITEM) != 0)
            {
                FocusIntoPage(hwnd, top);
                return MRFROMLONG(TRUE);
            }
        }
    }
    // A plain letter counts only on the tab row, since a letter left over by a page must not turn
    // it; with Alt it counts from everywhere. Ctrl combinations are left out.
    const bool mnemonicKey =
        (fs & KC_CHAR) != 0 && (fs & KC_CTRL) == 0 && ((fs & KC_ALT) != 0 || onTabs);
    if (mnemonicKey)
    {
        // A character that fits no tab goes on to the default procedure below, so others can still
        // use it.
        if (const ULONG target = PageOfMnemonic(state, character); target != 0)
        {
            Turn(hwnd, state, target, onTabs ? Focus::Tabs : Focus::IntoPage);
            return MRFROMLONG(TRUE);
        }
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// ---- the mouse -------------------------------------------------------------

bool CanTurn(const State& state, Pressed button)
{
    return Neighbour(state, button == Pressed::Previous ? -1 : 1, false) != 0;
}

MRESULT ButtonDown(HWND hwnd, State& state, MPARAM mp1)
{
    if (IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    // Mouse coordinates are signed 16-bit values; without the cast a position left of or below the
    // window would become a large positive one.
    const auto x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const auto y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    const Geometry g = GeometryOf(hwnd, state);
    // Tabs turn the page at once, on the press. On the border line two tabs share, the earlier tab
    // gets the click.
    for (const Tab& tab : g.tabs)
    {
        if (Inside(tab.rect, x, y))
        {
            Turn(hwnd, state, tab.id, Focus::Tabs);
            return MRFROMLONG(TRUE);
        }
    }
    for (auto [rect, button] :
         {std::pair{g.previous, Pressed::Previous}, std::pair{g.next, Pressed::Next}})
    {
        if (Inside(rect, x, y) && CanTurn(state, button))
        {
            // A page button turns on release, so the press is only remembered here. The capture
            // makes sure that the moves and the release arrive even when the pointer leaves the
            // window.
            state.pressed = button;
            state.pressedInside = true;
            WinSetCapture(HWND_DESKTOP, hwnd);
            WinInvalidateRect(hwnd, &rect, FALSE);
            return MRFROMLONG(TRUE);
        }
    }
    return MRFROMLONG(TRUE);
}

RECTL PressedRect(const Geometry& g, Pressed pressed)
{
    // Anything but Previous gives the next button, so callers make sure first that a button is
    // pressed.
    return pressed == Pressed::Previous ? g.previous : g.next;
}

// Ends a press without turning the page, and may be called when there is none. ButtonUp, a lost
// capture and WM_ENABLE when disabling all come through here.
void EndPress(HWND hwnd, State& state)
{
    if (state.pressed == Pressed::None)
    {
        return;
    }
    // Worked out before pressed is cleared, as it depends on which button it was.
    const RECTL rect = PressedRect(GeometryOf(hwnd, state, false), state.pressed);
    state.pressed = Pressed::None;
    state.pressedInside = false;
    // Released only when the notebook still holds it, so a capture another window has taken since
    // is left alone.
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    WinInvalidateRect(hwnd, &rect, FALSE);
}

MRESULT MouseMove(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    if (state.pressed != Pressed::None)
    {
        // Somebody else has taken the mouse, so the release may never arrive; the press is given
        // up without a turn.
        if (WinQueryCapture(HWND_DESKTOP) != hwnd)
        {
            EndPress(hwnd, state);
        }
        else
        {
            const RECTL rect = PressedRect(GeometryOf(hwnd, state, false), state.pressed);
            const bool inside = Inside(rect, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                       static_cast<SHORT>(SHORT2FROMMP(mp1)));
            // Redrawn only when the pointer crosses the button's edge, not for each move.
            if (inside != state.pressedInside)
            {
                state.pressedInside = inside;
                WinInvalidateRect(hwnd, &rect, FALSE);
            }
        }
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT ButtonUp(HWND hwnd, State& state, MPARAM mp1)
{
    if (state.pressed == Pressed::None)
    {
        return MRFROMLONG(TRUE);
    }
    // The button, its rectangle and the capture are read before EndPress, which clears the first
    // and gives back the last.
    const Pressed button = state.pressed;
    const RECTL rect = PressedRect(GeometryOf(hwnd, state, false), button);
    const bool inside = Inside(rect, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                               static_cast<SHORT>(SHORT2FROMMP(mp1))) &&
                        WinQueryCapture(HWND_DESKTOP) == hwnd;
    EndPress(hwnd, state);
    if (inside)
    {
        // Looked up again, since pages may have come or gone while the button was held; 0 means
        // there is nothing to turn to now.
        const ULONG target = Neighbour(state, button == Pressed::Previous ? -1 : 1, false);
        if (target != 0)
        {
            Turn(hwnd, state, target, Focus::Keep);
        }
    }
    return MRFROMLONG(TRUE);
}

// ---- drawing ---------------------------------------------------------------

struct Colors
{
    look::ButtonColors button;
    LONG around = 0; // behind the book
    LONG sheet = 0;  // the pages
    LONG tab = 0;    // the tabs of the pages below the top one
    LONG border = 0; // of the sheets and tabs
    LONG text = 0;   // of the tabs and the status line
    LONG wire = 0;   // the spiral
    LONG hole = 0;   // the spiral's holes
    LONG arrow = 0;  // on the page buttons
    LONG separator = 0;
};

// Read anew for each paint, so a change of system colours or presentation parameters needs no more
// than a redraw. The shades for tabs, holes and separator are mixed from the colours in use and
// follow them.
Colors ColorsOf(HWND hwnd)
{
    Colors c;
    c.button = look::ButtonColorsOf(hwnd);
    c.around = c.button.around;
    c.sheet = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    c.border = c.button.border;
    c.tab = look::Mix(c.sheet, c.button.face, 70);
    c.text = IsDisabled(hwnd) ? c.button.disabledText : c.button.text;
    c.wire = look::Mix(c.border, 0x000000, 35);
    c.hole = look::Mix(c.sheet, c.border, 75);
    c.arrow = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0);
    c.separator = look::Mix(c.sheet, c.border, 55);
    return c;
}

// Empty and inverted rectangles are skipped, so callers may take margins off a small rectangle
// without checking. Right and top are exclusive: left to left + 1 is one pixel.
void Fill(HPS hps, LONG left, LONG bottom, LONG right, LONG top, LONG color)
{
    if (left < right && bottom < top)
    {
        const RECTL rect{left, bottom, right, top};
        WinFillRect(hps, &rect, color);
    }
}

// Fills the whole rectangle with the border colour and then all but the outermost pixel with the
// inner one, which leaves a line one pixel wide.
void Frame(HPS hps, const RECTL& r, LONG fill, LONG border)
{
    Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, border);
    Fill(hps, r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1, fill);
}

RECTL Offset(const RECTL& r, LONG dx, LONG dy)
{
    return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
}

// A shape drawn in device pixels, so that it is smooth at every display
// scale: colorAt answers the colour and the coverage (0 to 1) at a point of
// the box, in logical pixels from its lower left corner.
struct Sample
{
    // Red, green and blue from the high byte down, as SmoothBitmap takes them apart.
    LONG color = 0;
    double coverage = 0;
};

// A bitmap of the shape for a box of cx by cy; 0 when it cannot be made.
HBITMAP SmoothBitmap(HPS hps, LONG cx, LONG cy,
                     const std::function<Sample(double, double)>& colorAt)
{
    const int scale = std::max(platform::gpi::DisplayScale(), 1);
    const int width = int(cx) * scale;
    const int height = int(cy) * scale;
    if (width <= 0 || height <= 0)
    {
        return 0;
    }
    // Each device pixel is the average of 4 by 4 points, so an edge has up to 16 steps of
    // coverage.
    constexpr int kSamples = 4;
    std::vector<ULONG> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            double alpha = 0;
            double channel[3] = {0, 0, 0};
            for (int i = 0; i < kSamples; ++i)
            {
                for (int j = 0; j < kSamples; ++j)
                {
                    // The points lie in the middle of the pixel's sixteenths, and dividing by the
                    // scale brings them back to logical pixels: at scale 2 the first point of
                    // device column 3 is (3 + 0.125) / 2 = 1.5625.
                    const Sample s = colorAt((x + (i + 0.5) / kSamples) / scale,
                                             (y + (j + 0.5) / kSamples) / scale);
                    alpha += s.coverage;
                    for (int k = 0; k < 3; ++k)
                    {
                        // Weighted by coverage, so the colour of points outside the shape does not
                        // enter the average.
                        channel[k] += s.coverage * double((s.color >> (16 - 8 * k)) & 0xFF);
                    }
                }
            }
            // Untouched pixels keep the 0 they start with, which is fully transparent; this also
            // keeps the division below from dividing by 0.
            if (alpha <= 0)
            {
                continue;
            }
            // The coverage becomes the top byte: 8 of 16 points give 0.5 * 255 + 0.5 = 128.
            ULONG value = ULONG(alpha / (kSamples * kSamples) * 255 + 0.5) << 24;
            for (int k = 0; k < 3; ++k)
            {
                // Divided by the coverage, so a half covered pixel keeps the shape's full colour:
                // the transparency is in the top byte alone and does not darken the edge.
                value |= ULONG(std::clamp(channel[k] / alpha + 0.5, 0.0, 255.0)) << (16 - 8 * k);
            }
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = value;
        }
    }
    // One plane of 32 bits per pixel. The first row of the data is the lowest, which agrees with y
    // counting from the bottom in colorAt.
    BITMAPINFOHEADER2 info{sizeof(BITMAPINFOHEADER2), ULONG(width), ULONG(height), 1, 32};
    return GpiCreateBitmap(hps, &info, CBM_INIT, pixels.data(), nullptr);
}

// Makes the bitmap for this one call and deletes it again; if it cannot be made, nothing is drawn.
// The stretch fits the device-sized bitmap to the box in logical pixels.
void DrawSmooth(HPS hps, const RECTL& box, const std::function<Sample(double, double)>& colorAt)
{
    const HBITMAP bitmap =
        SmoothBitmap(hps, box.xRight - box.xLeft, box.yTop - box.yBottom, colorAt);
    if (bitmap != 0)
    {
        WinDrawBitmap(hps, bitmap, nullptr, &box, 0, 0, DBM_STRETCH);
        GpiDeleteBitmap(bitmap);
    }
}

// Rectangles that only touch do not intersect, as their right and top edges are exclusive.
bool Intersects(const RECTL& a, const RECTL& b)
{
    return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax;
    const double vy = by - ay;
    const double length = vx * vx + vy * vy;
    // The nearest point is the projection onto the line, held between the two ends; length is the
    // squared length. From (3, 5) to the segment (0, 0) to (0, 4), t is 20 / 16, held to 1, and
    // the distance is the square root of 9 + 1. A segment without length counts as a point.
    const double t =
        length > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / length, 0.0, 1.0) : 0;
    const double dx = px - (ax + t * vx);
    const double dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

void DrawBackPages(HPS hps, const Geometry& g, const Colors& c)
{
    if (!g.back.Any())
    {
        return;
    }
    // From the farthest to the nearest, shifted by 6, 4 and 2 pixels, so each covers all but a
    // strip of the one behind. The sheet must be drawn afterwards, since it covers the rest.
    for (LONG layer = kBackLayers; layer >= 1; --layer)
    {
        const RECTL page =
            Offset(g.sheet, g.back.dx * layer * kBackStep, g.back.dy * layer * kBackStep);
        Frame(hps, page, look::Mix(c.sheet, c.border, int(layer) * 6), c.border);
    }
}

// A loop of wire through a hole near the sheet's edge, over the edge.
// The loops are all alike: one is made and drawn where the paint needs it.
void DrawSpiral(HPS hps, const Geometry& g, const Colors& c, const RECTL& paint)
{
    const RECTL& s = g.sheet;
    const bool horizontal = IsHorizontal(g.bindSide);
    const LONG length = horizontal ? s.xRight - s.xLeft : s.yTop - s.yBottom;
    // Leaves one pitch free at the start and room at the end: an edge of 290 gets 276 / 14 = 19
    // loops, the first centred at 14 and the last at 266. An edge shorter than 28 gets none.
    const LONG loops = std::max<LONG>((length - kSpiralPitch) / kSpiralPitch, 0);
    const double holeInset = 6.5;
    const double holeRadius = 2.2;
    const double loopRadius = 2.6;
    const double wire = 0.8; // half the wire's thickness
    const LONG reach = kSpiralOut + kSpiralIn;
    HBITMAP loopBitmap = 0;
    for (LONG i = 0; i < loops; ++i)
    {
        // The middle of this loop along the bound edge. Its box is 10 wide and 19 deep, 7 outside
        // the sheet and 12 inside, whichever side is bound.
        const LONG along = (horizontal ? s.xLeft : s.yBottom) + kSpiralPitch + i * kSpiralPitch;
        // The box in "across" coordinates: 0 at the outer end of the loop.
        RECTL box{};
        switch (g.bindSide)
        {
        case Side::Top:
            box = RECTL{along - 5, s.yTop + kSpiralOut - reach, along + 5, s.yTop + kSpiralOut};
            break;
        case Side::Bottom:
            box =
                RECTL{along - 5, s.yBottom - kSpiralOut, along + 5, s.yBottom - kSpiralOut + reach};
            break;
        case Side::Left:
            box = RECTL{s.xLeft - kSpiralOut, along - 5, s.xLeft - kSpiralOut + reach, along + 5};
            break;
        case Side::Right:
            box = RECTL{s.xRight + kSpiralOut - reach, along - 5, s.xRight + kSpiralOut, along + 5};
            break;
        }
        const Side side = g.bindSide;
        const LONG boxW = box.xRight - box.xLeft;
        const LONG boxH = box.yTop - box.yBottom;
        // Depends on the side and the box's size but not on i, which is what lets one bitmap serve
        // all loops.
        auto sample = [&, side, boxW, boxH](double x, double y) -> Sample
        {
            // across: distance from the loop's outer end inwards; lateral: from the middle.
            double across = 0;
            double lateral = 0;
            switch (side)
            {
            // Turns the box's own x and y into across and lateral, so the shape below is described
            // once for all four sides.
            case Side::Top:
                across = boxH - y;
                lateral = x - boxW / 2.0;
                break;
            case Side::Bottom:
                across = y;
                lateral = x - boxW / 2.0;
                break;
            case Side::Left:
                across = x;
                lateral = y - boxH / 2.0;
                break;
            case Side::Right:
                across = boxW - x;
                lateral = y - boxH / 2.0;
                break;
            }
            const double holeAt = kSpiralOut + holeInset;
            const double hole = std::hypot(lateral, across - holeAt);
            // The wire follows the outline of a rounded bar of radius 2.6 around the line from 3.4
            // to 13.5; loop is the distance from that outline, negative inside. The outline starts
            // at 3.4 - 2.6 = 0.8, so with half a thickness of 0.8 the wire just reaches the box's
            // outer end at 0.
            const double loop =
                SegmentDistance(lateral, across, 0, loopRadius + 0.8, 0, holeAt) - loopRadius;
            // Cut off at the middle of the hole, so the loop stays open where the wire goes into
            // the paper. Tested before the hole, so the wire lies over it.
            if (std::abs(loop) <= wire && across <= holeAt)
            {
                return {c.wire, 1};
            }
            if (hole <= holeRadius)
            {
                return {c.hole, 1};
            }
            return {0, 0};
        };
        // Passed over before a bitmap is made, so repainting the status line alone does not pay
        // for loops out of its reach.
        if (!Intersects(box, paint))
        {
            continue;
        }
        if (loopBitmap == 0)
        {
            loopBitmap = SmoothBitmap(hps, boxW, boxH, sample);
            if (loopBitmap == 0)
            {
                return;
            }
        }
        WinDrawBitmap(hps, loopBitmap, nullptr, &box, 0, 0, DBM_STRETCH);
    }
    if (loopBitmap != 0)
    {
        GpiDeleteBitmap(loopBitmap);
    }
}

void DrawSolidBinding(HPS hps, const Geometry& g, const Colors& c)
{
    RECTL band =
        RECTL{g.sheet.xLeft + 1, g.sheet.yBottom + 1, g.sheet.xRight - 1, g.sheet.yTop - 1};
    RECTL inner = band;
    // The band is 4 pixels deep inside the border, while the content starts 6 inside it, so 2
    // pixels of sheet remain between binding and page.
    Shrink(inner, g.bindSide, kSolidBind - 2);
    switch (g.bindSide)
    {
    case Side::Top:
        band.yBottom = inner.yTop;
        break;
    case Side::Bottom:
        band.yTop = inner.yBottom;
        break;
    case Side::Left:
        band.xRight = inner.xLeft;
        break;
    case Side::Right:
        band.xLeft = inner.xRight;
        break;
    }
    WinFillRect(hps, &band, c.hole);
}

ULONG TabTextAlignment(ULONG style)
{
    if ((style & BKS_TABTEXTCENTER) != 0)
    {
        return DT_CENTER;
    }
    return (style & BKS_TABTEXTRIGHT) != 0 ? DT_RIGHT : DT_LEFT;
}

// Edge wants a rectangle it may change, so this reads the edge from a copy.
LONG EdgeOf(RECTL rect, Side side)
{
    return Edge(rect, side);
}

// The tab's outline on all sides but the one at the sheet; rounded and
// polygon tabs have their corners away from the sheet softened.
void DrawTabShape(HPS hps, const RECTL& r, Side side, LONG fill, const Colors& c, bool soft)
{
    Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, c.border);
    RECTL inside{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
    const Side sheetSide = Opposite(side);
    // On the side of the sheet the fill runs to the very edge, so the tab has no border line of
    // its own there.
    Edge(inside, sheetSide) = EdgeOf(r, sheetSide);
    Fill(hps, inside.xLeft, inside.yBottom, inside.xRight, inside.yTop, fill);
    if (!soft)
    {
        return;
    }
    // A side's corners are softened unless they touch the sheet: a tab on the right keeps its left
    // corners square, a tab on top its lower ones. Softening is one pixel painted in the colour
    // behind the book.
    const bool left = side != Side::Right;
    const bool right = side != Side::Left;
    const bool bottom = side != Side::Top;
    const bool top = side != Side::Bottom;
    if (bottom && left)
    {
        Fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yBottom + 1, c.around);
    }
    if (bottom && right)
    {
        Fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yBottom + 1, c.around);
    }
    if (top && left)
    {
        Fill(hps, r.xLeft, r.yTop - 1, r.xLeft + 1, r.yTop, c.around);
    }
    if (top && right)
    {
        Fill(hps, r.xRight - 1, r.yTop - 1, r.xRight, r.yTop, c.around);
    }
}

void DrawTab(HWND hwnd, HPS hps, const Geometry& g, const Page& page, const Tab& tab,
             const Colors& c, bool isTop, bool focused)
{
    const ULONG style = Style(hwnd);
    RECTL r = tab.rect;
    if (isTop)
    {
        // The top tab joins the sheet over its border.
        Edge(r, Opposite(g.tabSide)) +=
            (g.tabSide == Side::Bottom || g.tabSide == Side::Left) ? 1 : -1;
    }
    DrawTabShape(hps, r, g.tabSide, isTop ? c.sheet : c.tab, c,
                 (style & (BKS_ROUNDEDTABS | BKS_POLYGONTABS)) != 0);
    // Taken from the tab's own rectangle and not from the widened r, so text and bitmap do not
    // shift when the tab comes to the top.
    RECTL box{tab.rect.xLeft + 6, tab.rect.yBottom + 2, tab.rect.xRight - 6, tab.rect.yTop - 2};
    if (page.bitmap != 0)
    {
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof(info);
        if (GpiQueryBitmapParameters(page.bitmap, &info) != FALSE && info.cx > 0 && info.cy > 0)
        {
            // Scales down to fit but never up, with the same factor both ways. In a box of 85 by
            // 20 a bitmap of 40 by 40 gets the factor 0.5 and is drawn 20 by 20 in the middle.
            const double fit = std::min({1.0, double(box.xRight - box.xLeft) / double(info.cx),
                                         double(box.yTop - box.yBottom) / double(info.cy)});
            const auto w = LONG(info.cx * fit);
            const auto h = LONG(info.cy * fit);
            const LONG x = box.xLeft + (box.xRight - box.xLeft - w) / 2;
            const LONG y = box.yBottom + (box.yTop - box.yBottom - h) / 2;
            const RECTL at{x, y, x + w, y + h};
            WinDrawBitmap(hps, page.bitmap, nullptr, &at, 0, 0,
                          DBM_STRETCH | (IsDisabled(hwnd) ? DBM_HALFTONE : 0));
        }
    }
    else if (!page.tab.empty())
    {
        WinDrawText(hps, LONG(page.tab.size()), page.tab.c_str(), &box, c.text, 0,
                    TabTextAlignment(style) | DT_VCENTER | DT_MNEMONIC);
    }
    if (focused)
    {
        const RECTL frame{tab.rect.xLeft + 3, tab.rect.yBottom + 3, tab.rect.xRight - 3,
                          tab.rect.yTop - 3};
        look::DrawFocusFrame(hps, frame, c.text);
    }
}

void DrawArrow(HPS hps, const RECTL& box, bool left, LONG color)
{
    const double w = box.xRight - box.xLeft;
    const double h = box.yTop - box.yBottom;
    // All measures of the arrow follow from the shorter side of the box: in 20 by 20, half is 4.4
    // and a left arrow goes from its tip at 6.92 to its base at 13.08.
    const double half = std::min(w, h) * 0.22;
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // A triangle pointing left or right, its tip at (tip, cy).
    const double tip = left ? cx - half * 0.7 : cx + half * 0.7;
    const double base = left ? cx + half * 0.7 : cx - half * 0.7;
    DrawSmooth(hps, box,
               [=](double x, double y) -> Sample
               {
                   // Runs from 0 at the tip to 1 at the base for both directions, and the
                   // triangle's half height grows with it from 0 to half.
                   const double along = left ? (x - tip) / (base - tip) : (tip - x) / (tip - base);
                   if (along < 0 || along > 1)
                   {
                       return {0, 0};
                   }
                   return {color, std::abs(y - cy) <= half * along ? 1.0 : 0.0};
               });
}

void DrawPageButton(HWND hwnd, HPS hps, const State& state, const RECTL& rect, Pressed button,
                    const Colors& c)
{
    const bool enabled = !IsDisabled(hwnd) && CanTurn(state, button);
    look::ButtonColors colors = c.button;
    // The button stands on the sheet and not beside the book, so its surroundings have the sheet's
    // colour.
    colors.around = c.sheet;
    // Drawn pressed only while the pointer is over it, so the user sees whether letting go would
    // turn the page.
    const look::FaceState face{state.pressed == button && state.pressedInside, false, !enabled};
    const RECTL content = look::DrawButtonFace(hps, rect, colors, face);
    DrawArrow(hps, content, button == Pressed::Previous, enabled ? c.arrow : c.button.disabledText);
}

ULONG StatusAlignment(ULONG style)
{
    if ((style & BKS_STATUSTEXTCENTER) != 0)
    {
        return DT_CENTER;
    }
    return (style & BKS_STATUSTEXTRIGHT) != 0 ? DT_RIGHT : DT_LEFT;
}

void Paint(HWND hwnd)
{
    // The part that needs painting. It is used to skip costly pieces; the rest is drawn in full
    // each time.
    RECTL paint{};
    const HPS hps = WinBeginPaint(hwnd, 0, &paint);
    if (hps == 0)
    {
        return;
    }
    State* state = StateOf(hwnd);
    look::PrepareSpace(hps, hwnd);
    const Colors c = ColorsOf(hwnd);
    RECTL window{};
    WinQueryWindowRect(hwnd, &window);
    WinFillRect(hps, &window, c.around);
    // The background is painted even without a state, and WinEndPaint is still due once
    // WinBeginPaint has succeeded.
    if (state == nullptr)
    {
        WinEndPaint(hps);
        return;
    }
    const Geometry g = GeometryOf(hwnd, *state);
    DrawBackPages(hps, g, c);
    // The tabs of the other pages lie behind the sheet, the top one before it.
    const Tab* topTab = nullptr;
    for (const Tab& tab : g.tabs)
    {
        if (tab.id == state->top)
        {
            topTab = &tab;
            continue;
        }
        const Page* page = Find(*state, tab.id);
        if (page != nullptr && Intersects(tab.rect, paint))
        {
            DrawTab(hwnd, hps, g, *page, tab, c, false, false);
        }
    }
    // Has to come after the back pages and the other tabs, whose inner parts it covers, and before
    // the binding, the top tab and the status row, which lie on it.
    Frame(hps, g.sheet, c.sheet, c.border);
    if ((Style(hwnd) & BKS_SPIRALBIND) != 0)
    {
        DrawSpiral(hps, g, c, paint);
    }
    else
    {
        DrawSolidBinding(hps, g, c);
    }
    if (topTab != nullptr)
    {
        if (const Page* page = Find(*state, topTab->id))
        {
            DrawTab(hwnd, hps, g, *page, *topTab, c, true, WinQueryFocus(HWND_DESKTOP) == hwnd);
        }
    }
    // A line one pixel high just above the status row, in the gap the page area leaves free, so
    // page windows do not cover it.
    Fill(hps, g.statusRow.xLeft + 2, g.statusRow.yTop, g.statusRow.xRight - 2, g.statusRow.yTop + 1,
         c.separator);
    const Page* top = Find(*state, state->top);
    if (top != nullptr && (top->style & BKA_STATUSTEXTON) != 0 && !top->status.empty())
    {
        RECTL line = g.statusText;
        WinDrawText(hps, LONG(top->status.size()), top->status.c_str(), &line, c.text, 0,
                    StatusAlignment(Style(hwnd)) | DT_VCENTER | DT_SINGLELINE);
    }
    // The page buttons' arrows are the dearest part: a status line does
    // without them.
    for (auto [rect, button] :
         {std::pair{g.previous, Pressed::Previous}, std::pair{g.next, Pressed::Next}})
    {
        if (Intersects(rect, paint))
        {
            DrawPageButton(hwnd, hps, *state, rect, button, c);
        }
    }
    WinEndPaint(hps);
}

// ---- the window ------------------------------------------------------------

MRESULT Create(HWND hwnd)
{
    auto* state = new (std::nothrow) State;
    // Answering TRUE to WM_CREATE stops the window from being made. Deleting a null state is
    // harmless, so one path serves both failures.
    if (state == nullptr || !WinSetWindowPtr(hwnd, kWordState, state))
    {
        delete state;
        return MRFROMLONG(TRUE);
    }
    MeasureFont(hwnd, *state);
    return MRFROMLONG(FALSE);
}

MRESULT Destroy(HWND hwnd)
{
    State* state = StateOf(hwnd);
    if (state != nullptr)
    {
        // Without this the page windows' replaced procedure would go on sending keys to a notebook
        // that no longer exists.
        for (const Page& page : state->pages)
        {
            if (page.window != 0)
            {
                Unwatch(page.window);
            }
        }
        // Cleared before the delete, so a message arriving later finds no state and goes to the
        // default procedure.
        WinSetWindowPtr(hwnd, kWordState, nullptr);
        delete state;
    }
    return nullptr;
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE)
    {
        return Create(hwnd);
    }
    if (msg == WM_DESTROY)
    {
        return Destroy(hwnd);
    }
    State* state = StateOf(hwnd);
    // Messages before WM_CREATE and after WM_DESTROY come through here; every handler below can
    // count on a state.
    if (state == nullptr)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg)
    {
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_SIZE:
        // The window's new size changes the page area, so the pages are moved before the book is
        // drawn again.
        PlacePages(hwnd, *state);
        Redraw(hwnd);
        return nullptr;
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        // In this order: the font sets the height of the status row, that sets the page area, and
        // the pages are placed by it.
        MeasureFont(hwnd, *state);
        PlacePages(hwnd, *state);
        Redraw(hwnd);
        return nullptr;
    case WM_ENABLE:
        // A notebook disabled while a page button is held lets go of it and of the capture, since
        // it should no longer turn pages.
        if (SHORT1FROMMP(mp1) == FALSE)
        {
            EndPress(hwnd, *state);
        }
        Redraw(hwnd);
        return nullptr;
    case WM_SETFOCUS:
        // The top tab's focus frame is drawn from the current focus, so it has to be repainted
        // when the focus comes or goes.
        Redraw(hwnd);
        return nullptr;
    case WM_BUTTON1DOWN:
    // The second press of a fast pair counts as a press of its own, so quick clicks on a page
    // button turn one page each.
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd, *state, mp1);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, *state, mp1, mp2);
    case WM_BUTTON1UP:
        return ButtonUp(hwnd, *state, mp1);
    case WM_CHAR:
        return Char(hwnd, *state, mp1, mp2);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(LONG(DLGC_TABONCLICK));
    case WM_MATCHMNEMONIC:
        // The tabs' mnemonics are the notebook's own (see Char).
        return MRFROMLONG(FALSE);
    case BKM_INSERTPAGE:
        return InsertPage(hwnd, *state, mp1, mp2);
    case BKM_DELETEPAGE:
        return DeletePage(hwnd, *state, mp1, mp2);
    case BKM_QUERYPAGEID:
        return QueryPageId(*state, mp1, mp2);
    case BKM_QUERYPAGECOUNT:
        return QueryPageCount(*state, mp1, mp2);
    case BKM_TURNTOPAGE:
        return TurnToPage(hwnd, *state, mp1);
    case BKM_SETPAGEWINDOWHWND:
        return SetPageWindow(hwnd, *state, mp1, mp2);
    case BKM_QUERYPAGEWINDOWHWND:
        return QueryPageWindow(*state, mp1);
    case BKM_SETPAGEDATA:
        return SetPageData(*state, mp1, mp2);
    case BKM_QUERYPAGEDATA:
        return QueryPageData(*state, mp1);
    case BKM_SETTABTEXT:
        return SetTabText(hwnd, *state, mp1, mp2);
    case BKM_SETSTATUSLINETEXT:
        return SetStatusText(hwnd, *state, mp1, mp2);
    case BKM_QUERYTABTEXT:
        return QueryText(*state, mp1, mp2, true);
    case BKM_QUERYSTATUSLINETEXT:
        return QueryText(*state, mp1, mp2, false);
    case BKM_SETDIMENSIONS:
        return SetDimensions(hwnd, *state, mp1, mp2);
    case BKM_QUERYTABBITMAP:
        return QueryTabBitmap(*state, mp1);
    case BKM_SETTABBITMAP:
        return SetTabBitmap(hwnd, *state, mp1, mp2);
    case BKM_CALCPAGERECT:
        return CalcPageRect(hwnd, *state, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

// Has to succeed before a WC_NOTEBOOK window can be made. CS_SIZEREDRAW has the whole window
// painted after a change of size, which suits a layout that hangs on all four edges.
bool RegisterClass()
{
    return RegisterSystemClass(WC_NOTEBOOK, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::notebook
