// The container (WC_CONTAINER) in its details view: records of the caller's
// allocated here, shown as rows with one column per FIELDINFO; selection by
// mouse and keyboard in the three modes (CCS_SINGLESEL, CCS_MULTIPLESEL,
// CCS_EXTENDSEL as the list box has them), scrolling with WC_SCROLLBAR
// children, the wheel and the keys; a split view of two panes; in-place
// editing of text cells in an entry field; and the notifications of
// container.h to the owner.
//
// Built for long lists: every record allocated is in a set of addresses
// (which also refuses pointers the container does not hold) and carries its
// facts in front of it, the inserted ones in a vector in item order, so that
// appending is O(1), finding a record's row is O(1), removing all of them is
// one pass and painting touches only the rows in view. Width-0 columns grow
// as records arrive; what shrinks them (removals, all values changed)
// measures them again once, at the next layout, paint or geometry query.
#include "pm/controls/Container.h"

#include "pm/InputInternal.h"
#include "pm/WindowManager.h"
#include "pm/controls/ContainerModel.h"
#include "pm/controls/Look.h"
#include "pm/controls/ScrollBar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <new>
#include <optional>

namespace pm::container
{

namespace
{

constexpr LONG kWordState = 0;
// Room for exactly one pointer in the window's own data, which StateOf reads at offset kWordState.
// RegisterClass reserves it, so anything more kept there must enlarge this size.
constexpr ULONG kWindowData = sizeof(void*);
constexpr LONG kWheelLines = 3;
constexpr LONG kDragDistance = 4; // pixels the pointer moves before a press becomes a drag
constexpr ULONG kEditLimit = 4096;
constexpr LONG kBarRange = 0x7FFF; // scroll bar positions are 16-bit
constexpr ULONG kEditTimer = 1;    // the click that edits, once it is no double click

} // namespace

// Null before WM_CREATE has stored the pointer and again once Destroy has cleared it. Notify
// relies on the second case to find out that the container went away during a call to the owner.
State* StateOf(HWND hwnd)
{
    return static_cast<State*>(WinQueryWindowPtr(hwnd, kWordState));
}

ULONG Style(HWND hwnd)
{
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

bool IsDisabled(HWND hwnd)
{
    return (Style(hwnd) & WS_DISABLED) != 0;
}

bool HasFocus(HWND hwnd)
{
    return WinQueryFocus(HWND_DESKTOP) == hwnd;
}

ULONG CoreSize(HWND hwnd)
{
    return (Style(hwnd) & CCS_MINIRECORDCORE) != 0 ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
}

// CCS_EXTENDSEL is tested first and wins when both selection bits are set; with neither bit the
// mode is Single.
Mode ModeOf(HWND hwnd)
{
    const ULONG style = Style(hwnd);
    if ((style & CCS_EXTENDSEL) != 0)
    {
        return Mode::Extended;
    }
    return (style & CCS_MULTIPLESEL) != 0 ? Mode::Multiple : Mode::Single;
}

// Fails a message: the error for WinGetLastError and the given answer.
MRESULT Fail(ERRORID error, MRESULT answer)
{
    SetError(error);
    return answer;
}

MRESULT MinusOne()
{
    return MRFROMLONG(-1);
}

// A message parameter can hold either a record's address or one of the small CMA_ numbers. The
// pointer's value is compared as a number and the pointer is not followed.
bool IsPosition(const void* pointer, ULONG cma)
{
    return reinterpret_cast<std::uintptr_t>(pointer) == cma;
}

// Takes a pointer from a caller or from an earlier moment and gives it back as a record if it is
// held and inserted at present. Null covers both an unknown address and a record that is allocated
// but not inserted.
Record* Inserted(State& state, const void* pointer)
{
    const RecordInfo* info = state.records.Find(pointer);
    return info != nullptr && info->inserted ? static_cast<Record*>(const_cast<void*>(pointer))
                                             : nullptr;
}

// Searches by address and does not read through field, so a pointer to a column removed in the
// meantime is a valid argument and gives nullopt.
std::optional<std::size_t> ColumnIndex(const State& state, const FIELDINFO* field)
{
    for (std::size_t i = 0; i < state.columns.size(); ++i)
    {
        if (state.columns[i].field == field)
        {
            return i;
        }
    }
    return std::nullopt;
}

USHORT Id(HWND hwnd)
{
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

// Tells the owner; false when the container is gone afterwards.
bool Notify(State& state, USHORT code, void* data, MRESULT* answer)
{
    // The handle is copied first because the owner may destroy the container while it handles
    // WM_CONTROL, and state must not be read after that.
    const HWND hwnd = state.hwnd;
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    MRESULT result = nullptr;
    // Without an owner nothing is sent, the answer is null and the result still tells whether the
    // container lives.
    if (owner != 0)
    {
        result = WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(Id(hwnd), code), MPFROMP(data));
    }
    if (answer != nullptr)
    {
        *answer = result;
    }
    // Compares addresses without touching what state refers to. After a false result the caller
    // must leave without using state again, including what it would have redrawn.
    return StateOf(hwnd) == &state;
}

// ---- layout and scrolling ------------------------------------------------------

LONG RowsInView(State&, const Geometry& g)
{
    // Counts whole rows, taking the height from pane 0 for both panes: 105 pixels with rows of 20
    // give 5, and the part of a sixth row is left out. At least 1, so that paging and scrolling
    // still advance in a very low window.
    return std::max<LONG>((g.rows[0].yTop - g.rows[0].yBottom) / g.rowHeight, 1);
}

LONG MaxTop(State& state, const Geometry& g)
{
    // The largest first row that still fills the view: 100 rows with 5 in view give 95. A list
    // shorter than the view gives 0 and does not scroll.
    return std::max<LONG>(LONG(ShownCount(state)) - RowsInView(state, g), 0);
}

LONG MaxOffset(State& state, const Geometry& g, int pane)
{
    const LONG width = g.rows[pane].xRight - g.rows[pane].xLeft;
    // In pixels, from the width of the pane's columns beyond the width in view; 0 when the columns
    // fit.
    return std::max<LONG>(PaneContentWidth(state, pane) - width, 0);
}

// Scroll bar positions of a range that may be longer than 16 bits.
LONG ToBar(LONG value, LONG last)
{
    // Short ranges go through unchanged, which also keeps a last of 0 away from the division.
    // Longer ones are scaled with a 64-bit product, because value times kBarRange may not fit a
    // LONG: value 32767 of last 65534 becomes 16383.
    return last <= kBarRange ? value : LONG(std::int64_t(value) * kBarRange / last);
}

LONG FromBar(LONG position, LONG last)
{
    // The reverse of ToBar. In a long list several rows share one bar position, so a trip there
    // and back can lose a few rows, but the bar's last position, 32767, gives exactly last, and
    // the end of the list can be reached with the slider.
    return last <= kBarRange ? position : LONG(std::int64_t(position) * last / kBarRange);
}

// Sets the range and position, then the thumb. A bar that could not be created is 0 and is passed
// over.
void SetBar(HWND bar, LONG position, LONG last, LONG visible, LONG total)
{
    if (bar == 0)
    {
        return;
    }
    const LONG scaledLast = std::min(last, kBarRange);
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(ToBar(position, last))),
               MPFROM2SHORT(0, USHORT(scaledLast)));
    // Visible and total are divided by the same number so that their proportion holds within 16
    // bits: a total of 100000 gives 100000 / 32767 + 1 = 4, so 40 visible of 100000 are sent as 10
    // of 25000. Both are at least 1 after the division.
    const LONG scale = std::max<LONG>(total / kBarRange + 1, 1);
    WinSendMsg(bar, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(USHORT(std::max<LONG>(visible / scale, 1)),
                            USHORT(std::max<LONG>(total / scale, 1))),
               nullptr);
}

void UpdateBars(State& state, const Geometry& g)
{
    const LONG rows = RowsInView(state, g);
    // The total is raised to the number of rows in view, so a short or empty list is reported as
    // entirely visible and not as less than the view.
    SetBar(state.vertical, state.top, MaxTop(state, g), rows,
           std::max<LONG>(LONG(ShownCount(state)), rows));
    for (int pane = 0; pane < 2; ++pane)
    {
        const LONG width = std::max<LONG>(g.rows[pane].xRight - g.rows[pane].xLeft, 0);
        SetBar(state.panes[pane].bar, state.panes[pane].offset, MaxOffset(state, g, pane), width,
               std::max(PaneContentWidth(state, pane), width));
    }
}

void PlaceBar(HWND bar, const RECTL& rect, bool show)
{
    if (bar != 0)
    {
        // A window smaller than its bars can give a rectangle with negative extent; it is placed
        // with size 0 instead.
        WinSetWindowPos(bar, 0, rect.xLeft, rect.yBottom,
                        std::max<LONG>(rect.xRight - rect.xLeft, 0),
                        std::max<LONG>(rect.yTop - rect.yBottom, 0),
                        SWP_MOVE | SWP_SIZE | (show ? SWP_SHOW : SWP_HIDE));
    }
}

// Places the scroll bars and keeps the scroll positions in range.
void Layout(State& state)
{
    state.layoutDue = false;
    // Columns are measured before any position is clamped, so that the offsets below are checked
    // against the widths that will be drawn.
    MeasureColumns(state);
    const Geometry g = GeometryOf(state);
    PlaceBar(state.vertical, g.vbar, true);
    PlaceBar(state.panes[0].bar, g.hbars[0], true);
    PlaceBar(state.panes[1].bar, g.hbars[1], g.splitView);
    // Rows may have gone or the window may have grown since the last layout: a top of 95 with only
    // 20 rows left and 5 in view comes back to 15. The bars are updated after this, so they show
    // the corrected positions.
    state.top = std::clamp<LONG>(state.top, 0, MaxTop(state, g));
    for (int pane = 0; pane < 2; ++pane)
    {
        state.panes[pane].offset =
            std::clamp<LONG>(state.panes[pane].offset, 0, MaxOffset(state, g, pane));
    }
    UpdateBars(state, g);
}

void RedrawAll(State& state)
{
    // FALSE leaves the child windows out, so the scroll bars are not drawn again with the rows.
    WinInvalidateRect(state.hwnd, nullptr, FALSE);
}

void Refresh(State& state)
{
    Layout(state);
    RedrawAll(state);
}

void InvalidateRow(State& state, const Record* record)
{
    // A record that is not among the shown rows, for example one that a filter hides, has a
    // negative index and needs no drawing.
    const LONG index = ShownIndexOf(state, record);
    if (index < 0)
    {
        return;
    }
    const Geometry g = GeometryOf(state);
    for (int pane = 0; pane < (g.splitView ? 2 : 1); ++pane)
    {
        const RECTL row = RowRect(g, state, pane, index);
        // Coordinates grow upwards, so yTop is the larger one. The row overlaps the pane's row
        // area when its top lies above the area's bottom and its bottom below the area's top; rows
        // scrolled out of view are not invalidated.
        if (row.yTop > g.rows[pane].yBottom && row.yBottom < g.rows[pane].yTop)
        {
            WinInvalidateRect(state.hwnd, &row, FALSE);
        }
    }
}

bool NotifyScroll(State& state, LONG amount, ULONG direction)
{
    NOTIFYSCROLL scroll{state.hwnd, amount, direction};
    return Notify(state, CN_SCROLL, &scroll);
}

// Scrolls the rows so that top is the first; the rows moved (0: none).
LONG ScrollRowsTo(State& state, LONG top)
{
    // Moves and redraws but does not tell the owner; callers that scroll for the user send
    // CN_SCROLL themselves from the result. The result is signed and counts what was really moved:
    // from top 90 with a limit of 95, a request for 200 gives 5.
    const Geometry g = GeometryOf(state);
    const LONG clamped = std::clamp<LONG>(top, 0, MaxTop(state, g));
    const LONG moved = clamped - state.top;
    if (moved != 0)
    {
        state.top = clamped;
        UpdateBars(state, g);
        RedrawAll(state);
    }
    return moved;
}

LONG ScrollPaneTo(State& state, int pane, LONG offset)
{
    // As ScrollRowsTo, but in pixels and for one pane, so the two sides of a split view scroll
    // sideways independently.
    const Geometry g = GeometryOf(state);
    const LONG clamped = std::clamp<LONG>(offset, 0, MaxOffset(state, g, pane));
    const LONG moved = clamped - state.panes[pane].offset;
    if (moved != 0)
    {
        state.panes[pane].offset = clamped;
        UpdateBars(state, g);
        RedrawAll(state);
    }
    return moved;
}

void ScrollIntoView(State& state, const Record* record)
{
    const LONG index = ShownIndexOf(state, record);
    if (index < 0)
    {
        return;
    }
    const Geometry g = GeometryOf(state);
    const LONG rows = RowsInView(state, g);
    // Moves as little as possible: a row above the view becomes the first, a row below it becomes
    // the last whole one. With 5 rows in view, row 20 gives top 16, which shows rows 16 to 20. A
    // row already in view moves nothing.
    if (index < state.top)
    {
        ScrollRowsTo(state, index);
    }
    else if (index >= state.top + rows)
    {
        ScrollRowsTo(state, index - rows + 1);
    }
}

// ---- emphasis --------------------------------------------------------------------

void Changes::Add(Record* record, ULONG mask)
{
    // Gathers the changed bits per record, in the order the records were first touched. Thus a
    // record that loses its selection and gains the cursor in one click gives a single CN_EMPHASIS
    // with both bits.
    const auto found = at.find(record);
    if (found == at.end())
    {
        at.emplace(record, list.size());
        list.emplace_back(record, mask);
    }
    else
    {
        list[found->second].second |= mask;
    }
}

// Keeps state.selected in step with CRA_SELECTED. Code that changed the bit directly would leave
// the set wrong, and the deselecting functions, which walk the set, would miss the record.
void SetAttribute(State& state, Record* record, ULONG mask, bool on, Changes* changes)
{
    const ULONG before = record->flRecordAttr;
    const ULONG after = on ? (before | mask) : (before & ~mask);
    // Nothing is noted or drawn for a bit that already has the wanted value, so callers may set
    // attributes without testing them first.
    if (before == after)
    {
        return;
    }
    record->flRecordAttr = after;
    if ((mask & CRA_SELECTED) != 0)
    {
        if (on)
        {
            state.selected.insert(record);
        }
        else
        {
            state.selected.erase(record);
        }
    }
    if (changes != nullptr)
    {
        // The bits that really changed are noted, not the whole mask: setting cursor and selection
        // on a record that already has the cursor reports CRA_SELECTED alone. A null changes means
        // the caller does not want the owner told.
        changes->Add(record, before ^ after);
    }
    InvalidateRow(state, record);
}

void SetCursor(State& state, Record* record, Changes* changes)
{
    // At most one record has CRA_CURSORED through this function: the old one loses it before the
    // new one gets it. A null record takes the cursor away altogether.
    if (state.cursor == record)
    {
        return;
    }
    if (state.cursor != nullptr)
    {
        SetAttribute(state, state.cursor, CRA_CURSORED, false, changes);
    }
    state.cursor = record;
    if (record != nullptr)
    {
        SetAttribute(state, record, CRA_CURSORED, true, changes);
    }
}

void DeselectAllBut(State& state, Record* keep, Changes* changes)
{
    // Walks a copy because SetAttribute erases from state.selected, which would invalidate the
    // iterator of a loop over the set itself.
    const std::vector<Record*> selected(state.selected.begin(), state.selected.end());
    for (Record* record : selected)
    {
        if (record != keep)
        {
            SetAttribute(state, record, CRA_SELECTED, false, changes);
        }
    }
}

void SelectOnly(State& state, Record* record, Changes* changes)
{
    // The record itself is left alone while the others are deselected, so if it was selected
    // before, it appears in no notification.
    DeselectAllBut(state, record, changes);
    SetAttribute(state, record, CRA_SELECTED, true, changes);
}

void SelectRange(State& state, Record* from, Record* to, Changes* changes)
{
    // Without a starting record, or with one that is no longer shown, the range shrinks to the
    // target alone. The ends may come in either order: an anchor at 5 and a target at 2 select
    // rows 2 to 5.
    LONG a = ShownIndexOf(state, from != nullptr ? from : to);
    LONG b = ShownIndexOf(state, to);
    if (a < 0)
    {
        a = b;
    }
    if (a > b)
    {
        std::swap(a, b);
    }
    // The wanted rows are known before anything is deselected, so rows in both the old and the new
    // selection keep their bit and the owner hears only of real changes.
    std::unordered_set<Record*> wanted;
    for (LONG i = a; i <= b; ++i)
    {
        wanted.insert(ShownAt(state, std::size_t(i)));
    }
    const std::vector<Record*> selected(state.selected.begin(), state.selected.end());
    for (Record* record : selected)
    {
        if (wanted.count(record) == 0)
        {
            SetAttribute(state, record, CRA_SELECTED, false, changes);
        }
    }
    for (LONG i = a; i <= b; ++i)
    {
        SetAttribute(state, ShownAt(state, std::size_t(i)), CRA_SELECTED, true, changes);
    }
}

// Called once the attributes, cursor and anchor are settled, so an owner that queries the
// container from within the note sees the final state. The list belongs to the caller and outlives
// the container if the owner destroys it; the remaining notes are then dropped and the result is
// false.
bool TellChanges(State& state, const Changes& changes)
{
    for (const auto& [record, mask] : changes.list)
    {
        NOTIFYRECORDEMPHASIS note{state.hwnd, reinterpret_cast<PRECORDCORE>(record), mask};
        if (!Notify(state, CN_EMPHASIS, &note))
        {
            return false;
        }
    }
    return true;
}

// A click (or the keyboard's move) reached the record.
void ClickRecord(State& state, Record* record, USHORT kc, bool byKeyboard, Changes& changes)
{
    // Updates selection, anchor and cursor and gathers the changes without telling the owner; the
    // caller passes them to TellChanges when it has finished its own work.
    switch (ModeOf(state.hwnd))
    {
    case Mode::Single:
        SelectOnly(state, record, &changes);
        state.anchor = record;
        break;
    case Mode::Multiple:
        // In this mode the keyboard's move brings the cursor along and leaves the selection as it
        // is; Space toggles it.
        if (!byKeyboard)
        {
            SetAttribute(state, record, CRA_SELECTED, (record->flRecordAttr & CRA_SELECTED) == 0,
                         &changes);
        }
        state.anchor = record;
        break;
    case Mode::Extended:
        if ((kc & KC_SHIFT) != 0)
        {
            // The anchor stays where it is, so a later Shift click spans from the same row again:
            // with the anchor at 3, a click at 7 selects 3 to 7 and one at 1 then selects 1 to 3.
            // Shift is tested before Ctrl and wins when both are held.
            SelectRange(state, state.anchor, record, &changes);
        }
        else if ((kc & KC_CTRL) != 0)
        {
            // Ctrl with a cursor key moves the cursor and the anchor without touching the
            // selection, which allows the user to go to a distant row and toggle it with Ctrl and
            // Space.
            if (!byKeyboard)
            {
                SetAttribute(state, record, CRA_SELECTED,
                             (record->flRecordAttr & CRA_SELECTED) == 0, &changes);
            }
            state.anchor = record;
        }
        else
        {
            SelectOnly(state, record, &changes);
            state.anchor = record;
        }
        break;
    }
    // Reached with no anchor when the first action is a Shift click; SelectRange has then selected
    // the record alone, and later ranges start from it.
    if (state.anchor == nullptr)
    {
        state.anchor = record;
    }
    // ClickEdits compares the next click with this record, which is how a second click on the same
    // row is told from the first.
    state.chosen = record;
    SetCursor(state, record, &changes);
}

// ---- in-place editing ---------------------------------------------------------------

bool Editable(State& state, const Record* record, const FIELDINFO* field)
{
    // The null tests come first because the rest reads through both pointers. Read-only can be set
    // at three levels, the container's style, the column and the record, and any one of them
    // prevents editing; columns of other types than CFA_STRING are not edited.
    return record != nullptr && field != nullptr && SlotFits(state, record, field) &&
           (Style(state.hwnd) & CCS_READONLY) == 0 &&
           (field->flData & CFA_TYPEMASK) == CFA_STRING && (field->flData & CFA_FIREADONLY) == 0 &&
           (record->flRecordAttr & CRA_RECORDREADONLY) == 0;
}

PSZ* CellPointer(Record* record, const FIELDINFO* field)
{
    // offStruct counts bytes from the start of the record to the place where the text's pointer is
    // stored, so the result is the address of that pointer and not of the text.
    return reinterpret_cast<PSZ*>(reinterpret_cast<char*>(record) + field->offStruct);
}

CNREDITDATA EditData(State& state, Record* record, FIELDINFO* field, USHORT pane)
{
    CNREDITDATA data{};
    data.cb = sizeof(data);
    data.hwndCnr = state.hwnd;
    data.pRecord = reinterpret_cast<PRECORDCORE>(record);
    data.pFieldInfo = field;
    data.ppszText = CellPointer(record, field);
    PSZ text = nullptr;
    // The pointer is copied out bytewise because the caller chooses the offset and it need not be
    // aligned for a pointer. A cell without text counts as length 0.
    std::memcpy(&text, data.ppszText, sizeof(text));
    data.cbText = text != nullptr ? ULONG(std::strlen(text)) : 0;
    data.id = pane;
    return data;
}

bool CellRect(State& state, Record* record, std::size_t column, RECTL& cell)
{
    const LONG index = ShownIndexOf(state, record);
    if (index < 0)
    {
        return false;
    }
    const Geometry g = GeometryOf(state);
    const int pane = PaneOfColumn(state, column);
    const RECTL row = RowRect(g, state, pane, index);
    LONG left = 0;
    LONG right = 0;
    if (!ColumnSpan(state, pane, column, row, left, right))
    {
        return false;
    }
    // The column's span is cut to the pane, so that an entry field does not cover the split bar or
    // the other pane. A column scrolled wholly out of the pane leaves nothing and gives false.
    cell = RECTL{std::max(left, g.rows[pane].xLeft), row.yBottom,
                 std::min(right, g.rows[pane].xRight), row.yTop};
    return cell.xLeft < cell.xRight;
}

namespace
{
bool WidthsDiffer(const State& state, const std::vector<LONG>& widths)
{
    // The widths were noted before the text changed; a different number of columns counts as a
    // difference too.
    for (std::size_t i = 0; i < state.columns.size() && i < widths.size(); ++i)
    {
        if (ColumnWidth(state.columns[i]) != widths[i])
        {
            return true;
        }
    }
    return state.columns.size() != widths.size();
}
} // namespace

// Ends the edit: keeps the text (CN_REALLOCPSZ, then the copy) or drops it;
// CN_ENDEDIT either way.
bool CloseEdit(State& state, bool keep)
{
    // The result tells whether an edit was open, which is also the answer to CM_CLOSEEDIT.
    if (state.edit.field == 0)
    {
        return false;
    }
    // The edit is taken out of state before the field is destroyed. EditFieldProc compares its
    // window with state.edit.field, so the field losing the focus on its way out no longer matches
    // and does not post another CM_CLOSEEDIT.
    const Edit edit = state.edit;
    state.edit = Edit{};
    std::string text;
    const LONG length = WinQueryWindowTextLength(edit.field);
    // One byte more than the length for the terminating zero; the string is then cut to what was
    // really copied.
    text.resize(std::size_t(std::max<LONG>(length, 0)) + 1);
    WinQueryWindowText(edit.field, LONG(text.size()), text.data());
    text.resize(std::strlen(text.c_str()));
    // Asked while the field still exists. Focus goes back to the container only if the field had
    // it, so closing an edit after the user went to another window does not pull the focus back.
    const bool hadFocus = WinQueryFocus(HWND_DESKTOP) == edit.field;
    WinDestroyWindow(edit.field);
    if (hadFocus)
    {
        WinSetFocus(HWND_DESKTOP, state.hwnd);
    }
    // Both are looked up by address before anything is read through them, as the record or the
    // column may have been freed while the edit was open.
    if (!state.records.Contains(edit.record) || !ColumnIndex(state, edit.column))
    {
        return true;
    }
    std::vector<LONG> widths;
    for (const Column& column : state.columns)
    {
        widths.push_back(ColumnWidth(column));
    }
    CNREDITDATA data = EditData(state, edit.record, edit.column, edit.pane);
    if (keep)
    {
        data.cbText = ULONG(text.size());
        MRESULT answer = nullptr;
        if (!Notify(state, CN_REALLOCPSZ, &data, &answer))
        {
            return true;
        }
        // Read after the notification, because the owner may have put a new pointer into the cell
        // while making room. A zero answer means that it does not accept the text, and the cell
        // then keeps what it had.
        PSZ target = nullptr;
        std::memcpy(&target, data.ppszText, sizeof(target));
        if (answer != nullptr && target != nullptr)
        {
            std::memcpy(target, text.c_str(), text.size() + 1);
            MeasureRecord(state, edit.record);
            Layout(state);
        }
        // Made anew so that CN_ENDEDIT carries the text and length now in the cell, whether or not
        // the new text was taken.
        data = EditData(state, edit.record, edit.column, edit.pane);
    }
    RedrawAll(state);
    // The order matters: state.records may be asked only when Notify has reported that the
    // container is still there.
    if (Notify(state, CN_ENDEDIT, &data) && state.records.Contains(edit.record))
    {
        // The owner may have changed the record's cells on the way, or put
        // the old text back: the widths then come from the texts kept.
        MeasureRecord(state, edit.record);
        state.widthsDirty = state.widthsDirty || WidthsDiffer(state, widths);
        Layout(state);
        RedrawAll(state);
    }
    return true;
}

namespace
{
// Keys of the edit field that end it.
MRESULT EditFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The entry field's own procedure, taken from the first field subclassed and used for all later
// ones, since they are of the same window class. Keys and messages that do not end the edit go on
// to it.
PFNWP gEntryFieldProc = nullptr;
} // namespace

bool OpenEdit(State& state, Record* record, FIELDINFO* field)
{
    // One edit at a time: an open one is not replaced, and the caller gets false.
    if (state.edit.field != 0 || !Editable(state, record, field))
    {
        return false;
    }
    const std::optional<std::size_t> column = ColumnIndex(state, field);
    if (!column)
    {
        return false;
    }
    // The row is brought into view first, since the entry field is placed over the cell. A cell
    // out of view sideways is not scrolled to and fails at the next test.
    ScrollIntoView(state, record);
    RECTL cell{};
    if (!CellRect(state, record, *column, cell))
    {
        return false;
    }
    const USHORT pane = state.panes[PaneOfColumn(state, *column)].id;
    CNREDITDATA data = EditData(state, record, field, pane);
    if (!Notify(state, CN_BEGINEDIT, &data))
    {
        return false;
    }
    // Worked out a second time because the owner may have scrolled, sorted or changed columns
    // while handling CN_BEGINEDIT, and the field must cover the cell where it is now.
    if (!CellRect(state, record, *column, cell))
    {
        return false;
    }
    const HWND entry =
        WinCreateWindow(state.hwnd, WC_ENTRYFIELD, "", WS_VISIBLE | ES_AUTOSCROLL, cell.xLeft,
                        cell.yBottom, cell.xRight - cell.xLeft, cell.yTop - cell.yBottom,
                        state.hwnd, HWND_TOP, CID_MLE, nullptr, nullptr);
    if (entry == 0)
    {
        // The owner has already seen CN_BEGINEDIT, so it gets the matching end although no field
        // came up.
        Notify(state, CN_ENDEDIT, &data);
        return false;
    }
    PFNWP previous = WinSubclassWindow(entry, EditFieldProc);
    if (gEntryFieldProc == nullptr)
    {
        gEntryFieldProc = previous;
    }
    WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMLONG(LONG(kEditLimit)), nullptr);
    PSZ text = nullptr;
    std::memcpy(&text, data.ppszText, sizeof(text));
    WinSetWindowText(entry, text != nullptr ? text : "");
    // The whole text is selected, the end being the most the field can hold, so that typing
    // replaces the old content.
    WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(0, USHORT(kEditLimit)), nullptr);
    // Recorded before the focus moves: EditFieldProc acts on Enter, Esc and the loss of focus only
    // for the field named in state.edit.
    state.edit = Edit{entry, record, field, pane};
    WinSetFocus(HWND_DESKTOP, entry);
    return true;
}

namespace
{

MRESULT EditFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    State* const state = StateOf(parent);
    if (msg == WM_CHAR && state != nullptr && state->edit.field == hwnd)
    {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        if ((fs & KC_VIRTUALKEY) != 0 && (fs & KC_KEYUP) == 0)
        {
            if (vk == VK_NEWLINE || vk == VK_ENTER)
            {
                // CloseEdit destroys this very window, so the key is answered here and must not go
                // on to the entry field's procedure.
                CloseEdit(*state, true);
                return MRFROMLONG(TRUE);
            }
            if (vk == VK_ESC)
            {
                CloseEdit(*state, false);
                return MRFROMLONG(TRUE);
            }
        }
        else if ((fs & KC_VIRTUALKEY) != 0 && (vk == VK_NEWLINE || vk == VK_ENTER || vk == VK_ESC))
        {
            // The release of the keys that end the edit is swallowed as their press is, so the
            // entry field sees neither half.
            return MRFROMLONG(TRUE);
        }
    }
    // A zero mp2 means that the focus is leaving. The entry field handles that first; the close is
    // posted and not sent, because CloseEdit destroys the window that is still in the middle of
    // this message. The FALSE sent with it arrives as 0, which Dispatch reads as keeping the text.
    if (msg == WM_SETFOCUS && SHORT1FROMMP(mp2) == FALSE && state != nullptr &&
        state->edit.field == hwnd)
    {
        const MRESULT result =
            gEntryFieldProc != nullptr ? gEntryFieldProc(hwnd, msg, mp1, mp2) : nullptr;
        // Losing the focus keeps what was typed.
        WinPostMsg(parent, CM_CLOSEEDIT, MPFROMLONG(FALSE), nullptr);
        return result;
    }
    return gEntryFieldProc != nullptr ? gEntryFieldProc(hwnd, msg, mp1, mp2)
                                      : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

namespace
{

// ---- the mouse ----------------------------------------------------------------------------

struct Hit
{
    // Null when the point is on no row; the other members then say nothing. A hit on a row to the
    // right of its last column has a record but no column.
    Record* record = nullptr;
    std::optional<std::size_t> column;
    int pane = 0;
    RECTL row{};
};

Hit HitTest(State& state, LONG x, LONG y)
{
    Hit hit;
    const Geometry g = GeometryOf(state);
    for (int pane = 0; pane < (g.splitView ? 2 : 1); ++pane)
    {
        const RECTL& area = g.rows[pane];
        if (x < area.xLeft || x >= area.xRight || y < area.yBottom || y >= area.yTop)
        {
            continue;
        }
        // The topmost pixel of the area is yTop - 1, because yTop itself lies outside. With yTop
        // 200 and rows of 20, y 199 and 180 give row 0 of the view and 179 gives row 1; top makes
        // that an index into the shown rows.
        const LONG index = state.top + (area.yTop - 1 - y) / g.rowHeight;
        // The empty space below the last row hits nothing.
        if (index < 0 || index >= LONG(ShownCount(state)))
        {
            return hit;
        }
        hit.record = ShownAt(state, std::size_t(index));
        hit.pane = pane;
        hit.row = RowRect(g, state, pane, index);
        for (std::size_t i = state.panes[pane].firstColumn; i < state.panes[pane].endColumn; ++i)
        {
            LONG left = 0;
            LONG right = 0;
            if (ColumnSpan(state, pane, i, area, left, right) && x >= left && x < right)
            {
                hit.column = i;
            }
        }
        return hit;
    }
    return hit;
}

LONG PointX(MPARAM mp1)
{
    // The halves of the parameter are unsigned, but positions are not: with the mouse captured the
    // pointer can be left of or below the window. The cast turns 0xFFFB back into -5.
    return static_cast<SHORT>(SHORT1FROMMP(mp1));
}

LONG PointY(MPARAM mp1)
{
    return static_cast<SHORT>(SHORT2FROMMP(mp1));
}

void CancelPendingEdit(State& state)
{
    // A pending record is the sign that the timer runs, so without one there is nothing to stop.
    if (state.pendingRecord != nullptr)
    {
        WinStopTimer(WinQueryAnchorBlock(state.hwnd), state.hwnd, kEditTimer);
    }
    state.pendingRecord = nullptr;
    state.pendingColumn = nullptr;
}

void StartPendingEdit(State& state, Record* record, FIELDINFO* column)
{
    state.pendingRecord = record;
    state.pendingColumn = column;
    // Waits as long as a second click may still make a double click; if it comes, DoubleClick
    // cancels the edit and sends CN_ENTER instead.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kDoubleClickTime);
    WinStartTimer(WinQueryAnchorBlock(state.hwnd), state.hwnd, kEditTimer, ULONG(wait.count()));
}

// The record is the one the user went to before this click, still selected
// and cursored, and the container had the focus already: the click that
// selects, focuses or comes first to a row fresh from its owner edits nothing.
bool ClickEdits(State& state, const Record* record, const FIELDINFO* column, bool hadFocus,
                USHORT kc)
{
    return hadFocus && kc == 0 && record == state.chosen && record == state.cursor &&
           (record->flRecordAttr & CRA_SELECTED) != 0 && Editable(state, record, column);
}

MRESULT EditTimer(State& state)
{
    // Window timers repeat until stopped, so this one is ended on its first tick.
    WinStopTimer(WinQueryAnchorBlock(state.hwnd), state.hwnd, kEditTimer);
    Record* record = state.pendingRecord;
    FIELDINFO* column = state.pendingColumn;
    state.pendingRecord = nullptr;
    state.pendingColumn = nullptr;
    // Everything is checked again because time has passed since the click: the record or column
    // may be gone, the focus or the selection elsewhere. The focus and the keys were judged at the
    // press, so ClickEdits is given true and 0 for them here.
    if (record != nullptr && Inserted(state, record) != nullptr && ColumnIndex(state, column) &&
        HasFocus(state.hwnd) && !IsDisabled(state.hwnd) &&
        ClickEdits(state, record, column, true, 0))
    {
        OpenEdit(state, record, column);
    }
    return nullptr;
}

// Clears the flags of the press as well, so a caller that still needs deferredSelect or
// editOnRelease must copy them first, as ButtonUp does. The capture is given up only if this
// window holds it.
void EndTracking(State& state)
{
    state.track = Track::None;
    state.deferredSelect = false;
    state.editOnRelease = false;
    if (WinQueryCapture(HWND_DESKTOP) == state.hwnd)
    {
        WinSetCapture(HWND_DESKTOP, 0);
    }
}

MRESULT ButtonDown(HWND hwnd, MPARAM mp1, MPARAM mp2, int button)
{
    if (IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    // Noted before the focus is taken, as otherwise the click that brings the user to the
    // container would already pass for one that edits.
    const bool hadFocus = HasFocus(hwnd);
    if (!hadFocus)
    {
        WinSetFocus(HWND_DESKTOP, hwnd);
    }
    // Looked up after the focus change, since that notifies the owner, which may destroy the
    // container in response.
    State* const live = StateOf(hwnd);
    if (live == nullptr)
    {
        return MRFROMLONG(TRUE);
    }
    State& state = *live;
    EndTracking(state);
    CancelPendingEdit(state);
    const Hit hit = HitTest(state, PointX(mp1), PointY(mp1));
    if (hit.record == nullptr)
    {
        return MRFROMLONG(TRUE);
    }
    // Other key bits are dropped, so that a comparison with 0 means neither Shift nor Ctrl.
    const USHORT kc = SHORT2FROMMP(mp2) & (KC_SHIFT | KC_CTRL);
    state.track = button == 1 ? Track::Button1 : Track::Button2;
    state.pressAt = POINTL{PointX(mp1), PointY(mp1)};
    state.pressRecord = hit.record;
    // The column is kept as its FIELDINFO and not as an index, because columns may be inserted or
    // removed before the release and shift the indexes.
    state.pressColumn = hit.column ? state.columns[*hit.column].field : nullptr;
    state.pressPane = state.panes[hit.pane].id;
    WinSetCapture(HWND_DESKTOP, hwnd);
    // Button 2 selects nothing on the press; its release asks for the context menu, or the
    // movement makes it a drag.
    if (button != 1)
    {
        return MRFROMLONG(TRUE);
    }
    // Must come before the selection below, which sets chosen and cursor to this record and would
    // make every plain click look like the second one on its row.
    state.editOnRelease = ClickEdits(state, hit.record, state.pressColumn, hadFocus, kc);
    Changes changes;
    if (ModeOf(hwnd) == Mode::Extended && kc == 0 && (hit.record->flRecordAttr & CRA_SELECTED) != 0)
    {
        // Selected rows stay selected until the release, so that they can be dragged together.
        state.deferredSelect = true;
        SetCursor(state, hit.record, &changes);
        state.anchor = hit.record;
        state.chosen = hit.record;
    }
    else
    {
        ClickRecord(state, hit.record, kc, false, changes);
    }
    TellChanges(state, changes);
    return MRFROMLONG(TRUE);
}

MRESULT ButtonUp(HWND hwnd, State& state, int button)
{
    // The release counts only for the button that began the press; the other button going up in
    // the meantime leaves the press as it is.
    const bool mine = (button == 1 && state.track == Track::Button1) ||
                      (button == 2 && state.track == Track::Button2);
    if (!mine)
    {
        return MRFROMLONG(TRUE);
    }
    Record* record = state.pressRecord;
    FIELDINFO* column = state.pressColumn;
    const bool deferred = state.deferredSelect;
    const bool edit = state.editOnRelease;
    EndTracking(state);
    // The owner may have removed the record while the button was held.
    if (Inserted(state, record) == nullptr)
    {
        return MRFROMLONG(TRUE);
    }
    if (button == 2)
    {
        Notify(state, CN_CONTEXTMENU, record);
        return MRFROMLONG(TRUE);
    }
    if (deferred)
    {
        Changes changes;
        // The press fell on a selected row and no drag came of it, so the other rows now lose
        // their selection, as they would have on the press.
        SelectOnly(state, record, &changes);
        if (!TellChanges(state, changes))
        {
            return MRFROMLONG(TRUE);
        }
    }
    if (edit && StateOf(hwnd) == &state)
    {
        StartPendingEdit(state, record, column);
    }
    return MRFROMLONG(TRUE);
}

MRESULT DoubleClick(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    // The second press is first treated as an ordinary one, so that the row is selected and
    // cursored before CN_ENTER. Its notifications can destroy the container, hence the new lookup
    // below.
    ButtonDown(hwnd, mp1, mp2, 1);
    State* const live = StateOf(hwnd);
    if (live == nullptr || IsDisabled(hwnd))
    {
        return MRFROMLONG(TRUE);
    }
    // The release after a double click still arrives and would otherwise start the timer that
    // opens an edit.
    live->editOnRelease = false;
    CancelPendingEdit(*live);
    const Hit hit = HitTest(*live, PointX(mp1), PointY(mp1));
    if (hit.record != nullptr)
    {
        NOTIFYRECORDENTER enter{hwnd, FALSE, reinterpret_cast<PRECORDCORE>(hit.record)};
        Notify(*live, CN_ENTER, &enter);
    }
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    // Another window took the capture, so the release may not come here; the press is given up and
    // not left open.
    if (state.track != Track::None && WinQueryCapture(HWND_DESKTOP) != hwnd)
    {
        EndTracking(state);
    }
    if (state.track == Track::None)
    {
        return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    }
    const LONG dx = PointX(mp1) - state.pressAt.x;
    const LONG dy = PointY(mp1) - state.pressAt.y;
    // Each direction is measured by itself: 3 pixels across and 3 up still make a click, 4 in
    // either direction make a drag.
    if (std::abs(dx) < kDragDistance && std::abs(dy) < kDragDistance)
    {
        return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    }
    // The press becomes a drag.
    Record* record = state.pressRecord;
    const POINTL at = state.pressAt;
    // Ends the press before the owner is told, so the coming release neither selects, edits nor
    // opens a menu. The deferred selection is dropped with it, which leaves all selected rows
    // selected for the drag.
    EndTracking(state);
    CNRDRAGINIT init{};
    init.hwndCnr = hwnd;
    // Null if the record has been removed since the press. The position given is that of the
    // press, not where the pointer has got to.
    init.pRecord = reinterpret_cast<PRECORDCORE>(Inserted(state, record));
    init.x = at.x;
    init.y = at.y;
    const LONG index = init.pRecord != nullptr ? ShownIndexOf(state, record) : -1;
    if (index >= 0)
    {
        const Geometry g = GeometryOf(state);
        const RECTL row = RowRect(g, state, 0, index);
        init.cx = at.x - row.xLeft;
        init.cy = at.y - row.yBottom;
    }
    Notify(state, CN_INITDRAG, &init);
    return MRFROMLONG(TRUE);
}

MRESULT Wheel(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const LONG notches = static_cast<SHORT>(SHORT1FROMMP(mp2));
    const bool sideways = (CHAR3FROMMP(mp2) & WHEEL_HORIZONTAL) != 0;
    const Geometry g = GeometryOf(state);
    if (sideways)
    {
        // Sideways movement goes to the pane under the pointer, the split bar's left edge being
        // the border.
        const int pane = g.splitView && PointX(mp1) >= g.split.xLeft ? 1 : 0;
        const LONG moved = ScrollPaneTo(
            state, pane, state.panes[pane].offset + notches * g.rowHeight * kWheelLines);
        if (moved != 0)
        {
            NotifyScroll(state, moved, CMA_HORIZONTAL | (pane == 1 ? CMA_RIGHT : 0));
            return MRFROMLONG(TRUE);
        }
    }
    else
    {
        // A positive count goes towards the start of the list: one notch from top 10 gives 7. At
        // the end of the range nothing moves and the message goes to the default procedure instead
        // of being answered.
        const LONG moved = ScrollRowsTo(state, state.top - notches * kWheelLines);
        if (moved != 0)
        {
            // CN_SCROLL carries pixels, while rows are scrolled by index: 3 rows of 16 pixels are
            // reported as 48.
            NotifyScroll(state, moved * g.rowHeight, CMA_VERTICAL);
            return MRFROMLONG(TRUE);
        }
    }
    return WinDefWindowProc(hwnd, WM_MOUSEWHEEL, mp1, mp2);
}

// ---- the scroll bars -------------------------------------------------------------------------

MRESULT VerticalScroll(State& state, MPARAM mp2)
{
    const Geometry g = GeometryOf(state);
    // One row less than the view, so that a row of the old page stays visible as a guide, but at
    // least one row.
    const LONG page = std::max<LONG>(RowsInView(state, g) - 1, 1);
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
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
        // The slider speaks in bar positions, which FromBar turns back into rows. The arrow and
        // page cases may run past either end, and ScrollRowsTo brings them back.
        top = FromBar(static_cast<SHORT>(SHORT1FROMMP(mp2)), MaxTop(state, g));
        break;
    default:
        return nullptr;
    }
    const LONG moved = ScrollRowsTo(state, top);
    if (moved != 0)
    {
        NotifyScroll(state, moved * g.rowHeight, CMA_VERTICAL);
    }
    return nullptr;
}

MRESULT HorizontalScroll(State& state, MPARAM mp1, MPARAM mp2)
{
    // The bars tell themselves apart by the identifiers given to them in Create.
    const int pane = SHORT1FROMMP(mp1) == CID_RIGHTHSCROLL ? 1 : 0;
    const Geometry g = GeometryOf(state);
    const LONG width = g.rows[pane].xRight - g.rows[pane].xLeft;
    const LONG line = std::max<LONG>(g.rowHeight, 8);
    LONG offset = state.panes[pane].offset;
    switch (SHORT2FROMMP(mp2))
    {
    case SB_LINELEFT:
        offset -= line;
        break;
    case SB_LINERIGHT:
        offset += line;
        break;
    case SB_PAGELEFT:
        offset -= std::max(width - line, line);
        // A page keeps one line's width of the old view: 200 pixels with a line of 16 move by 184.
        // In a pane 20 wide the difference would be 4, so a whole line is taken.
        break;
    case SB_PAGERIGHT:
        offset += std::max(width - line, line);
        break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
        offset = FromBar(static_cast<SHORT>(SHORT1FROMMP(mp2)), MaxOffset(state, g, pane));
        break;
    default:
        return nullptr;
    }
    const LONG moved = ScrollPaneTo(state, pane, offset);
    if (moved != 0)
    {
        NotifyScroll(state, moved, CMA_HORIZONTAL | (pane == 1 ? CMA_RIGHT : 0));
    }
    return nullptr;
}

// ---- the keyboard -----------------------------------------------------------------------------

void KeyMovesTo(State& state, LONG index, USHORT kc)
{
    // The index must be that of a shown row; Char clamps it and does not call this for an empty
    // list.
    Record* record = ShownAt(state, std::size_t(index));
    const LONG top = state.top;
    Changes changes;
    ClickRecord(state, record, kc, true, changes);
    ScrollIntoView(state, record);
    // Taken before the owner is told anything, because a CN_EMPHASIS handler may scroll the
    // container itself.
    const LONG moved = state.top - top;
    if (!TellChanges(state, changes))
    {
        return;
    }
    if (moved != 0)
    {
        NotifyScroll(state, moved * GeometryOf(state).rowHeight, CMA_VERTICAL);
    }
}

// Gives nullopt for keys that do not move the cursor. The index is not limited here: Up on row 0
// gives -1, and the caller clamps it to the list.
std::optional<LONG> CursorTarget(State& state, USHORT vk, LONG cursor)
{
    const Geometry g = GeometryOf(state);
    const LONG page = std::max<LONG>(RowsInView(state, g) - 1, 1);
    switch (vk)
    {
    case VK_UP:
        return cursor - 1;
    case VK_DOWN:
        return cursor + 1;
    case VK_PAGEUP:
        return cursor - page;
    case VK_PAGEDOWN:
        return cursor + page;
    case VK_HOME:
        return 0;
    case VK_END:
        return LONG(ShownCount(state)) - 1;
    default:
        return std::nullopt;
    }
}

void Space(State& state, USHORT kc)
{
    if (state.cursor == nullptr)
    {
        return;
    }
    Changes changes;
    Record* record = state.cursor;
    // In the extended mode Space alone selects just the cursored row, as a plain click does, and
    // Ctrl makes it a toggle.
    const bool toggles = ModeOf(state.hwnd) == Mode::Multiple ||
                         (ModeOf(state.hwnd) == Mode::Extended && (kc & KC_CTRL) != 0);
    if (toggles)
    {
        SetAttribute(state, record, CRA_SELECTED, (record->flRecordAttr & CRA_SELECTED) == 0,
                     &changes);
    }
    else
    {
        SelectOnly(state, record, &changes);
    }
    state.anchor = record;
    TellChanges(state, changes);
}

// The first column that can be edited, from the left.
FIELDINFO* EditableColumn(State& state, const Record* record)
{
    for (const Column& column : state.columns)
    {
        if ((column.field->flData & CFA_INVISIBLE) == 0 && Editable(state, record, column.field))
        {
            return column.field;
        }
    }
    return nullptr;
}

MRESULT Char(HWND hwnd, State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    // What is handled here are presses of virtual keys without Alt; releases, plain characters and
    // a disabled container go to the default procedure.
    if ((fs & KC_KEYUP) != 0 || IsDisabled(hwnd) || (fs & KC_ALT) != 0 || (fs & KC_VIRTUALKEY) == 0)
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    const USHORT vk = SHORT2FROMMP(mp2);
    // Any such key ends the wait for an edit by click, since the user has turned to something
    // else.
    CancelPendingEdit(state);
    if (state.edit.field != 0)
    {
        if (vk == VK_NEWLINE || vk == VK_ENTER || vk == VK_ESC)
        {
            // Applies when the focus is on the container although an edit is open; Enter and Esc
            // then act as they do in the field.
            CloseEdit(state, vk != VK_ESC);
            return MRFROMLONG(TRUE);
        }
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    const LONG count = LONG(ShownCount(state));
    // Without a cursor, or with one on a record that is not shown, movement is counted from row 0.
    const LONG cursor =
        state.cursor != nullptr ? std::max<LONG>(ShownIndexOf(state, state.cursor), 0) : 0;
    if (const std::optional<LONG> target = CursorTarget(state, vk, cursor))
    {
        if (count > 0)
        {
            // With an empty list the key is still answered as handled, but there is no row to go
            // to.
            KeyMovesTo(state, std::clamp<LONG>(*target, 0, count - 1), fs & (KC_SHIFT | KC_CTRL));
        }
        return MRFROMLONG(TRUE);
    }
    switch (vk)
    {
    case VK_LEFT:
    case VK_RIGHT:
    {
        const LONG line = std::max<LONG>(GeometryOf(state).rowHeight, 8);
        // The arrow keys scroll the first pane, also in a split view.
        const LONG moved =
            ScrollPaneTo(state, 0, state.panes[0].offset + (vk == VK_LEFT ? -line : line));
        if (moved != 0)
        {
            NotifyScroll(state, moved, CMA_HORIZONTAL);
        }
        return MRFROMLONG(TRUE);
    }
    case VK_SPACE:
        Space(state, fs);
        return MRFROMLONG(TRUE);
    case VK_NEWLINE:
    case VK_ENTER:
    {
        // TRUE marks the keyboard as the source, where DoubleClick passes FALSE. The record is
        // null when there is no cursor.
        NOTIFYRECORDENTER enter{hwnd, TRUE, reinterpret_cast<PRECORDCORE>(state.cursor)};
        Notify(state, CN_ENTER, &enter);
        return MRFROMLONG(TRUE);
    }
    case VK_F2:
        if (state.cursor != nullptr)
        {
            if (FIELDINFO* column = EditableColumn(state, state.cursor))
            {
                OpenEdit(state, state.cursor, column);
            }
        }
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
}

MRESULT SetFocus(State& state, MPARAM mp2)
{
    const bool gained = SHORT1FROMMP(mp2) != FALSE;
    if (!gained)
    {
        // A press cannot be completed, nor a waiting click turned into an edit, once the user is
        // elsewhere.
        EndTracking(state);
        CancelPendingEdit(state);
    }
    if (state.cursor != nullptr)
    {
        InvalidateRow(state, state.cursor);
    }
    // Comes last because the owner may destroy the container in response; nothing of state is used
    // afterwards, so the result need not be looked at.
    Notify(state, gained ? CN_SETFOCUS : CN_KILLFOCUS,
           reinterpret_cast<void*>(std::uintptr_t(state.hwnd)));
    return nullptr;
}

MRESULT Enable(State& state, MPARAM mp1)
{
    const BOOL enable = SHORT1FROMMP(mp1) != FALSE ? TRUE : FALSE;
    if (!enable)
    {
        EndTracking(state);
        CancelPendingEdit(state);
        CloseEdit(state, false);
    }
    for (HWND bar : {state.vertical, state.panes[0].bar, state.panes[1].bar})
    {
        if (bar != 0)
        {
            WinEnableWindow(bar, enable);
        }
    }
    RedrawAll(state);
    return nullptr;
}

// ---- life
// -----------------------------------------------------------------------------------------

HWND MakeBar(HWND hwnd, ULONG style, USHORT id)
{
    // A bar starts disabled with its container; Enable keeps them together from then on. The bars
    // have no size until Layout places them.
    const ULONG disabled = IsDisabled(hwnd) ? WS_DISABLED : 0;
    return WinCreateWindow(hwnd, WC_SCROLLBAR, "", style | disabled, 0, 0, 0, 0, hwnd, HWND_TOP, id,
                           nullptr, nullptr);
}

MRESULT Create(HWND hwnd)
{
    auto* state = new (std::nothrow) State;
    // TRUE as the answer to WM_CREATE makes the creation of the window fail. The state has not
    // been stored then, so WM_DESTROY would not find it and it is deleted here.
    if (state == nullptr || !WinSetWindowPtr(hwnd, kWordState, state))
    {
        delete state;
        return MRFROMLONG(TRUE);
    }
    state->hwnd = hwnd;
    state->info.cb = sizeof(CNRINFO);
    state->info.flWindowAttr = CV_DETAIL;
    state->info.cyLineSpacing = -1;
    state->info.cxTreeIndent = -1;
    state->info.cxTreeLine = -1;
    state->info.xVertSplitbar = -1;
    state->vertical = MakeBar(hwnd, SBS_VERT, CID_VSCROLL);
    state->panes[0].bar = MakeBar(hwnd, SBS_HORZ, CID_HSCROLL);
    state->panes[1].bar = MakeBar(hwnd, SBS_HORZ, CID_RIGHTHSCROLL);
    // The first layout comes when the bars exist, as it gives them their places and ranges.
    Layout(*state);
    return MRFROMLONG(FALSE);
}

void Destroy(HWND hwnd)
{
    State* state = StateOf(hwnd);
    if (state == nullptr)
    {
        return;
    }
    EndTracking(*state);
    // Cleared before anything is freed, so that a message arriving from here on finds no state.
    // This is also what lets a Notify further up the call stack see that the container is gone.
    WinSetWindowPtr(hwnd, kWordState, nullptr);
    state->records.FreeAll();
    for (FIELDINFO* field : state->fields)
    {
        // Released with free, so what is put into state.fields must come from malloc or its
        // relatives and not from new.
        std::free(field);
    }
    delete state;
}

MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Handled before the lookup, because this message creates the state that all the others need.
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
    case WM_SIZE:
        // The cell under the entry field may move or be cut off by the new size, so the edit is
        // ended and its text kept. That notifies the owner, hence the test before the layout.
        CloseEdit(state, true);
        if (StateOf(hwnd) == &state)
        {
            Refresh(state);
        }
        return nullptr;
    case WM_PRESPARAMCHANGED:
    case WM_SYSCOLORCHANGE:
        // The font and the cached date and time widths belong to the old presentation and are
        // dropped before Refresh measures. Columns are marked for measuring only if some have
        // width 0, since the others have a width set by the caller.
        state.font.reset();
        state.dateWidths.Clear();
        state.timeWidths.Clear();
        state.widthsDirty = AnyWidthZero(state);
        Refresh(state);
        return nullptr;
    case WM_BUTTON1DOWN:
        return ButtonDown(hwnd, mp1, mp2, 1);
    case WM_BUTTON2DOWN:
        return ButtonDown(hwnd, mp1, mp2, 2);
    case WM_BUTTON1DBLCLK:
        return DoubleClick(hwnd, mp1, mp2);
    case WM_BUTTON1UP:
        return ButtonUp(hwnd, state, 1);
    case WM_BUTTON2UP:
        return ButtonUp(hwnd, state, 2);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, state, mp1, mp2);
    case WM_MOUSEWHEEL:
        return Wheel(hwnd, state, mp1, mp2);
    case WM_CONTEXTMENU:
        // Not tied to a press of button 2, so the menu is for the cursored record, which may be
        // null.
        Notify(state, CN_CONTEXTMENU, state.cursor);
        return MRFROMLONG(TRUE);
    case WM_VSCROLL:
        return VerticalScroll(state, mp2);
    case WM_HSCROLL:
        return HorizontalScroll(state, mp1, mp2);
    case WM_CHAR:
        return Char(hwnd, state, mp1, mp2);
    case WM_TIMER:
        if (LONGFROMMP(mp1) == LONG(kEditTimer))
        {
            return EditTimer(state);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS:
        return SetFocus(state, mp2);
    case WM_ENABLE:
        return Enable(state, mp1);
    case WM_QUERYDLGCODE:
        return MRFROMLONG(0);
    case WM_CONTROL:
        return nullptr; // the edit field's and the scroll bars' notes
    case CM_ALLOCRECORD:
        return AllocRecord(state, mp1, mp2);
    case CM_INSERTRECORD:
        return InsertRecord(state, mp1, mp2);
    case CM_REMOVERECORD:
        return RemoveRecord(state, mp1, mp2);
    case CM_FREERECORD:
        return FreeRecord(state, mp1, mp2);
    case CM_INVALIDATERECORD:
        return InvalidateRecord(state, mp1, mp2);
    case CM_SETRECORDEMPHASIS:
        return SetRecordEmphasis(state, mp1, mp2);
    case CM_QUERYRECORDEMPHASIS:
        return QueryRecordEmphasis(state, mp1, mp2);
    case CM_QUERYRECORD:
        return QueryRecord(state, mp1, mp2);
    case CM_QUERYRECORDINFO:
        return MRFROMLONG(TRUE);
    case CM_SORTRECORD:
        return SortRecord(state, mp1, mp2);
    case CM_FILTER:
        return Filter(state, mp1, mp2);
    case CM_SEARCHSTRING:
        return SearchString(state, mp1, mp2);
    case CM_ALLOCDETAILFIELDINFO:
        return AllocFieldInfo(state, mp1);
    case CM_INSERTDETAILFIELDINFO:
        return InsertFieldInfo(state, mp1, mp2);
    case CM_REMOVEDETAILFIELDINFO:
        return RemoveFieldInfo(state, mp1, mp2);
    case CM_FREEDETAILFIELDINFO:
        return FreeFieldInfo(state, mp1, mp2);
    case CM_QUERYDETAILFIELDINFO:
        return QueryFieldInfo(state, mp1, mp2);
    case CM_INVALIDATEDETAILFIELDINFO:
        state.widthsDirty = AnyWidthZero(state);
        Refresh(state);
        return MRFROMLONG(TRUE);
    case CM_QUERYCNRINFO:
        return QueryCnrInfo(state, mp1, mp2);
    case CM_SETCNRINFO:
        return SetCnrInfo(state, mp1, mp2);
    case CM_SCROLLWINDOW:
        return ScrollWindow(state, mp1, mp2, 0);
    case CM_HORZSCROLLSPLITWINDOW:
        // This message names the pane itself: anything but CMA_RIGHT counts as the left one, and
        // the scrolling is then that of CM_SCROLLWINDOW.
        return ScrollWindow(state, MPFROMLONG(LONGFROMMP(mp1) == CMA_RIGHT ? CMA_RIGHT : CMA_LEFT),
                            mp2, 0);
    case CM_QUERYRECORDRECT:
        return QueryRecordRect(state, mp1, mp2);
    case CM_QUERYVIEWPORTRECT:
        return QueryViewportRect(state, mp1, mp2);
    case CM_QUERYRECORDFROMRECT:
        return QueryRecordFromRect(state, mp1, mp2);
    case CM_OPENEDIT:
        return OpenEditMessage(state, mp1);
    case CM_CLOSEEDIT:
        // A zero mp1 keeps the text and any other value drops it. The answer is FALSE when no edit
        // was open.
        return MRFROMLONG(CloseEdit(state, LONGFROMMP(mp1) == 0) ? TRUE : FALSE);
    case CM_PAINTBACKGROUND:
        return MRFROMLONG(FALSE);
    case CM_QUERYDRAGIMAGE:
    {
        const Record* record = Inserted(state, PVOIDFROMMP(mp1));
        return MRFROMLONG(record != nullptr ? LONG(record->hptrIcon) : 0);
    }
    case CM_ARRANGE:
    case CM_ERASERECORD:
    case CM_EXPANDTREE:
    case CM_COLLAPSETREE:
    case CM_MOVETREE:
        return MRFROMLONG(TRUE); // nothing to arrange or expand in the details view
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The window system calls this procedure and cannot handle a C++ exception, such as one from a
    // vector that cannot grow. It becomes an error code and a null answer here.
    try
    {
        return Dispatch(hwnd, msg, mp1, mp2);
    }
    catch (...)
    {
        SetError(PMERR_CNR_NOMEMORY);
        return nullptr;
    }
}

} // namespace

bool RegisterClass()
{
    // The size passed last reserves the window data that Create stores the state in; without it
    // StateOf would have nowhere to read from.
    return RegisterSystemClass(WC_CONTAINER, Procedure, CS_SIZEREDRAW, kWindowData);
}

} // namespace pm::container
