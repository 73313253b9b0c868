// The list box (WC_LISTBOX): a column of UTF-8 text items, each with a handle
// of the caller's, in one of three selection modes (the style says which):
//   single     one item at most is selected; clicks and the cursor keys
//              select the item they reach;
//   multiple   (LS_MULTIPLESEL) a click or the space bar toggles an item; the
//              cursor keys only move the cursor;
//   extended   (LS_EXTENDEDSEL, with or without LS_MULTIPLESEL) a click
//              selects one item, Ctrl+click toggles one, Shift+click and the
//              Shift+cursor keys select the range from the anchor.
// The cursor item wears the focus frame while the list box has the focus.
//
// A vertical scroll bar appears when the items do not fit; LS_HORZSCROLL adds
// a horizontal one, always shown, for texts wider than the box. Both are
// WC_SCROLLBAR children that report to the list box. Without LS_NOADJUSTPOS
// the box keeps its height to whole rows. With LS_OWNERDRAW the owner is
// asked for the row height (WM_MEASUREITEM, answering the height in the low
// word) and draws each row (WM_DRAWITEM, answering TRUE when it drew it).
//
// The owner hears WM_CONTROL (MPFROM2SHORT(id, LN_*), the list box) on
// LN_SELECT (every press on an item, except the second of a double click
// that changes nothing; every selection change by the keyboard; LM_SELECTITEM
// when it changes the selection), LN_ENTER (Enter, a double click on an item),
// LN_SCROLL (whenever the rows scroll, except by inserts and deletes),
// LN_SETFOCUS and LN_KILLFOCUS.
//
// Sorted inserts compare the texts case-insensitively (case-folded, then
// character by character); texts that differ only in case keep the order of
// their bytes, so the order is the same whatever the order of the inserts.
#include "pm/controls/ListBox.h"

#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/ControlWindow.h"
#include "pm/controls/Look.h"
#include "pm/controls/ScrollBar.h"

#include <algorithm>
#include <cstring>
#include <glib.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace pm::listbox
{
namespace
{

// ---- state -----------------------------------------------------------------

constexpr LONG kWordState = 0; // the State, as a pointer
// Room in the window's own data for the one pointer kept at kWordState; StateOf reads it and
// Create and Destroy write it.
constexpr ULONG kWindowData = sizeof(void*);

constexpr LONG kBorder = 1;  // the frame around the items
constexpr LONG kTextPad = 3; // between the item's left edge and its text
// Item indexes and counts travel through messages as signed 16-bit values, where negative ones are
// the LIT_ codes. With at most 0x7FFF items the highest index is 0x7FFE, so an index can't be
// mistaken for a code.
constexpr LONG kMaxItems = 0x7FFF;
constexpr LONG kWheelLines = 3;     // rows per notch of the wheel
constexpr ULONG kDragRepeatMs = 60; // rows scroll by while a drag holds beyond them

// Window ids of the two child bars, which MakeBar gives them.
constexpr USHORT kVerticalId = 0x7FF0;
constexpr USHORT kHorizontalId = 0x7FF1;

// One row of the list. The item owns its text; the handle is the caller's value, stored and given
// back without being used here except to pass it to the owner when drawing.
struct Item
{
    std::string text;
    ULONG handle = 0;
    bool selected = false;
    // A cache: whatever changes the text or the font must set it back to -1, or the horizontal
    // range would be reckoned from the old width.
    LONG width = -1; // of the text, in pixels; -1 until measured
};

// The data of one list box window, made by Create and deleted by Destroy. The scroll positions
// depend on the item count, the row height and the window size, so code that changes one of these
// calls Changed, or Layout, afterwards.
struct State
{
    std::vector<std::unique_ptr<Item>> items; // pointers, so that inserts move little
    // Kept from 0 to MaxTop by Layout and MoveScrollPosition.
    LONG top = 0;                             // the first row shown
    // 0 when the list is empty, so code that indexes items with it must check the count first.
    LONG cursor = 0;                          // the cursor item (when there are items)
    LONG anchor = 0;                          // where Shift ranges start (extended selection)
    LONG xOffset = 0;                         // pixels scrolled to the left
    LONG fixedHeight = 0; // the row height set by LM_SETITEMHEIGHT or WM_MEASUREITEM
    // Used while fixedHeight is 0; a fixed height takes precedence over it.
    LONG fontHeight = 0;  // of the font's rows; 0: measure again
    LONG widest = -1;     // the widest text; -1: measure again
    HWND vertical = 0;
    // Stays 0 without LS_HORZSCROLL, so code that uses the bars tests them for 0.
    HWND horizontal = 0;
    bool tracking = false;    // button 1 went down on an item; the box holds the capture
    // Decided at the press: true in single selection, and in extended selection unless Ctrl was
    // down. In multiple selection a drag leaves the items as they are.
    bool dragSelects = false; // moving the pointer while tracking selects
};

// How clicks and keys select, worked out from the window style by ModeOf at each use and not
// stored in the State.
enum class Mode
{
    Single,
    Multiple,
    Extended,
};

// Null before Create has stored the pointer and after Destroy has cleared it. Code that sends
// messages out and goes on afterwards asks again here to learn whether the box still exists.
State* StateOf(HWND hwnd)
{
    return static_cast<State*>(WinQueryWindowPtr(hwnd, kWordState));
}

using controls::Notify;
using controls::Redraw;
using controls::Style;

Mode ModeOf(HWND hwnd)
{
    const ULONG style = Style(hwnd);
    // Tested first, so LS_EXTENDEDSEL wins when LS_MULTIPLESEL is set as well.
    if ((style & LS_EXTENDEDSEL) != 0)
    {
        return Mode::Extended;
    }
    return (style & LS_MULTIPLESEL) != 0 ? Mode::Multiple : Mode::Single;
}

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

bool HasFocus(HWND hwnd)
{
    return WinQueryFocus(HWND_DESKTOP) == hwnd;
}

LONG Count(const State& state)
{
    return LONG(state.items.size());
}

// Rejects the negative LIT_ codes too, so a caller that accepts one of them must test for it
// before calling this.
bool Valid(const State& state, LONG index)
{
    return index >= 0 && index < Count(state);
}

// ---- measures --------------------------------------------------------------

void MeasureFont(HWND hwnd, State& state)
{
    // One presentation space serves both measurements, the row height and the widest text. When
    // none can be had both caches stay as they were, and the next caller that needs them tries
    // again.
    const HPS hps = WinGetPS(hwnd);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    FONTMETRICS metrics{};
    if (GpiQueryFontMetrics(hps, sizeof(metrics), &metrics))
    {
        // Two pixels more than the font's line, and at least 4, so that RowHeight has a positive
        // number to divide by.
        state.fontHeight = std::max<LONG>(metrics.lMaxBaselineExt + 2, 4);
    }
    if (state.widest < 0)
    {
        LONG widest = 0;
        for (const std::unique_ptr<Item>& entry : state.items)
        {
            Item& item = *entry;
            // Items measured earlier keep their width, so after one text changed the loop measures
            // that one and merely compares the others.
            if (item.width < 0)
            {
                POINTL box[TXTBOX_COUNT] = {};
                GpiQueryTextBox(hps, LONG(item.text.size()), item.text.c_str(), TXTBOX_COUNT, box);
                // The concatenation point is where a following text would begin, so its x is the
                // advance width of this text.
                item.width = std::max<LONG>(box[TXTBOX_CONCAT].x, 0);
            }
            widest = std::max(widest, item.width);
        }
        state.widest = widest;
    }
    WinReleasePS(hps);
}

// Measures a single text, which lets InsertItem keep the widest text up to date without going
// through the whole list. Answers 0 when there is no presentation space.
LONG TextWidth(HWND hwnd, const std::string& text)
{
    const HPS hps = WinGetPS(hwnd);
    if (hps == 0)
    {
        return 0;
    }
    look::PrepareSpace(hps, hwnd);
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, LONG(text.size()), text.c_str(), TXTBOX_COUNT, box);
    WinReleasePS(hps);
    return std::max<LONG>(box[TXTBOX_CONCAT].x, 0);
}

// Height of a row in pixels, greater than 0 on each path because callers divide by it. A fixed
// height wins, then the font's; 16 stands in while the font can't be measured, and since
// fontHeight is still 0 then, the next call measures again.
LONG RowHeight(HWND hwnd, State& state)
{
    if (state.fixedHeight > 0)
    {
        return state.fixedHeight;
    }
    if (state.fontHeight == 0)
    {
        MeasureFont(hwnd, state);
    }
    return state.fontHeight > 0 ? state.fontHeight : 16;
}

// Measures when the cache is empty. If measuring fails the cache holds -1, which is turned into 0
// here so that no negative width enters the scroll range.
LONG Widest(HWND hwnd, State& state)
{
    if (state.widest < 0)
    {
        MeasureFont(hwnd, state);
    }
    return std::max<LONG>(state.widest, 0);
}

// Follows the style and not the existence of the child, so the space for the bar is set aside even
// if the bar could not be created.
bool HasHorizontalBar(HWND hwnd)
{
    return (Style(hwnd) & LS_HORZSCROLL) != 0;
}

// Reads the bar's own visible style. RowArea depends on this, so Layout has to show or hide the
// bar before it asks for anything horizontal.
bool VerticalBarShown(const State& state)
{
    return state.vertical != 0 && (WinQueryWindowULong(state.vertical, QWL_STYLE) & WS_VISIBLE);
}

// Where the rows are drawn: inside the frame, beside the scroll bars.
RECTL RowArea(HWND hwnd, const State& state)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    RECTL area{rect.xLeft + kBorder, rect.yBottom + kBorder, rect.xRight - kBorder,
               rect.yTop - kBorder};
    if (HasHorizontalBar(hwnd))
    {
        area.yBottom += scrollbar::kBreadth;
    }
    if (VerticalBarShown(state))
    {
        area.xRight -= scrollbar::kBreadth;
    }
    // A window smaller than its border and bars would give a negative extent; it becomes an empty
    // area instead.
    area.xRight = std::max(area.xRight, area.xLeft);
    area.yTop = std::max(area.yTop, area.yBottom);
    return area;
}

// The rows that fit wholly (at least one).
LONG FullRows(HWND hwnd, State& state)
{
    const RECTL area = RowArea(hwnd, state);
    // Rounds down: an area 98 high with rows of 16 has 6 full rows, and the 2 pixels left show the
    // top of a seventh, which Paint draws and ItemAt can hit.
    return std::max<LONG>((area.yTop - area.yBottom) / RowHeight(hwnd, state), 1);
}

// The greatest first row, which puts the last item in the last full row. With 10 items and 4 full
// rows it is 6, showing items 6 to 9; it is 0 when everything fits.
LONG MaxTop(HWND hwnd, State& state)
{
    return std::max<LONG>(Count(state) - FullRows(hwnd, state), 0);
}

LONG MaxXOffset(HWND hwnd, State& state)
{
    // Returns before Widest is called, so a box without the horizontal bar doesn't measure its
    // texts for the sake of scrolling.
    if (!HasHorizontalBar(hwnd))
    {
        return 0;
    }
    const RECTL area = RowArea(hwnd, state);
    // The padding counts on both sides. A widest text of 200 pixels in an area 150 wide gives 200
    // + 6 - 150 = 56.
    return std::max<LONG>(Widest(hwnd, state) + 2 * kTextPad - (area.xRight - area.xLeft), 0);
}

// Window coordinates grow upwards, so later rows have smaller y values. With yTop 99, rows of 16
// and state.top 2, item 3 has its top at 99 - 16 = 83 and its bottom at 67. The result may lie
// outside the row area; Paint clips and stops accordingly.
RECTL RowRect(HWND hwnd, State& state, LONG index)
{
    const RECTL area = RowArea(hwnd, state);
    const LONG height = RowHeight(hwnd, state);
    const LONG top = area.yTop - (index - state.top) * height;
    return RECTL{area.xLeft, top - height, area.xRight, top};
}

// ---- layout and scrolling --------------------------------------------------

void UpdateScrollBars(HWND hwnd, State& state)
{
    const LONG rows = FullRows(hwnd, state);
    if (state.vertical != 0)
    {
        // Item positions go to the bar as they are: the slider position is the index of the first
        // row, which VerticalScroll relies on when it takes the position back.
        const LONG last = MaxTop(hwnd, state);
        WinSendMsg(state.vertical, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(state.top)),
                   MPFROM2SHORT(0, USHORT(last)));
        // The whole is at least as large as the visible part, so a list shorter than the box gives
        // a thumb that fills the bar.
        WinSendMsg(state.vertical, SBM_SETTHUMBSIZE,
                   MPFROM2SHORT(USHORT(rows), USHORT(std::max(Count(state), rows))), nullptr);
    }
    if (state.horizontal != 0)
    {
        const RECTL area = RowArea(hwnd, state);
        const LONG last = MaxXOffset(hwnd, state);
        const LONG visible = area.xRight - area.xLeft;
        // The horizontal bar counts in pixels. Its message fields are 16 bits wide, so larger
        // ranges are cut to 0x7FFF here while state.xOffset itself may go further.
        WinSendMsg(state.horizontal, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(state.xOffset)),
                   MPFROM2SHORT(0, USHORT(std::min<LONG>(last, 0x7FFF))));
        WinSendMsg(state.horizontal, SBM_SETTHUMBSIZE,
                   MPFROM2SHORT(USHORT(std::min<LONG>(visible, 0x7FFF)),
                                USHORT(std::min<LONG>(visible + last, 0x7FFF))),
                   nullptr);
    }
}

// Shows or hides the vertical scroll bar as the items need, places both bars
// and keeps the scroll positions within their ranges.
void Layout(HWND hwnd, State& state)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const LONG breadth = scrollbar::kBreadth;
    const LONG hBar = HasHorizontalBar(hwnd) ? breadth : 0;
    const LONG height = RowHeight(hwnd, state);
    // The vertical bar takes width and not height, so whether it is needed can be settled before
    // it is shown. A box 100 high without a horizontal bar and with rows of 16 gives (100 - 2) /
    // 16 = 6 rows; six items fit and the seventh brings the bar.
    const LONG rowsWithout =
        std::max<LONG>((rect.yTop - rect.yBottom - 2 * kBorder - hBar) / height, 1);
    const bool needVertical = Count(state) > rowsWithout;
    if (state.vertical != 0)
    {
        const ULONG show = needVertical ? SWP_SHOW : SWP_HIDE;
        // Placed above the horizontal bar when there is one, which leaves the corner between them
        // for Paint to fill.
        WinSetWindowPos(state.vertical, 0, rect.xRight - kBorder - breadth,
                        rect.yBottom + kBorder + hBar, breadth,
                        std::max<LONG>(rect.yTop - rect.yBottom - 2 * kBorder - hBar, 0),
                        SWP_MOVE | SWP_SIZE | show);
    }
    if (state.horizontal != 0)
    {
        const LONG width = rect.xRight - rect.xLeft - 2 * kBorder - (needVertical ? breadth : 0);
        WinSetWindowPos(state.horizontal, 0, rect.xLeft + kBorder, rect.yBottom + kBorder,
                        std::max<LONG>(width, 0), breadth, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    }
    // This must follow the showing or hiding above, because MaxXOffset goes through RowArea, which
    // looks at the bar's visibility. With 4 full rows and the list cut from 10 items to 5, a top
    // of 6 becomes 1.
    state.top = std::clamp<LONG>(state.top, 0, MaxTop(hwnd, state));
    state.xOffset = std::clamp<LONG>(state.xOffset, 0, MaxXOffset(hwnd, state));
    UpdateScrollBars(hwnd, state);
}

// The contents changed: lay out again and draw anew.
void Changed(HWND hwnd, State& state)
{
    Layout(hwnd, state);
    Redraw(hwnd);
}

// Moves one scroll position (state.top or state.xOffset) to wanted, kept
// within 0 to most; true when it moved.
bool MoveScrollPosition(HWND hwnd, State& state, LONG& position, LONG wanted, LONG most)
{
    const LONG clamped = std::clamp<LONG>(wanted, 0, most);
    if (clamped == position)
    {
        return false;
    }
    // The position refers to a field of state, and UpdateScrollBars reads that field, so it is
    // stored before the bars are told.
    position = clamped;
    UpdateScrollBars(hwnd, state);
    Redraw(hwnd);
    return true;
}

// Scrolls so that the row at top comes first; true when it moved.
bool ScrollTo(HWND hwnd, State& state, LONG top)
{
    return MoveScrollPosition(hwnd, state, state.top, top, MaxTop(hwnd, state));
}

// The horizontal counterpart, in pixels. Without LS_HORZSCROLL the range is 0 to 0, so nothing
// moves.
bool ScrollXTo(HWND hwnd, State& state, LONG offset)
{
    return MoveScrollPosition(hwnd, state, state.xOffset, offset, MaxXOffset(hwnd, state));
}

// Scrolls as little as makes the item's row wholly visible.
bool ScrollIntoView(HWND hwnd, State& state, LONG index)
{
    // An item above the view becomes the first row, and one below it becomes the last full row.
    // With top 0 and 4 full rows, item 6 leads to top 6 - 4 + 1 = 3, which shows items 3 to 6. A
    // partly shown bottom row counts as below.
    const LONG rows = FullRows(hwnd, state);
    if (index < state.top)
    {
        return ScrollTo(hwnd, state, index);
    }
    if (index >= state.top + rows)
    {
        return ScrollTo(hwnd, state, index - rows + 1);
    }
    return false;
}

// ---- selection -------------------------------------------------------------

bool SetSelected(State& state, LONG index, bool selected)
{
    // The index must be valid; callers check it. The answer says whether the state changed, from
    // which the callers decide about LN_SELECT.
    Item& item = *state.items[std::size_t(index)];
    if (item.selected == selected)
    {
        return false;
    }
    item.selected = selected;
    return true;
}

// Only the item is selected (none for -1).
bool SelectOnly(State& state, LONG index)
{
    bool changed = false;
    for (LONG i = 0; i < Count(state); ++i)
    {
        // SetSelected stands first so that it runs for each item; the other way round, the first
        // change would short-circuit the rest of the loop.
        changed = SetSelected(state, i, i == index) || changed;
    }
    return changed;
}

// Only the items from a to b (either order) are selected.
bool SelectRange(State& state, LONG a, LONG b)
{
    const LONG low = std::min(a, b);
    const LONG high = std::max(a, b);
    bool changed = false;
    for (LONG i = 0; i < Count(state); ++i)
    {
        changed = SetSelected(state, i, i >= low && i <= high) || changed;
    }
    return changed;
}

// ---- the messages of the list box ------------------------------------------

LONG ShortArg(MPARAM mp)
{
    // The cast to SHORT restores the sign, so that a LIT_ code sent as a 16-bit value arrives as
    // the negative number it stands for.
    return static_cast<SHORT>(SHORT1FROMMP(mp));
}

// Copies the caller's text, so the item doesn't depend on the caller's buffer after the message. A
// null pointer counts as an empty text.
std::string TextArg(MPARAM mp)
{
    const auto* text = static_cast<const char*>(PVOIDFROMMP(mp));
    return text != nullptr ? std::string(text) : std::string();
}

// a before b in ascending order.
bool SortsBefore(const std::string& a, const std::string& b)
{
    gchar* foldedA = g_utf8_casefold(a.c_str(), gssize(a.size()));
    gchar* foldedB = g_utf8_casefold(b.c_str(), gssize(b.size()));
    const int folded =
        std::strcmp(foldedA != nullptr ? foldedA : "", foldedB != nullptr ? foldedB : "");
    g_free(foldedA);
    g_free(foldedB);
    // The bytes decide only between texts that fold alike: "Apple" and "apple" both fold to
    // "apple", and "Apple" goes first because A has the smaller byte.
    return folded != 0 ? folded < 0 : a < b;
}

// Finds the place by binary search, so the list must already be in the same order; an index from
// an unsorted list is valid but its place means little. upper_bound goes past equal texts, so a
// duplicate lands after those already there. Descending order is had by swapping the two sides of
// the comparison.
LONG SortedPosition(const State& state, const std::string& text, bool descending)
{
    const auto at = std::upper_bound(
        state.items.begin(), state.items.end(), text,
        [descending](const std::string& t, const std::unique_ptr<Item>& item)
        { return descending ? SortsBefore(item->text, t) : SortsBefore(t, item->text); });
    return LONG(at - state.items.begin());
}

// Adds an item at a given index, at the end or at its sorted place, and answers its index,
// LIT_ERROR or LIT_MEMERROR. Insertion doesn't select the item or tell the owner.
MRESULT InsertItem(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG where = ShortArg(mp1);
    if (Count(state) >= kMaxItems)
    {
        return MRFROMSHORT(USHORT(LIT_MEMERROR));
    }
    std::string text = TextArg(mp2);
    LONG index = 0;
    switch (where)
    {
    case LIT_END:
        index = Count(state);
        break;
    case LIT_SORTASCENDING:
    case LIT_SORTDESCENDING:
        index = SortedPosition(state, text, where == LIT_SORTDESCENDING);
        break;
    default:
        // Negative values other than the three codes above are errors. An index beyond the end is
        // brought back to it: 9 in a list of 4 inserts at 4.
        if (where < 0)
        {
            return MRFROMSHORT(USHORT(LIT_ERROR));
        }
        index = std::min(where, Count(state));
        break;
    }
    try
    {
        auto item = std::make_unique<Item>();
        item->text = std::move(text);
        state.items.insert(state.items.begin() + index, std::move(item));
    }
    catch (const std::bad_alloc&)
    {
        return MRFROMSHORT(USHORT(LIT_MEMERROR));
    }
    // The cursor and the anchor stay with their items, not with their numbers: with the cursor on
    // 2, an insert at 1 moves it to 3. The first item of an empty list is left out, since the
    // cursor must stay 0 there.
    if (Count(state) > 1)
    {
        if (index <= state.cursor)
        {
            ++state.cursor;
        }
        if (index <= state.anchor)
        {
            ++state.anchor;
        }
    }
    // While the widest text is known, one measurement keeps it right. Otherwise the new item joins
    // those to be measured later, so filling a box without a horizontal bar measures no texts
    // here.
    if (HasHorizontalBar(hwnd) && state.widest >= 0)
    {
        Item& item = *state.items[std::size_t(index)];
        item.width = TextWidth(hwnd, item.text);
        state.widest = std::max(state.widest, item.width);
    }
    else
    {
        state.widest = -1; // measured when it is needed
    }
    Changed(hwnd, state);
    return MRFROMSHORT(USHORT(index));
}

// Answers the number of items left, or the unchanged number when the index is invalid.
MRESULT DeleteItem(HWND hwnd, State& state, MPARAM mp1)
{
    const LONG index = ShortArg(mp1);
    if (!Valid(state, index))
    {
        return MRFROMSHORT(USHORT(Count(state)));
    }
    // Read before the erase, which destroys the item.
    const LONG width = state.items[std::size_t(index)]->width;
    state.items.erase(state.items.begin() + index);
    // The widest text may be gone, so the maximum has to be found again. The other items keep
    // their widths, which makes that a comparison and not a new measurement.
    if (width >= state.widest)
    {
        state.widest = -1;
    }
    const LONG last = std::max<LONG>(Count(state) - 1, 0);
    // An item after the deleted one moves down by one, and the cursor goes with it. When the
    // cursor item itself goes, the number stays and so passes to the next item; the minimum below
    // covers the end of the list, as when item 4 of 5 is deleted and the cursor becomes 3.
    if (index < state.cursor)
    {
        --state.cursor;
    }
    if (index < state.anchor)
    {
        --state.anchor;
    }
    state.cursor = std::min(state.cursor, last);
    state.anchor = std::min(state.anchor, last);
    Changed(hwnd, state);
    return MRFROMSHORT(USHORT(Count(state)));
}

// The row height, whether fixed or from the font, survives, since it doesn't depend on the items.
MRESULT DeleteAll(HWND hwnd, State& state)
{
    state.items.clear();
    state.top = 0;
    state.cursor = 0;
    state.anchor = 0;
    state.xOffset = 0;
    state.widest = -1;
    Changed(hwnd, state);
    return MRFROMLONG(TRUE);
}

// LIT_NONE clears the whole selection whatever mp2 says. Otherwise mp2 tells whether to select or
// deselect the item, and how that affects the others depends on the mode. TRUE means the request
// was valid, not that something changed.
MRESULT SelectItem(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG index = ShortArg(mp1);
    const bool select = SHORT1FROMMP(mp2) != FALSE;
    const LONG top = state.top;
    bool changed = false;
    if (index == LIT_NONE)
    {
        changed = SelectOnly(state, -1);
    }
    else if (!Valid(state, index))
    {
        return MRFROMLONG(FALSE);
    }
    else if (ModeOf(hwnd) == Mode::Single)
    {
        // Selecting replaces the old selection and brings the cursor along; deselecting touches
        // this item alone and leaves the cursor where it is.
        changed = select ? SelectOnly(state, index) : SetSelected(state, index, false);
        if (select)
        {
            state.cursor = index;
            state.anchor = index;
            ScrollIntoView(hwnd, state, index);
        }
    }
    else
    {
        // The other items, the cursor and the anchor stay as they are, so a program can build up a
        // selection item by item.
        changed = SetSelected(state, index, select);
    }
    // Worked out before the owner is told, so that state isn't read after a notification, during
    // which the owner may do anything to the box.
    const bool scrolled = top != state.top;
    if (changed)
    {
        Redraw(hwnd);
        Notify(hwnd, LN_SELECT);
    }
    if (scrolled)
    {
        Notify(hwnd, LN_SCROLL);
    }
    return MRFROMLONG(TRUE);
}

// Walks the selection: LIT_FIRST gives the first selected item, and passing each answer back gives
// the next, until LIT_NONE. With items 1 and 4 selected the answers are 1, 4 and LIT_NONE.
MRESULT QuerySelection(const State& state, MPARAM mp1)
{
    const LONG after = ShortArg(mp1);
    // Tested before the range check, because LIT_CURSOR is itself less than LIT_FIRST and would be
    // turned away there.
    if (after == LIT_CURSOR)
    {
        return MRFROMSHORT(USHORT(Count(state) > 0 ? state.cursor : LIT_NONE));
    }
    if (after < LIT_FIRST)
    {
        return MRFROMSHORT(USHORT(LIT_NONE));
    }
    for (LONG i = after + 1; i < Count(state); ++i)
    {
        if (state.items[std::size_t(i)]->selected)
        {
            return MRFROMSHORT(USHORT(i));
        }
    }
    return MRFROMSHORT(USHORT(LIT_NONE));
}

// The item keeps its place, handle and selection. A sorted list isn't sorted again, so a changed
// text can put later sorted inserts in unexpected places.
MRESULT SetItemText(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG index = ShortArg(mp1);
    if (!Valid(state, index))
    {
        return MRFROMLONG(FALSE);
    }
    Item& item = *state.items[std::size_t(index)];
    item.text = TextArg(mp2);
    item.width = -1;
    // The old text may have been the widest, so the maximum is dropped along with the item's own
    // width.
    state.widest = -1;
    Changed(hwnd, state);
    return MRFROMLONG(TRUE);
}

// The length in bytes, not characters, and without the terminator; a buffer for LM_QUERYITEMTEXT
// needs one byte more. Longer texts answer 0x7FFF, so that the length isn't taken for a negative
// code.
MRESULT QueryItemTextLength(const State& state, MPARAM mp1)
{
    const LONG index = ShortArg(mp1);
    if (!Valid(state, index))
    {
        return MRFROMSHORT(USHORT(LIT_ERROR));
    }
    return MRFROMSHORT(
        USHORT(std::min<std::size_t>(state.items[std::size_t(index)]->text.size(), 0x7FFF)));
}

// The text cut to the buffer, never inside a UTF-8 character, and terminated.
MRESULT QueryItemText(const State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG index = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const std::size_t size = SHORT2FROMMP(mp1);
    char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
    // A size of 0 must stop here, since size - 1 below would wrap round to a huge number.
    if (buffer == nullptr || size == 0)
    {
        return MRFROMSHORT(0);
    }
    if (!Valid(state, index))
    {
        buffer[0] = '\0';
        return MRFROMSHORT(0);
    }
    const std::string& text = state.items[std::size_t(index)]->text;
    std::size_t length = std::min(text.size(), size - 1);
    // A byte of the form 10xxxxxx continues a character, so a cut in front of one would split it.
    // For "aé" (61 C3 A9) and a buffer of 3, the length starts at 2, the byte there is A9, and it
    // goes back to 1: the caller gets "a".
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    {
        --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return MRFROMSHORT(USHORT(length));
}

// Doesn't redraw, so an owner whose drawing depends on the handle sees the new one at the next
// paint.
MRESULT SetItemHandle(State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG index = ShortArg(mp1);
    if (!Valid(state, index))
    {
        return MRFROMLONG(FALSE);
    }
    state.items[std::size_t(index)]->handle = LONGFROMMP(mp2);
    return MRFROMLONG(TRUE);
}

// An invalid index answers 0, the same as an item whose handle was not set.
MRESULT QueryItemHandle(const State& state, MPARAM mp1)
{
    const LONG index = ShortArg(mp1);
    return Valid(state, index) ? MRFROMLONG(LONG(state.items[std::size_t(index)]->handle))
                               : MRFROMLONG(0);
}

MRESULT SetTopIndex(HWND hwnd, State& state, MPARAM mp1)
{
    const LONG index = ShortArg(mp1);
    if (!Valid(state, index))
    {
        return MRFROMLONG(FALSE);
    }
    // The position is limited by MaxTop, so the item need not end up first: with 10 items and 4
    // full rows, asking for 8 gives 6. The answer is TRUE all the same.
    if (ScrollTo(hwnd, state, index))
    {
        Notify(hwnd, LN_SCROLL);
    }
    return MRFROMLONG(TRUE);
}

// The case-folded text, for comparisons that disregard case; it is not meant for display.
std::string Folded(const std::string& text)
{
    gchar* folded = g_utf8_casefold(text.c_str(), gssize(text.size()));
    std::string result = folded != nullptr ? folded : "";
    g_free(folded);
    return result;
}

// From the item after the start, round to the start itself.
MRESULT SearchString(const State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT flags = SHORT1FROMMP(mp1);
    const LONG start = static_cast<SHORT>(SHORT2FROMMP(mp1));
    // LIT_FIRST starts the search at item 0. On an empty list it is the one start accepted, and
    // the loop then has nothing to do.
    if (start != LIT_FIRST && !Valid(state, start))
    {
        return MRFROMSHORT(USHORT(LIT_ERROR));
    }
    const bool exact = (flags & LSS_CASESENSITIVE) != 0;
    // The wanted text is folded once here, while the items' texts are folded one at a time as the
    // search reaches them.
    const std::string wanted = exact ? TextArg(mp2) : Folded(TextArg(mp2));
    const LONG count = Count(state);
    for (LONG step = 1; step <= count; ++step)
    {
        // With 5 items and start 3 the order is 4, 0, 1, 2, 3; from LIT_FIRST (-1) it is 0 to 4.
        // Adding count keeps the sum from being negative before the remainder is taken.
        const LONG index = (std::max<LONG>(start, -1) + step + count) % count;
        const std::string& raw = state.items[std::size_t(index)]->text;
        const std::string text = exact ? raw : Folded(raw);
        bool found = false;
        // Substring takes precedence when both flags are given; with neither, the whole text must
        // match.
        if ((flags & LSS_SUBSTRING) != 0)
        {
            found = text.find(wanted) != std::string::npos;
        }
        else if ((flags & LSS_PREFIX) != 0)
        {
            found = text.compare(0, wanted.size(), wanted) == 0;
        }
        else
        {
            found = text == wanted;
        }
        if (found)
        {
            return MRFROMSHORT(USHORT(index));
        }
    }
    return MRFROMSHORT(USHORT(LIT_NONE));
}

MRESULT SetItemHeight(HWND hwnd, State& state, MPARAM mp1)
{
    const LONG height = LONG(LONGFROMMP(mp1));
    // Zero can't be accepted, because RowHeight takes it to mean that no height was fixed. Once
    // set, the height can be replaced by this message but not given back to the font.
    if (height <= 0 || height > 0x7FFF)
    {
        return MRFROMLONG(FALSE);
    }
    state.fixedHeight = height;
    Changed(hwnd, state);
    return MRFROMLONG(TRUE);
}

// ---- the user's selection --------------------------------------------------

// A click (or a drag) reached the item.
bool ClickItem(HWND hwnd, State& state, LONG index, USHORT kc)
{
    // The index must be valid. The answer tells whether the selection changed; telling the owner
    // is left to the caller.
    bool changed = false;
    switch (ModeOf(hwnd))
    {
    case Mode::Single:
        changed = SelectOnly(state, index);
        break;
    case Mode::Multiple:
        changed = SetSelected(state, index, !state.items[std::size_t(index)]->selected);
        break;
    case Mode::Extended:
        if ((kc & KC_SHIFT) != 0)
        {
            // The anchor stays put, so successive Shift+clicks turn about the same item: with
            // anchor 2, a Shift+click on 5 selects 2 to 5, and a following one on 1 selects 1 to
            // 2.
            changed = SelectRange(state, state.anchor, index);
        }
        else if ((kc & KC_CTRL) != 0)
        {
            changed = SetSelected(state, index, !state.items[std::size_t(index)]->selected);
            state.anchor = index;
        }
        else
        {
            changed = SelectOnly(state, index);
            state.anchor = index;
        }
        break;
    }
    state.cursor = index;
    ScrollIntoView(hwnd, state, index);
    // Drawn even when the selection is unchanged, since the focus frame may have moved with the
    // cursor.
    Redraw(hwnd);
    return changed;
}

// The cursor went to the item by the keyboard.
bool MoveCursor(HWND hwnd, State& state, LONG index, USHORT kc)
{
    bool changed = false;
    switch (ModeOf(hwnd))
    {
    case Mode::Single:
        changed = SelectOnly(state, index);
        break;
    case Mode::Multiple:
        break;
    case Mode::Extended:
        if ((kc & KC_SHIFT) != 0)
        {
            changed = SelectRange(state, state.anchor, index);
        }
        else if ((kc & KC_CTRL) == 0)
        {
            changed = SelectOnly(state, index);
            state.anchor = index;
        }
        break;
    }
    state.cursor = index;
    ScrollIntoView(hwnd, state, index);
    Redraw(hwnd);
    return changed;
}

// ---- the mouse -------------------------------------------------------------

LONG PointX(MPARAM mp1)
{
    return static_cast<SHORT>(SHORT1FROMMP(mp1));
}

LONG PointY(MPARAM mp1)
{
    return static_cast<SHORT>(SHORT2FROMMP(mp1));
}

// The item under the point's row, or -1 below the last one or outside.
LONG ItemAt(HWND hwnd, State& state, LONG x, LONG y)
{
    const RECTL area = RowArea(hwnd, state);
    // The right and top edges are exclusive, as for the rectangles that are drawn.
    if (x < area.xLeft || x >= area.xRight || y < area.yBottom || y >= area.yTop)
    {
        return -1;
    }
    // The topmost pixel is yTop - 1, hence the 1. With yTop 99 and rows of 16, y 98 to 83 belong
    // to the first row shown and y 82 to the second, in agreement with RowRect.
    const LONG index = state.top + (area.yTop - 1 - y) / RowHeight(hwnd, state);
    return Valid(state, index) ? index : -1;
}

// Ends a press or drag from wherever it is noticed: the button's release, loss of focus or
// capture, disabling, destruction. Calling it without a drag in progress does nothing.
void EndTracking(HWND hwnd, State& state)
{
    if (!state.tracking)
    {
        return;
    }
    // Cleared before the capture is let go, so that a nested call finds nothing left to end.
    state.tracking = false;
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL);
    // Another window may have taken the capture meanwhile, and it must not lose it here.
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
}

// Every press on an item tells LN_SELECT; the second press of a double click
// only when it changed the selection.
MRESULT ButtonDown(HWND hwnd, MPARAM mp1, MPARAM mp2, bool second = false)
{
    if (IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    // Taking the focus sends messages to the box and to others, so it comes before the item is
    // looked up and not after.
    if (!HasFocus(hwnd))
    {
        WinSetFocus(HWND_DESKTOP, hwnd);
    }
    State* const live = StateOf(hwnd); // the focus change may have changed anything
    if (live == nullptr)
    {
        return MRFROMLONG(TRUE);
    }
    const LONG index = ItemAt(hwnd, *live, PointX(mp1), PointY(mp1));
    if (index < 0)
    {
        return MRFROMLONG(TRUE);
    }
    const USHORT kc = SHORT2FROMMP(mp2);
    live->tracking = true;
    live->dragSelects =
        ModeOf(hwnd) == Mode::Single || (ModeOf(hwnd) == Mode::Extended && (kc & KC_CTRL) == 0);
    // With the capture, moves and the release reach the box even when the pointer has left it;
    // without it, a release outside would go unseen and the tracking would go on.
    WinSetCapture(HWND_DESKTOP, hwnd);
    // ClickItem has to be the left operand: it does the selecting, and with !second first it would
    // be skipped for an ordinary press.
    if (ClickItem(hwnd, *live, index, kc) || !second)
    {
        Notify(hwnd, LN_SELECT);
    }
    return MRFROMLONG(TRUE);
}

// The second press of a double click acts as a press, then enters the item.
MRESULT DoubleClick(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    ButtonDown(hwnd, mp1, mp2, true);
    State* const live = StateOf(hwnd);
    // Looked up and checked afresh, since the owner may have disabled, emptied or destroyed the
    // box when told of the selection. A double click on the empty space below the items enters
    // nothing.
    if (live != nullptr && !IsDisabled(hwnd) && ItemAt(hwnd, *live, PointX(mp1), PointY(mp1)) >= 0)
    {
        Notify(hwnd, LN_ENTER);
    }
    return MRFROMLONG(TRUE);
}

// Dragging reached the point's row: above or below the rows it moves one row
// further, and goes on doing so with the timer while the pointer stays there.
void DragTo(HWND hwnd, State& state, LONG y)
{
    const RECTL area = RowArea(hwnd, state);
    const bool outside = y >= area.yTop || y < area.yBottom;
    // Settled before the early return further down, so a pointer held still outside the rows keeps
    // its timer even when the cursor can go no further.
    if (outside)
    {
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL, kDragRepeatMs);
    }
    else
    {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL);
    }
    LONG index = 0;
    if (y >= area.yTop)
    {
        // One row beyond the view, which ScrollIntoView then brings in. With top 3 and 4 full
        // rows, a pointer above the rows asks for item 2 and one below for item 7.
        index = state.top - 1;
    }
    else if (y < area.yBottom)
    {
        index = state.top + FullRows(hwnd, state);
    }
    else
    {
        index = state.top + (area.yTop - 1 - y) / RowHeight(hwnd, state);
    }
    // The list must not be empty, or the upper bound would be less than the lower one; MouseMove
    // and Timer check that beforehand.
    index = std::clamp<LONG>(index, 0, Count(state) - 1);
    // Small movements within one row end here, so the owner isn't told again and again of the same
    // selection.
    if (index == state.cursor)
    {
        return;
    }
    const LONG top = state.top;
    // In extended selection the range runs from the anchor left by the press, so dragging back
    // shrinks it again. Multiple selection doesn't get here, because dragSelects is false for it.
    const bool changed = ModeOf(hwnd) == Mode::Single ? SelectOnly(state, index)
                                                      : SelectRange(state, state.anchor, index);
    state.cursor = index;
    ScrollIntoView(hwnd, state, index);
    Redraw(hwnd);
    // Taken before the first notification, after which state is no longer read.
    const bool scrolled = top != state.top;
    if (changed)
    {
        Notify(hwnd, LN_SELECT);
    }
    if (scrolled)
    {
        Notify(hwnd, LN_SCROLL);
    }
}

MRESULT MouseMove(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    // The capture can be lost without a button release reaching the box; the next move notices it
    // and ends the drag instead of selecting on.
    if (state.tracking && WinQueryCapture(HWND_DESKTOP) != hwnd)
    {
        EndTracking(hwnd, state);
    }
    if (state.tracking && state.dragSelects && Count(state) > 0)
    {
        DragTo(hwnd, state, PointY(mp1));
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT Timer(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    if (SHORT1FROMMP(mp1) != TID_SCROLL)
    {
        return WinDefWindowProc(hwnd, WM_TIMER, mp1, mp2);
    }
    // The conditions for dragging may have ceased since the timer was started, for instance when
    // the items were deleted. The timer is stopped then, or it would keep firing for nothing.
    if (!state.tracking || !state.dragSelects || Count(state) == 0 ||
        WinQueryCapture(HWND_DESKTOP) != hwnd)
    {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, TID_SCROLL);
        return nullptr;
    }
    // A timer message doesn't carry the position, so the pointer is asked for on the desktop and
    // converted to the window's coordinates.
    POINTL pointer{};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &pointer, 1);
    DragTo(hwnd, state, pointer.y);
    return nullptr;
}

// Turns notches into rows, or into pixels for a sideways wheel. A positive count moves towards the
// start vertically: from top 10, two notches lead to 10 - 2 * 3 = 4. Sideways, one notch with rows
// of 16 adds 48 pixels.
MRESULT Wheel(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG notches = static_cast<SHORT>(SHORT1FROMMP(mp2));
    const bool sideways = (CHAR3FROMMP(mp2) & WHEEL_HORIZONTAL) != 0;
    bool moved = false;
    if (sideways)
    {
        moved =
            ScrollXTo(hwnd, state, state.xOffset + notches * RowHeight(hwnd, state) * kWheelLines);
    }
    else
    {
        moved = ScrollTo(hwnd, state, state.top - notches * kWheelLines);
    }
    if (moved)
    {
        Notify(hwnd, LN_SCROLL);
        return MRFROMLONG(TRUE);
    }
    // When the box is already at its limit, or everything fits, the message is passed on instead
    // of being answered as handled.
    return WinDefWindowProc(hwnd, WM_MOUSEWHEEL, mp1, mp2);
}

// ---- the scroll bars -------------------------------------------------------

MRESULT VerticalScroll(HWND hwnd, State& state, MPARAM mp2)
{
    const LONG position = static_cast<SHORT>(SHORT1FROMMP(mp2));
    const LONG rows = FullRows(hwnd, state);
    LONG top = state.top;
    switch (SHORT2FROMMP(mp2))
    {
    case SB_LINEUP:
        top -= 1;
        break;
    case SB_LINEDOWN:
        top += 1;
        break;
    case SB_PAGEUP:
        top -= rows;
        break;
    case SB_PAGEDOWN:
        top += rows;
        break;
    case SB_SLIDERTRACK:
    // The position comes with the message and counts for the two slider codes alone. Tracking
    // scrolls during the drag; the final position then often changes nothing, and so isn't
    // announced twice.
    case SB_SLIDERPOSITION:
        top = position;
        break;
    default:
        return nullptr;
    }
    if (ScrollTo(hwnd, state, top))
    {
        Notify(hwnd, LN_SCROLL);
    }
    return nullptr;
}

MRESULT HorizontalScroll(HWND hwnd, State& state, MPARAM mp2)
{
    const LONG position = static_cast<SHORT>(SHORT1FROMMP(mp2));
    const RECTL area = RowArea(hwnd, state);
    // Half a row's height is the step sideways, at least 4 pixels. The cursor keys in Char use the
    // same amount.
    const LONG line = std::max<LONG>(RowHeight(hwnd, state) / 2, 4);
    LONG offset = state.xOffset;
    switch (SHORT2FROMMP(mp2))
    {
    case SB_LINELEFT:
        offset -= line;
        break;
    case SB_LINERIGHT:
        offset += line;
        break;
    case SB_PAGELEFT:
        // A page leaves one step's width of the old view visible: 150 pixels with a step of 8
        // gives 142. In a very narrow box it falls back to a single step.
        offset -= std::max<LONG>(area.xRight - area.xLeft - line, line);
        break;
    case SB_PAGERIGHT:
        offset += std::max<LONG>(area.xRight - area.xLeft - line, line);
        break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
        offset = position;
        break;
    default:
        return nullptr;
    }
    if (ScrollXTo(hwnd, state, offset))
    {
        Notify(hwnd, LN_SCROLL);
    }
    return nullptr;
}

// ---- the keyboard ----------------------------------------------------------

// The next item after the cursor whose text starts with the character.
LONG ItemStartingWith(const State& state, gunichar character)
{
    const gunichar wanted = g_unichar_tolower(character);
    const LONG count = Count(state);
    // Starts after the cursor and comes to the cursor item last, so pressing the same letter again
    // goes round the matching items. With one match that already holds the cursor, it is found
    // again.
    for (LONG step = 1; step <= count; ++step)
    {
        const LONG index = (state.cursor + step) % count;
        const std::string& text = state.items[std::size_t(index)]->text;
        // The validated reader takes the length of the text, so an incomplete character at its end
        // yields an error value and isn't read past.
        if (!text.empty() && g_unichar_tolower(g_utf8_get_char_validated(
                                 text.c_str(), gssize(text.size()))) == wanted)
        {
            return index;
        }
    }
    return -1;
}

// Moves the cursor as the keyboard asks and tells the owner what changed.
void KeyMovesTo(HWND hwnd, State& state, LONG index, USHORT kc)
{
    const LONG top = state.top;
    const bool changed = MoveCursor(hwnd, state, index, kc & (KC_SHIFT | KC_CTRL));
    // Worked out before the notifications, so state isn't touched once the owner has been told.
    const bool scrolled = top != state.top;
    if (changed)
    {
        Notify(hwnd, LN_SELECT);
    }
    if (scrolled)
    {
        Notify(hwnd, LN_SCROLL);
    }
}

// Where a cursor key takes the cursor; none for other keys.
std::optional<LONG> CursorTarget(HWND hwnd, State& state, USHORT vk)
{
    // A page is one row less than the view, so one row stays visible for orientation; in a box
    // with a single row it is 1, to make sure the key still moves.
    const LONG page = std::max<LONG>(FullRows(hwnd, state) - 1, 1);
    switch (vk)
    {
    case VK_UP:
        // The result may lie outside the list, such as -1 from item 0; Char brings it into range,
        // once it knows that there are items.
        return state.cursor - 1;
    case VK_DOWN:
        return state.cursor + 1;
    case VK_PAGEUP:
        return state.cursor - page;
    case VK_PAGEDOWN:
        return state.cursor + page;
    case VK_HOME:
        return 0;
    case VK_END:
        return Count(state) - 1;
    default:
        return std::nullopt;
    }
}

// The space bar toggles the cursor item (multiple selection, Ctrl+Space in
// extended selection) or selects it alone.
void Space(HWND hwnd, State& state, USHORT kc)
{
    const LONG cursor = state.cursor;
    const bool toggles =
        ModeOf(hwnd) == Mode::Multiple || (ModeOf(hwnd) == Mode::Extended && (kc & KC_CTRL) != 0);
    const bool changed =
        toggles ? SetSelected(state, cursor, !state.items[std::size_t(cursor)]->selected)
                : SelectOnly(state, cursor);
    // A later Shift range starts from the item toggled or selected here, as it does after a click.
    state.anchor = cursor;
    Redraw(hwnd);
    if (changed)
    {
        Notify(hwnd, LN_SELECT);
    }
}

// Tries the cursor keys first, then the other virtual keys, then the typed character. A key that
// isn't used goes on to WinDefWindowProc. Releases and Alt combinations do as well, as does
// everything while the box is disabled.
MRESULT Char(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    if ((fs & KC_KEYUP) != 0 || IsDisabled(hwnd) || (fs & KC_ALT) != 0)
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    const LONG count = Count(state);
    if ((fs & KC_VIRTUALKEY) != 0)
    {
        const USHORT vk = SHORT2FROMMP(mp2);
        if (const std::optional<LONG> target = CursorTarget(hwnd, state, vk))
        {
            // Cursor keys count as handled on an empty list too; the check also keeps the upper
            // bound of the clamp from becoming -1.
            if (count > 0)
            {
                KeyMovesTo(hwnd, state, std::clamp<LONG>(*target, 0, count - 1), fs);
            }
            return MRFROMLONG(TRUE);
        }
        switch (vk)
        {
        case VK_LEFT:
        case VK_RIGHT:
            // Without a horizontal bar these two keys mean nothing to the box and are passed on.
            if (HasHorizontalBar(hwnd))
            {
                const LONG line = std::max<LONG>(RowHeight(hwnd, state) / 2, 4);
                if (ScrollXTo(hwnd, state, state.xOffset + (vk == VK_LEFT ? -line : line)))
                {
                    Notify(hwnd, LN_SCROLL);
                }
                return MRFROMLONG(TRUE);
            }
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        case VK_SPACE:
            if (count > 0)
            {
                Space(hwnd, state, fs);
            }
            return MRFROMLONG(TRUE);
        case VK_NEWLINE:
        case VK_ENTER:
            // Sent whatever the selection is, even with no items, so the owner has to query what
            // was entered.
            Notify(hwnd, LN_ENTER);
            return MRFROMLONG(TRUE);
        default:
            break;
        }
    }
    // A character goes to the next item that starts with it.
    const USHORT character = SHORT1FROMMP(mp2);
    // The space is left out because it was dealt with above as a virtual key, and control
    // characters because they start no item's text. Ctrl combinations are passed on.
    if ((fs & KC_CHAR) != 0 && (fs & KC_CTRL) == 0 && character > ' ')
    {
        const LONG index = count > 0 ? ItemStartingWith(state, character) : -1;
        if (index >= 0)
        {
            // The modifiers are dropped on purpose: the Shift that types a capital letter would
            // otherwise extend the range in extended selection.
            KeyMovesTo(hwnd, state, index, 0);
        }
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

MRESULT SetFocus(HWND hwnd, State& state, MPARAM mp2)
{
    const bool gained = SHORT1FROMMP(mp2) != FALSE;
    if (!gained)
    {
        // A drag doesn't outlive the focus; the timer and the capture are given up with it.
        EndTracking(hwnd, state);
    }
    Redraw(hwnd);
    // Comes last, after the box has finished with its own state, since the owner may act on the
    // box when it hears this.
    Notify(hwnd, gained ? LN_SETFOCUS : LN_KILLFOCUS);
    return nullptr;
}

MRESULT Enable(HWND hwnd, State& state, MPARAM mp1)
{
    const BOOL enable = SHORT1FROMMP(mp1) != FALSE ? TRUE : FALSE;
    if (!enable)
    {
        EndTracking(hwnd, state);
    }
    // The bars are windows of their own with their own disabled style, so they are switched along
    // with the box.
    for (HWND bar : {state.vertical, state.horizontal})
    {
        if (bar != 0)
        {
            WinEnableWindow(bar, enable);
        }
    }
    Redraw(hwnd);
    return nullptr;
}

// ---- drawing ---------------------------------------------------------------

struct Colors
{
    LONG text = 0;
    LONG disabledText = 0;
    LONG background = 0;
    LONG hiliteText = 0;
    LONG hiliteBackground = 0;
    LONG border = 0;
    LONG corner = 0;
};

Colors ColorsOf(HWND hwnd)
{
    Colors colors;
    colors.text =
        look::PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    colors.disabledText = look::PresColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR,
                                          PP_DISABLEDFOREGROUNDCOLORINDEX, SYSCLR_DISABLEDTEXT);
    // A field keeps its own ground whatever its dialog's background is.
    colors.background = look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                        SYSCLR_ENTRYFIELD, false);
    colors.hiliteText = look::PresColor(hwnd, PP_HILITEFOREGROUNDCOLOR,
                                        PP_HILITEFOREGROUNDCOLORINDEX, SYSCLR_HILITEFOREGROUND);
    colors.hiliteBackground = look::PresColor(
        hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);
    colors.border = look::PresColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    colors.corner = WinQuerySysColor(HWND_DESKTOP, SYSCLR_SCROLLBAR, 0);
    // A disabled box shows its texts in the disabled color and softens the selection's ground and
    // the border by mixing them with other colors of the box. It comes after the lookups because
    // it works from their results.
    if (IsDisabled(hwnd))
    {
        colors.text = colors.disabledText;
        colors.hiliteBackground = look::Mix(colors.background, colors.disabledText, 22);
        colors.border = look::Mix(colors.border, colors.background, 45);
    }
    return colors;
}

// Offers the row to the owner and tells whether the owner drew it. False, for want of the style,
// of an owner or of a TRUE answer, means that the box draws the row itself.
bool OwnerDrew(HWND hwnd, HPS hps, const Item& item, LONG index, const RECTL& rect)
{
    if ((Style(hwnd) & LS_OWNERDRAW) == 0)
    {
        return false;
    }
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0)
    {
        return false;
    }
    OWNERITEM drawn{};
    drawn.hwnd = hwnd;
    drawn.hps = hps;
    drawn.fsState = item.selected ? TRUE : FALSE;
    // Old and new state are the same, so the owner is asked for the whole row and not for a change
    // of its highlight.
    drawn.fsStateOld = drawn.fsState;
    drawn.rclItem = rect;
    drawn.idItem = index;
    drawn.hItem = item.handle;
    return LONGFROMMR(WinSendMsg(owner, WM_DRAWITEM,
                                 MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                                 MPFROMP(&drawn))) != FALSE;
}

// False when the owner, drawing the row, changed the items under the loop.
bool PaintRow(HWND hwnd, HPS hps, State& state, LONG index, const RECTL& rect, const Colors& colors,
              bool focused)
{
    // Read before the owner is asked, because the item may no longer exist afterwards.
    const bool selected = state.items[std::size_t(index)]->selected;
    const std::size_t count = state.items.size();
    if (OwnerDrew(hwnd, hps, *state.items[std::size_t(index)], index, rect))
    {
        // The State's identity is compared first: if the box was destroyed, state refers to freed
        // memory and its items must not be looked at.
        if (StateOf(hwnd) != &state || state.items.size() != count)
        {
            return false;
        }
    }
    else
    {
        // The owner may have changed the items and still have left the drawing to the box, so the
        // same check is needed here before the item is used.
        if (StateOf(hwnd) != &state || state.items.size() != count)
        {
            return false;
        }
        const Item& item = *state.items[std::size_t(index)];
        const LONG ground = selected ? colors.hiliteBackground : colors.background;
        // On a disabled box a selected row keeps the ordinary ink, which ColorsOf has already set
        // to the disabled color.
        const LONG ink = selected && !IsDisabled(hwnd) ? colors.hiliteText : colors.text;
        WinFillRect(hps, &rect, ground);
        // Scrolling sideways moves the text's left edge: with an offset of 20 the text begins 17
        // pixels left of the row, and the clipping set in Paint hides that part.
        RECTL textRect{rect.xLeft + kTextPad - state.xOffset, rect.yBottom, rect.xRight, rect.yTop};
        WinDrawText(hps, LONG(item.text.size()), item.text.c_str(), &textRect, ink, ground,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    // The frame goes on top of the row, whether the box or the owner drew it.
    if (focused && index == state.cursor)
    {
        look::DrawFocusFrame(hps, rect, selected ? colors.hiliteText : colors.text);
    }
    return true;
}

void Paint(HWND hwnd, State& state)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    const Colors colors = ColorsOf(hwnd);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    // Fills the inside as well as drawing the border, which clears the space below the last item.
    WinDrawBorder(hps, &rect, kBorder, kBorder, colors.border, colors.background, DB_INTERIOR);
    // The square where the bars meet belongs to neither of them, as Layout places them, so the box
    // paints it.
    if (HasHorizontalBar(hwnd) && VerticalBarShown(state))
    {
        const RECTL corner{rect.xRight - kBorder - scrollbar::kBreadth, rect.yBottom + kBorder,
                           rect.xRight - kBorder, rect.yBottom + kBorder + scrollbar::kBreadth};
        WinFillRect(hps, &corner, colors.corner);
    }
    const RECTL area = RowArea(hwnd, state);
    // Keeps a partly visible last row and texts scrolled sideways off the border and the bars. It
    // must come after the border and the corner, which lie outside the row area.
    GpiIntersectClipRectangle(hps, &area);
    const bool focused = HasFocus(hwnd);
    for (LONG index = state.top; index < Count(state); ++index)
    {
        const RECTL row = RowRect(hwnd, state, index);
        // Rows run downwards, so the first one lying wholly below the area ends the loop and a
        // long list costs no more than its visible rows.
        if (row.yTop <= area.yBottom)
        {
            break;
        }
        if (!PaintRow(hwnd, hps, state, index, row, colors, focused))
        {
            // The owner's drawing changed the items (which draws them anew)
            // or destroyed the box.
            WinEndPaint(hps);
            return;
        }
    }
    // An empty list still shows that it has the focus, with a frame where its first row would be.
    if (focused && Count(state) == 0)
    {
        const RECTL row = RowRect(hwnd, state, 0);
        look::DrawFocusFrame(hps, row, colors.text);
    }
    WinEndPaint(hps);
}

// ---- life ------------------------------------------------------------------

HWND MakeBar(HWND hwnd, ULONG style, USHORT id, bool visible)
{
    const ULONG disabled = IsDisabled(hwnd) ? WS_DISABLED : 0;
    return WinCreateWindow(hwnd, WC_SCROLLBAR, "", style | disabled | (visible ? WS_VISIBLE : 0), 0,
                           0, 0, 0, hwnd, HWND_TOP, id, nullptr, nullptr);
}

MRESULT Create(HWND hwnd)
{
    auto* state = new (std::nothrow) State;
    // If the pointer can't be stored, the State would be unreachable, so it is deleted here.
    // Deleting null does nothing, which lets both failures share this branch.
    if (state == nullptr || !WinSetWindowPtr(hwnd, kWordState, state))
    {
        delete state;
        return MRFROMLONG(TRUE); // refuses to be created
    }
    if ((Style(hwnd) & LS_OWNERDRAW) != 0)
    {
        const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        if (owner != 0)
        {
            const MRESULT measured = WinSendMsg(
                owner, WM_MEASUREITEM, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), nullptr);
            // An answer of 0 leaves no fixed height, so the rows follow the font as they do
            // without LS_OWNERDRAW. The owner is asked once, at creation.
            state->fixedHeight = SHORT1FROMMR(measured);
        }
    }
    // Made in any case but hidden; Layout shows it when the items outgrow the box.
    state->vertical = MakeBar(hwnd, SBS_VERT, kVerticalId, false);
    if (HasHorizontalBar(hwnd))
    {
        state->horizontal = MakeBar(hwnd, SBS_HORZ, kHorizontalId, true);
    }
    Layout(hwnd, *state);
    return MRFROMLONG(FALSE);
}

void Destroy(HWND hwnd)
{
    State* state = StateOf(hwnd);
    if (state != nullptr)
    {
        // The order matters: ending the tracking needs the State, and the window's pointer is
        // cleared before the delete, so that a message arriving later finds null and goes to
        // WinDefWindowProc.
        EndTracking(hwnd, *state);
        WinSetWindowPtr(hwnd, kWordState, nullptr);
        delete state;
    }
}

// Keeps the rows whole unless LS_NOADJUSTPOS: the height shrinks to a whole
// number of rows and the top edge stays where it was asked to be.
MRESULT AdjustWindowPos(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
    if (swp != nullptr && (swp->fl & SWP_SIZE) != 0 && (Style(hwnd) & LS_NOADJUSTPOS) == 0)
    {
        const LONG fixed = 2 * kBorder + (HasHorizontalBar(hwnd) ? scrollbar::kBreadth : 0);
        const LONG height = RowHeight(hwnd, state);
        // With no horizontal bar, rows of 16 and a requested height of 100, there is room for (100
        // - 2) / 16 = 6 rows and the height becomes 6 * 16 + 2 = 98.
        const LONG rows = std::max<LONG>((swp->cy - fixed) / height, 1);
        // The minimum keeps a box asked to be lower than one row from being made taller.
        const LONG cy = std::min(swp->cy, rows * height + fixed);
        if (cy < swp->cy)
        {
            // y is the bottom edge, so it rises by what the height lost, 2 in the example of 100
            // and 98. SWP_MOVE is added below so that the new y counts even when only a new size
            // was asked for.
            swp->y += swp->cy - cy;
            swp->cy = cy;
            swp->fl |= SWP_MOVE;
        }
    }
    return WinDefWindowProc(hwnd, WM_ADJUSTWINDOWPOS, mp1, mp2);
}

MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Handled before the lookup, since there is no State until Create has made one.
    if (msg == WM_CREATE)
    {
        return Create(hwnd);
    }
    State* const found = StateOf(hwnd);
    // Messages that come before creation or after destruction have no State to work on.
    if (found == nullptr)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    State& state = *found;
    switch (msg)
    {
    case WM_DESTROY:
        Destroy(hwnd);
        // The reference state is dangling from here on, so this case must return without using it.
        return nullptr;
    case WM_PAINT:
        Paint(hwnd, state);
        return nullptr;
    case WM_SIZE:
        Changed(hwnd, state);
        return nullptr;
    case WM_ADJUSTWINDOWPOS:
        return AdjustWindowPos(hwnd, state, mp1, mp2);
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        // The font may be another one now, so each measurement taken with the old one is dropped:
        // the row height, the widest text and the items' widths. A fixed row height stays.
        state.fontHeight = 0;
        state.widest = -1;
        for (const std::unique_ptr<Item>& entry : state.items)
        {
            entry->width = -1;
        }
        Changed(hwnd, state);
        return nullptr;
    case WM_BUTTON1DOWN:
        return ButtonDown(hwnd, mp1, mp2);
    case WM_BUTTON1DBLCLK:
        return DoubleClick(hwnd, mp1, mp2);
    case WM_BUTTON1UP:
        EndTracking(hwnd, state);
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, state, mp1, mp2);
    case WM_MOUSEWHEEL:
        return Wheel(hwnd, state, mp1, mp2);
    case WM_TIMER:
        return Timer(hwnd, state, mp1, mp2);
    case WM_VSCROLL:
        return VerticalScroll(hwnd, state, mp2);
    case WM_HSCROLL:
        return HorizontalScroll(hwnd, state, mp2);
    case WM_CHAR:
        return Char(hwnd, state, mp1, mp2);
    case WM_SETFOCUS:
        return SetFocus(hwnd, state, mp2);
    case WM_ENABLE:
        return Enable(hwnd, state, mp1);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(0);
    case LM_QUERYITEMCOUNT:
        return MRFROMSHORT(USHORT(Count(state)));
    case LM_INSERTITEM:
        return InsertItem(hwnd, state, mp1, mp2);
    case LM_DELETEITEM:
        return DeleteItem(hwnd, state, mp1);
    case LM_DELETEALL:
        return DeleteAll(hwnd, state);
    case LM_SELECTITEM:
        return SelectItem(hwnd, state, mp1, mp2);
    case LM_QUERYSELECTION:
        return QuerySelection(state, mp1);
    case LM_SETITEMTEXT:
        return SetItemText(hwnd, state, mp1, mp2);
    case LM_QUERYITEMTEXTLENGTH:
        return QueryItemTextLength(state, mp1);
    case LM_QUERYITEMTEXT:
        return QueryItemText(state, mp1, mp2);
    case LM_SETITEMHANDLE:
        return SetItemHandle(state, mp1, mp2);
    case LM_QUERYITEMHANDLE:
        return QueryItemHandle(state, mp1);
    case LM_SETTOPINDEX:
        return SetTopIndex(hwnd, state, mp1);
    case LM_QUERYTOPINDEX:
        // An empty list has no first row, so it answers LIT_NONE and not the 0 that is stored.
        return MRFROMSHORT(USHORT(Count(state) > 0 ? state.top : LIT_NONE));
    case LM_SEARCHSTRING:
        return SearchString(state, mp1, mp2);
    case LM_SETITEMHEIGHT:
        return SetItemHeight(hwnd, state, mp1);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The procedure given to the window system. It stops C++ exceptions here, so that they don't pass
// through the code that called it. An insert that ran out of memory while copying or comparing its
// text thus reports LIT_MEMERROR; other messages answer 0.
MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    try
    {
        return Dispatch(hwnd, msg, mp1, mp2);
    }
    catch (...)
    {
        return msg == LM_INSERTITEM ? MRFROMSHORT(USHORT(LIT_MEMERROR)) : nullptr;
    }
}

} // namespace

bool RegisterClass()
{
    // CS_SIZEREDRAW has the whole window drawn anew when its size changes, and kWindowData
    // reserves the space for the State pointer, without which Create would refuse.
    return RegisterSystemClass(WC_LISTBOX, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::listbox
