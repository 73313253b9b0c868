// The container's state: its records in item order, the columns of the
// details view and what the view shows of them. Shared by the parts of the
// container: Container.cpp (input, layout, emphasis, editing, the window
// procedure), ContainerRecords.cpp (the messages on records and columns) and
// ContainerView.cpp (cell values, measures, geometry, drawing).
#pragma once

#include "gpi/Font.h"
#include "platform/controls.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pm::container
{

using Record = MINIRECORDCORE;

struct RecordInfo
{
    std::size_t index = 0; // in State::rows, valid below State::dirtyFrom
    ULONG size = 0;        // bytes allocated: the core and the extra bytes
    bool inserted = false;
};

// Every record allocated. Each record's facts lie just before it in the same
// block, and an open-addressed set of the records' addresses tells ours from
// any other pointer without touching the memory a foreign pointer names.
class RecordStore
{
public:
    RecordStore() = default;
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // A zeroed record of size bytes; null without memory.
    Record* Allocate(ULONG size);
    void Free(Record* record);
    void FreeAll();
    // The facts of a record of ours; null for any other pointer.
    RecordInfo* Find(const void* pointer) const;
    bool Contains(const void* pointer) const { return Find(pointer) != nullptr; }
    // The facts of a record known to be ours.
    static RecordInfo& Of(const Record* record);
    std::size_t Count() const { return count_; }

private:
    std::size_t Home(const void* pointer) const;
    // The slot that holds the pointer, or the empty slot where it would go.
    std::size_t SlotOf(const void* pointer) const;
    void Grow();

    std::vector<Record*> slots_; // a power of two of them; null: empty
    int shift_ = 64;             // of the address's hash to its home slot
    std::size_t count_ = 0;
};

// Text widths by a 32-bit value (the bytes of a CDATE or a CTIME), in one
// open-addressed table that holds at most kLimit of them.
class WidthCache
{
public:
    static constexpr std::size_t kLimit = 100000;

    // -1 when not known.
    LONG Find(ULONG key) const;
    // Ignored once the cache holds kLimit widths.
    void Add(ULONG key, LONG width);
    void Clear();

private:
    struct Entry
    {
        ULONG key = 0;
        LONG width = -1; // -1: empty
    };
    std::size_t Home(ULONG key) const;
    std::size_t SlotOf(ULONG key) const;
    void Grow();

    std::vector<Entry> entries_; // a power of two of them
    int shift_ = 32;
    std::size_t count_ = 0;
};

struct Column
{
    FIELDINFO* field = nullptr;
    LONG widest = 0;     // of the values (width-0 columns), pixels
    LONG titleWidth = 0; // of the widest title line
    LONG titleLines = 1;
};

// A pane of the details view: the left one (or the only one) and the right
// one of a split view.
struct Pane
{
    std::size_t firstColumn = 0; // in State::columns
    std::size_t endColumn = 0;
    LONG offset = 0; // pixels scrolled to the left
    HWND bar = 0;    // its horizontal scroll bar
    USHORT id = CID_LEFTDVWND;
};

enum class Track
{
    None,
    Button1,
    Button2,
};

struct Edit
{
    HWND field = 0; // the entry field over the cell
    Record* record = nullptr;
    FIELDINFO* column = nullptr;
    USHORT pane = CID_LEFTDVWND;
};

struct State
{
    HWND hwnd = 0;
    CNRINFO info{};
    std::string title;
    bool hasTitle = false;

    RecordStore records;
    std::vector<Record*> rows; // inserted, in item order
    // Indexes from here on must be counted again (rows.size() or more: none).
    std::size_t dirtyFrom = SIZE_MAX;
    // With a filter the rows shown; without one, every row is.
    bool filtered = false;
    std::vector<Record*> shown;
    PFNCNRFILTER filter = nullptr;
    PVOID filterStorage = nullptr;

    std::unordered_set<FIELDINFO*> fields; // every column allocated
    std::vector<Column> columns;           // inserted, in display order
    bool widthsDirty = false;              // width-0 columns must be measured again
    bool layoutDue = false;                // put off while out of view

    std::unordered_set<Record*> selected;
    Record* cursor = nullptr;
    Record* anchor = nullptr;
    bool sourceEmphasis = false; // CRA_SOURCE on the container itself

    std::shared_ptr<platform::gpi::Font> font;
    WidthCache dateWidths; // of the font, by CDATE value
    WidthCache timeWidths; // by CTIME value
    LONG fontHeight = 0;
    LONG top = 0; // the first shown row in view
    Pane panes[2];
    HWND vertical = 0;

    Track track = Track::None;
    POINTL pressAt{};
    Record* pressRecord = nullptr;
    bool deferredSelect = false; // a press on a selected row selects it alone on release
    bool editOnRelease = false;
    FIELDINFO* pressColumn = nullptr;
    USHORT pressPane = CID_LEFTDVWND;
    // The record the user's last click or cursor key went to; a later click
    // on it, while it is still the selected cursored one, edits its cell.
    Record* chosen = nullptr;
    // A click that edits waits out the double-click time, so that the first
    // click of a double click edits nothing.
    Record* pendingRecord = nullptr;
    FIELDINFO* pendingColumn = nullptr;

    Edit edit;
};

State* StateOf(HWND hwnd);

// ---- values and measures ------------------------------------------------------

// Whether the record has room for the column's slot (a column added after the
// record was allocated may lie beyond it).
bool SlotFits(const State& state, const Record* record, const FIELDINFO* field);
// The text a cell shows; false for cells that show no text (images, owner).
bool CellText(const State& state, const Record* record, const FIELDINFO* field, std::string& text);
LONG TextWidth(State& state, std::string_view text);
void EnsureFont(State& state);
// Widths and title measures of every column from scratch when dirty.
void MeasureColumns(State& state);
// Grows the width-0 columns to the values of the records.
void MeasureRecord(State& state, const Record* record);
// Whether a value of the record is as wide as its width-0 column.
bool ReachesWidest(State& state, const Record* record);
LONG ColumnWidth(const Column& column);
bool IsWidthZero(const Column& column);

// ---- geometry -----------------------------------------------------------------

struct Geometry
{
    RECTL window{};
    RECTL title{};    // empty without CA_CONTAINERTITLE
    RECTL heads[2]{}; // column titles of each pane; empty without CA_DETAILSVIEWTITLES
    RECTL rows[2]{};  // the rows of each pane
    RECTL split{};    // the bar between the panes
    RECTL vbar{};
    RECTL hbars[2]{};
    bool splitView = false;
    LONG rowHeight = 16;
    LONG headHeight = 0;
    LONG titleHeight = 0;
};

Geometry GeometryOf(State& state);
// Panes and the columns each holds.
void AssignPanes(State& state);
LONG PaneContentWidth(const State& state, int pane);
std::size_t ShownCount(const State& state);
Record* ShownAt(const State& state, std::size_t index);
void FixIndexes(State& state);
// The index among the shown rows, -1 when not shown.
LONG ShownIndexOf(State& state, const Record* record);
RECTL RowRect(const Geometry& geometry, const State& state, int pane, LONG shownIndex);
// Where a column's cell lies on a row, x only (y from the row).
bool ColumnSpan(const State& state, int pane, std::size_t column, const RECTL& paneRect, LONG& left,
                LONG& right);
int PaneOfColumn(const State& state, std::size_t column);

// ---- shared by the parts of the container (Container.cpp) -----------------------

enum class Mode
{
    Single,
    Multiple,
    Extended,
};

ULONG Style(HWND hwnd);
bool IsDisabled(HWND hwnd);
bool HasFocus(HWND hwnd);
ULONG CoreSize(HWND hwnd);
Mode ModeOf(HWND hwnd);
// Fails a message: the error for WinGetLastError and the given answer.
MRESULT Fail(ERRORID error, MRESULT answer = nullptr);
MRESULT MinusOne();
bool IsPosition(const void* pointer, ULONG cma);
// The record when the container holds it inserted, else null.
Record* Inserted(State& state, const void* pointer);
std::optional<std::size_t> ColumnIndex(const State& state, const FIELDINFO* field);
// Tells the owner; false when the container is gone afterwards.
bool Notify(State& state, USHORT code, void* data, MRESULT* answer = nullptr);

LONG RowsInView(State& state, const Geometry& g);
LONG MaxTop(State& state, const Geometry& g);
LONG MaxOffset(State& state, const Geometry& g, int pane);
// Places the scroll bars and keeps the scroll positions in range.
void Layout(State& state);
void RedrawAll(State& state);
void Refresh(State& state);
void InvalidateRow(State& state, const Record* record);
bool NotifyScroll(State& state, LONG amount, ULONG direction);
// The rows (pixels) moved; 0 when none.
LONG ScrollRowsTo(State& state, LONG top);
LONG ScrollPaneTo(State& state, int pane, LONG offset);
void ScrollIntoView(State& state, const Record* record);

// Changes collected during one user action, told to the owner afterwards.
struct Changes
{
    std::vector<std::pair<Record*, ULONG>> list;
    std::unordered_map<Record*, std::size_t> at;

    void Add(Record* record, ULONG mask);
};
void SetAttribute(State& state, Record* record, ULONG mask, bool on, Changes* changes);
void SetCursor(State& state, Record* record, Changes* changes);
void DeselectAllBut(State& state, Record* keep, Changes* changes);

bool Editable(State& state, const Record* record, const FIELDINFO* field);
PSZ* CellPointer(Record* record, const FIELDINFO* field);
bool OpenEdit(State& state, Record* record, FIELDINFO* field);
// Ends the edit, keeping the text or not; false when none was open.
bool CloseEdit(State& state, bool keep);

// ---- the messages of records and columns (ContainerRecords.cpp) ------------------

bool AnyWidthZero(const State& state);
MRESULT AllocRecord(State& state, MPARAM mp1, MPARAM mp2);
MRESULT InsertRecord(State& state, MPARAM mp1, MPARAM mp2);
MRESULT RemoveRecord(State& state, MPARAM mp1, MPARAM mp2);
MRESULT FreeRecord(State& state, MPARAM mp1, MPARAM mp2);
MRESULT InvalidateRecord(State& state, MPARAM mp1, MPARAM mp2);
MRESULT SetRecordEmphasis(State& state, MPARAM mp1, MPARAM mp2);
MRESULT QueryRecordEmphasis(State& state, MPARAM mp1, MPARAM mp2);
MRESULT QueryRecord(State& state, MPARAM mp1, MPARAM mp2);
MRESULT SortRecord(State& state, MPARAM mp1, MPARAM mp2);
MRESULT Filter(State& state, MPARAM mp1, MPARAM mp2);
MRESULT SearchString(State& state, MPARAM mp1, MPARAM mp2);
MRESULT AllocFieldInfo(State& state, MPARAM mp1);
MRESULT InsertFieldInfo(State& state, MPARAM mp1, MPARAM mp2);
MRESULT RemoveFieldInfo(State& state, MPARAM mp1, MPARAM mp2);
MRESULT FreeFieldInfo(State& state, MPARAM mp1, MPARAM mp2);
MRESULT QueryFieldInfo(State& state, MPARAM mp1, MPARAM mp2);
MRESULT QueryCnrInfo(State& state, MPARAM mp1, MPARAM mp2);
MRESULT SetCnrInfo(State& state, MPARAM mp1, MPARAM mp2);
// CM_SCROLLWINDOW; pane 0 the left (or only) pane.
MRESULT ScrollWindow(State& state, MPARAM mp1, MPARAM mp2, int pane);
MRESULT QueryRecordRect(State& state, MPARAM mp1, MPARAM mp2);
MRESULT QueryViewportRect(State& state, MPARAM mp1, MPARAM mp2);
MRESULT QueryRecordFromRect(State& state, MPARAM mp1, MPARAM mp2);
MRESULT OpenEditMessage(State& state, MPARAM mp1);

void Paint(HWND hwnd, State& state);

} // namespace pm::container
