// The details view of the container: what the cells show, how wide the
// columns are, where everything lies, and the drawing.
#include "gpi/Surface.h"
#include "pm/controls/ContainerModel.h"
#include "pm/controls/Look.h"
#include "pm/controls/ScrollBar.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace pm::container
{
namespace
{

// The thickness of the frame that Paint draws round the window; GeometryOf insets everything else
// by the same amount.
constexpr LONG kBorder = 1;
// Space left free on either side of a cell's content. ColumnWidth adds it twice, and the drawing
// takes it off again at both edges, so the two must change together.
constexpr LONG kCellPadX = 4;
constexpr LONG kCellPadY = 2;
constexpr LONG kSplitWidth = 4;

// Copies a value out of a record at a byte offset. The copy goes through memcpy because nothing
// ensures that the offset is aligned for T. There is no bounds check here: the caller must first
// know that the slot lies inside the record, as SlotFits or the test in CellWidth establishes.
template <typename T>
T ReadSlot(const Record* record, ULONG offset)
{
    T value{};
    std::memcpy(&value, reinterpret_cast<const char*>(record) + offset, sizeof(T));
    return value;
}

// The user's time formats; the C locale when the environment names none that
// exists.
locale_t TimeLocale()
{
    // Made once, on first use, and kept for the life of the process, since the date format and
    // each formatted text need it. It can still be null when both attempts fail, so the callers
    // test it.
    static const locale_t locale = []
    {
        locale_t made = newlocale(LC_TIME_MASK, "", locale_t(0));
        if (made == locale_t(0))
        {
            made = newlocale(LC_TIME_MASK, "C", locale_t(0));
        }
        return made;
    }();
    return locale;
}

// Gives an empty string when there is no locale or when the result and its terminator don't fit in
// the buffer: strftime_l then returns 0. DateText and TimeText take empty as the sign to use their
// numeric fallback.
std::string FormatTime(const char* format, const std::tm& when)
{
    char buffer[64] = {};
    const locale_t locale = TimeLocale();
    std::size_t length = 0;
    if (locale != locale_t(0))
    {
        length = strftime_l(buffer, sizeof(buffer), format, &when, locale);
    }
    return std::string(buffer, length);
}

// The user's date format with the whole year: a two-digit year tells 1970
// from 2070, or 2200 from 2000, no more.
std::string WithWholeYear(std::string_view format)
{
    std::string whole;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        whole += format[i];
        // A percent sign and the character after it are taken as a pair, so an escaped percent
        // isn't mistaken for the start of a conversion. "%d.%m.%y" becomes "%d.%m.%Y", while "%%y"
        // stays as it is.
        if (format[i] == '%' && i + 1 < format.size())
        {
            ++i;
            whole += format[i] == 'y' ? 'Y' : format[i];
        }
    }
    return whole;
}

// The pointer stays valid because the string behind it is static. The format is worked out once,
// so a later change of the environment has no effect on it.
const char* DateFormat()
{
    static const std::string format = []
    {
        const locale_t locale = TimeLocale();
        const char* given = locale != locale_t(0) ? nl_langinfo_l(D_FMT, locale) : nullptr;
        // An empty format would give an empty text for every date, so it is replaced just like a
        // missing one.
        return WithWholeYear(given != nullptr && given[0] != '\0' ? given : "%Y-%m-%d");
    }();
    return format.c_str();
}

// Formats the date by the user's locale if month and day are in range, otherwise as plain numbers.
// An unset date of all zeros therefore shows as "0000-00-00" instead of reaching strftime_l with a
// month of -1. Only the ranges are tested, not whether the month has that day.
std::string DateText(CDATE date)
{
    if (date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31)
    {
        std::tm when{};
        when.tm_mday = date.day;
        when.tm_mon = date.month - 1;
        // std::tm counts years from 1900 and months from 0, so March 2024 goes in as year 124,
        // month 2.
        when.tm_year = int(date.year) - 1900;
        when.tm_isdst = -1;
        std::string text = FormatTime(DateFormat(), when);
        if (!text.empty())
        {
            return text;
        }
    }
    char fallback[32];
    std::snprintf(fallback, sizeof(fallback), "%04u-%02u-%02u", unsigned(date.year),
                  unsigned(date.month), unsigned(date.day));
    return fallback;
}

std::string TimeText(CTIME time)
{
    // Seconds up to 61 pass because std::tm leaves room for leap seconds. Values beyond these
    // limits go to the numeric fallback unchanged, so 25:00:00 is shown as such.
    if (time.hours < 24 && time.minutes < 60 && time.seconds < 62)
    {
        std::tm when{};
        when.tm_hour = time.hours;
        when.tm_min = time.minutes;
        when.tm_sec = time.seconds;
        // The date part is set to 1 January 2000, because a zeroed std::tm would hold day 0, which
        // is no valid day of a month.
        when.tm_mday = 1;
        when.tm_year = 100;
        std::string text = FormatTime("%X", when);
        if (!text.empty())
        {
            return text;
        }
    }
    char fallback[32];
    std::snprintf(fallback, sizeof(fallback), "%02u:%02u:%02u", unsigned(time.hours),
                  unsigned(time.minutes), unsigned(time.seconds));
    return fallback;
}

ULONG TypeOf(const FIELDINFO* field)
{
    return field->flData & CFA_TYPEMASK;
}

bool Visible(const Column& column)
{
    return (column.field->flData & CFA_INVISIBLE) == 0;
}

// The title's lines.
std::vector<std::string> TitleLines(const FIELDINFO* field)
{
    std::vector<std::string> lines;
    // For an image title pTitleData holds a handle, not text, so it must not be read as a string.
    // Such titles give no lines at all, whereas an empty text title gives one empty line.
    if ((field->flTitle & CFA_BITMAPORICON) != 0 || field->pTitleData == nullptr)
    {
        return lines;
    }
    const std::string text = static_cast<const char*>(field->pTitleData);
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find('\n', start);
        // Each newline ends a line, so "Size\n(KB)" gives two lines and a trailing newline adds an
        // empty one. MeasureColumns takes the number of lines from here, and DrawHeads draws the
        // same lines.
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace

// ---- values and measures ------------------------------------------------------

std::size_t WidthCache::Home(ULONG key) const
{
    // The multiplication spreads neighbouring keys over the 32-bit range and the shift keeps the
    // top bits. With 64 entries the shift is 26, which leaves six bits, a slot from 0 to 63. An
    // empty table has a shift of 32, which is undefined for a 32-bit value, so this must not be
    // called before Grow.
    return std::size_t((std::uint32_t(key) * 0x9E3779B1U) >> shift_);
}

// Linear probing: starts at the key's home slot and steps on until it meets the key or a free
// slot, one whose width is negative. The mask works only because the size is a power of two, and
// the loop ends only because Add keeps at least a quarter of the slots free.
std::size_t WidthCache::SlotOf(ULONG key) const
{
    const std::size_t mask = entries_.size() - 1;
    std::size_t slot = Home(key);
    while (entries_[slot].width >= 0 && entries_[slot].key != key)
    {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// Doubles the table, starting at 64, and puts the entries in again. The new size and shift must be
// in place before the loop, since SlotOf uses both to find each entry's new slot.
void WidthCache::Grow()
{
    std::vector<Entry> old(std::max<std::size_t>(entries_.size() * 2, 64));
    old.swap(entries_);
    shift_ = 32 - std::countr_zero(entries_.size());
    for (const Entry& entry : old)
    {
        if (entry.width >= 0)
        {
            entries_[SlotOf(entry.key)] = entry;
        }
    }
}

LONG WidthCache::Find(ULONG key) const
{
    // The test of the count also covers the table without entries, where SlotOf would have nothing
    // to index. A miss ends on a free slot, whose negative width is then the answer.
    return count_ != 0 ? entries_[SlotOf(key)].width : -1;
}

void WidthCache::Add(ULONG key, LONG width)
{
    // A full cache takes nothing more, which costs only speed: CellWidth measures the text again
    // when Find misses. Negative widths are refused because they mark free slots.
    if (count_ >= kLimit || width < 0)
    {
        return;
    }
    // Grows before the table would be more than three quarters full: 64 slots hold 48 entries, and
    // the next one makes it 128. With no slots yet, 4 > 0 holds, so the first Add also creates the
    // table.
    if ((count_ + 1) * 4 > entries_.size() * 3)
    {
        Grow();
    }
    Entry& entry = entries_[SlotOf(key)];
    // Only a free slot adds to the count; a key already present just gets its new width.
    if (entry.width < 0)
    {
        ++count_;
    }
    entry = Entry{key, width};
}

void WidthCache::Clear()
{
    entries_ = {};
    shift_ = 32;
    count_ = 0;
}

// Tells whether the whole slot of a field lies inside the record's stored size. The same
// CNR_SLOTSIZE bytes are asked for whatever the field's type. The sum is made in 64 bits, so an
// offset near the top of ULONG can't wrap round and pass. Unknown records don't fit.
bool SlotFits(const State& state, const Record* record, const FIELDINFO* field)
{
    const RecordInfo* info = state.records.Find(record);
    return info != nullptr && std::uint64_t(field->offStruct) + CNR_SLOTSIZE <= info->size;
}

// Puts the cell's text into the caller's string. False means that the cell has no text to show,
// because the slot doesn't fit or the type isn't textual, and the string then keeps its old
// content. A null string pointer counts as empty text and gives true.
bool CellText(const State& state, const Record* record, const FIELDINFO* field, std::string& text)
{
    if (!SlotFits(state, record, field))
    {
        return false;
    }
    switch (TypeOf(field))
    {
    case CFA_STRING:
    {
        const PSZ value = ReadSlot<PSZ>(record, field->offStruct);
        text = value != nullptr ? value : "";
        return true;
    }
    case CFA_ULONG:
        text = std::to_string(ReadSlot<ULONG>(record, field->offStruct));
        return true;
    case CFA_ULONGLONG:
        text = std::to_string(ReadSlot<ULONGLONG>(record, field->offStruct));
        return true;
    case CFA_DATE:
        text = DateText(ReadSlot<CDATE>(record, field->offStruct));
        return true;
    case CFA_TIME:
        text = TimeText(ReadSlot<CTIME>(record, field->offStruct));
        return true;
    default:
        return false;
    }
}

// Fills in the font and its height on first need; later calls return at once while a font is held.
// The window's own font parameter comes first, then the system font. If neither gives a font, the
// height is 14 and the next call tries again.
void EnsureFont(State& state)
{
    if (state.font)
    {
        return;
    }
    char name[64] = {};
    // One byte fewer than the buffer is offered, so the zero from the initialisation always ends
    // the name.
    const ULONG found =
        WinQueryPresParam(state.hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof(name) - 1, name, 0);
    std::optional<platform::gpi::FontName> parsed;
    if (found != 0)
    {
        parsed = platform::gpi::ParseFontNameSize(name);
    }
    if (!parsed)
    {
        parsed = platform::gpi::ParseFontNameSize(look::kSystemFont);
    }
    if (parsed)
    {
        state.font = platform::gpi::Font::Get(*parsed, platform::gpi::DisplayScale());
    }
    // The lower limit of 4 keeps the row height positive, and Paint divides by that height.
    state.fontHeight = state.font ? std::max<LONG>(state.font->Height(), 4) : 14;
}

LONG TextWidth(State& state, std::string_view text)
{
    EnsureFont(state);
    // Without a font each byte counts as 6 units, so that columns still get a usable width.
    return state.font ? state.font->TextWidth(text) : LONG(text.size()) * 6;
}

bool IsWidthZero(const Column& column)
{
    return column.field->cxWidth == 0;
}

// An invisible column has width 0, which makes ColumnSpan return false and so keeps it from being
// drawn. A width set in the field wins and is capped at 0x7FFF. Otherwise the wider of content and
// title counts, plus padding on both sides and one unit for the separator: content of 50 gives 50
// + 8 + 1 = 59.
LONG ColumnWidth(const Column& column)
{
    if (!Visible(column))
    {
        return 0;
    }
    if (column.field->cxWidth != 0)
    {
        return LONG(std::min<ULONG>(column.field->cxWidth, 0x7FFF));
    }
    return std::max(column.widest, column.titleWidth) + 2 * kCellPadX + 1;
}

namespace
{

// An unknown record gets size 0, in which no slot fits, so CellWidth answers -1 for all its cells.
ULONG RecordSize(const State& state, const Record* record)
{
    const RecordInfo* info = state.records.Find(record);
    return info != nullptr ? info->size : 0;
}

// Refers to the string the record points to without copying it, so the view is good only as long
// as that string is.
std::string_view StringCell(const Record* record, const FIELDINFO* field)
{
    const PSZ value = ReadSlot<PSZ>(record, field->offStruct);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Zero counts as one digit, because the loop runs only from 10 upwards; 1234 is divided three
// times and gives 4.
LONG DigitCount(ULONGLONG value)
{
    LONG digits = 1;
    for (; value >= 10; value /= 10)
    {
        ++digits;
    }
    return digits;
}

// Asks the font for the width of that many digits, which spares building a string for each number.
// Only when the font gives no such width is the number written out and measured.
LONG NumberWidth(State& state, ULONGLONG value)
{
    EnsureFont(state);
    if (!state.font)
    {
        return DigitCount(value) * 6;
    }
    if (const std::optional<LONG> width = state.font->DigitsWidth(std::size_t(DigitCount(value))))
    {
        return *width;
    }
    return state.font->TextWidth(std::to_string(value));
}

// The width of a cell's text; -1 for cells without text. Dates and times take
// few distinct values, so their widths are kept by value.
LONG CellWidth(State& state, const Record* record, ULONG size, const FIELDINFO* field)
{
    // The same test as in SlotFits, but with the size handed in, so that measuring all columns of
    // a record doesn't look the record up for every cell.
    if (std::uint64_t(field->offStruct) + CNR_SLOTSIZE > size)
    {
        return -1;
    }
    const ULONG type = TypeOf(field);
    if (type == CFA_STRING)
    {
        return TextWidth(state, StringCell(record, field));
    }
    if (type == CFA_ULONG)
    {
        return NumberWidth(state, ReadSlot<ULONG>(record, field->offStruct));
    }
    if (type == CFA_ULONGLONG)
    {
        return NumberWidth(state, ReadSlot<ULONGLONG>(record, field->offStruct));
    }
    if (type != CFA_DATE && type != CFA_TIME)
    {
        return -1;
    }
    // Dates and times have separate caches because the key is just the raw bits of the slot: the
    // same bits can be a date in one column and a time in another, with texts of different widths.
    WidthCache& cache = type == CFA_DATE ? state.dateWidths : state.timeWidths;
    const ULONG key = ReadSlot<ULONG>(record, field->offStruct);
    if (const LONG known = cache.Find(key); known >= 0)
    {
        return known;
    }
    const LONG width =
        TextWidth(state, type == CFA_DATE ? DateText(ReadSlot<CDATE>(record, field->offStruct))
                                          : TimeText(ReadSlot<CTIME>(record, field->offStruct)));
    cache.Add(key, width);
    return width;
}

// Widens the automatic columns to fit this record and never narrows one. The -1 from CellWidth
// therefore changes nothing. Columns with a width of their own are passed over, as ColumnWidth
// doesn't look at their measured width.
void MeasureRecordOfSize(State& state, const Record* record, ULONG size)
{
    for (Column& column : state.columns)
    {
        if (!IsWidthZero(column))
        {
            continue;
        }
        if (TypeOf(column.field) == CFA_BITMAPORICON)
        {
            // Image columns take the common image width, or 16 if none is set, the same default
            // that DrawImage uses.
            column.widest = std::max<LONG>(column.widest, state.info.slBitmapOrIcon.cx > 0
                                                              ? state.info.slBitmapOrIcon.cx
                                                              : 16);
        }
        else
        {
            column.widest = std::max(column.widest, CellWidth(state, record, size, column.field));
        }
    }
}

} // namespace

void MeasureRecord(State& state, const Record* record)
{
    MeasureRecordOfSize(state, record, RecordSize(state, record));
}

// True if a text cell of this record is at least as wide as the column's measured width, ties
// included. Such a record may be the one that sets the width, and since MeasureRecord can only
// widen, only a full measuring by MeasureColumns can make the column narrower once that cell
// changes or goes.
bool ReachesWidest(State& state, const Record* record)
{
    const ULONG size = RecordSize(state, record);
    for (const Column& column : state.columns)
    {
        if (IsWidthZero(column) && TypeOf(column.field) != CFA_BITMAPORICON &&
            CellWidth(state, record, size, column.field) >= column.widest)
        {
            return true;
        }
    }
    return false;
}

// Measures the titles on every call, but the cells only when widthsDirty is set, because that
// means going through all rows. GeometryOf relies on the title widths and line counts found here,
// so this has to run first.
void MeasureColumns(State& state)
{
    for (Column& column : state.columns)
    {
        column.titleWidth = 0;
        column.titleLines = 1;
        if ((column.field->flTitle & CFA_BITMAPORICON) != 0)
        {
            // Matches the fixed 16 by 16 area in which DrawHeads draws a title image.
            column.titleWidth = 16;
        }
        const std::vector<std::string> lines = TitleLines(column.field);
        for (const std::string& line : lines)
        {
            column.titleWidth = std::max(column.titleWidth, TextWidth(state, line));
        }
        column.titleLines = std::max<LONG>(LONG(lines.size()), 1);
    }
    if (!state.widthsDirty)
    {
        return;
    }
    state.widthsDirty = false;
    bool any = false;
    for (Column& column : state.columns)
    {
        column.widest = 0;
        any = any || IsWidthZero(column);
    }
    // If all columns have set widths, the pass over the rows would find nothing to do.
    if (!any)
    {
        return;
    }
    EnsureFont(state);
    for (const Record* record : state.rows)
    {
        // The rows are known to the store, so their size is read directly and not through a
        // lookup.
        MeasureRecordOfSize(state, record, RecordStore::Of(record).size);
    }
}

// ---- rows and panes -------------------------------------------------------------

std::size_t ShownCount(const State& state)
{
    return state.filtered ? state.shown.size() : state.rows.size();
}

// The index counts the shown rows, not all rows, and must be below ShownCount; it isn't checked
// here.
Record* ShownAt(const State& state, std::size_t index)
{
    return state.filtered ? state.shown[index] : state.rows[index];
}

// Renumbers the rows from the first one whose stored index may be stale. SIZE_MAX means that all
// are right, and the loop then doesn't run. Putting the work off this way lets several changes
// share one renumbering.
void FixIndexes(State& state)
{
    for (std::size_t i = state.dirtyFrom; i < state.rows.size(); ++i)
    {
        RecordStore::Of(state.rows[i]).index = i;
    }
    state.dirtyFrom = SIZE_MAX;
}

// Position of a record among the shown rows, or -1 if it is unknown, not inserted or filtered out.
// The stored indexes must be put right first, because both the direct answer and the binary search
// read them.
LONG ShownIndexOf(State& state, const Record* record)
{
    const RecordInfo* info = state.records.Find(record);
    if (info == nullptr || !info->inserted)
    {
        return -1;
    }
    FixIndexes(state);
    const std::size_t index = info->index;
    if (!state.filtered)
    {
        return LONG(index);
    }
    if ((record->flRecordAttr & CRA_FILTERED) != 0)
    {
        return -1;
    }
    // The shown rows keep the item order.
    const auto at = std::lower_bound(state.shown.begin(), state.shown.end(), index,
                                     [](Record* shown, std::size_t wanted)
                                     { return RecordStore::Of(shown).index < wanted; });
    // The search finds the first shown row at or after the wanted index, so it must still be
    // compared with the record. With shown rows of index 2, 5 and 9, looking for 5 gives position
    // 1, while 6 ends at the row with 9 and gives -1.
    return at != state.shown.end() && *at == record ? LONG(at - state.shown.begin()) : -1;
}

// Splits the columns into two half-open ranges after the column named by pFieldInfoLast. If that
// is the third of five, the left pane has 0 to 3 and the right one 3 to 5. If it is null or not
// among the columns, the left pane takes them all and the right one is empty.
void AssignPanes(State& state)
{
    const std::size_t count = state.columns.size();
    std::size_t split = count;
    if (state.info.pFieldInfoLast != nullptr)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            if (state.columns[i].field == state.info.pFieldInfoLast)
            {
                split = i + 1;
            }
        }
    }
    state.panes[0].firstColumn = 0;
    state.panes[0].endColumn = split;
    state.panes[0].id = CID_LEFTDVWND;
    state.panes[1].firstColumn = split;
    state.panes[1].endColumn = count;
    state.panes[1].id = CID_RIGHTDVWND;
}

int PaneOfColumn(const State& state, std::size_t column)
{
    return column >= state.panes[1].firstColumn && column < state.panes[1].endColumn ? 1 : 0;
}

LONG PaneContentWidth(const State& state, int pane)
{
    LONG width = 0;
    for (std::size_t i = state.panes[pane].firstColumn; i < state.panes[pane].endColumn; ++i)
    {
        width += ColumnWidth(state.columns[i]);
    }
    return width;
}

// Works out all rectangles from the current window size, fonts and columns. The y axis runs
// upwards, so the layout goes down from top: container title, heads, rows, then the horizontal
// scroll bars at the bottom. Many of the min and max calls keep rectangles from turning inside out
// when the window is very small.
Geometry GeometryOf(State& state)
{
    EnsureFont(state);
    AssignPanes(state);
    Geometry g;
    WinQueryWindowRect(state.hwnd, &g.window);
    const LONG left = g.window.xLeft + kBorder;
    const LONG right = std::max(g.window.xRight - kBorder, left);
    const LONG bottom = g.window.yBottom + kBorder;
    LONG top = std::max(g.window.yTop - kBorder, bottom);
    const ULONG attr = state.info.flWindowAttr;
    const LONG spacing = state.info.cyLineSpacing > 0 ? state.info.cyLineSpacing : 0;
    // A font height of 14 without extra spacing gives 14 + 4 + 1 = 19. An image column can raise
    // this: an image 32 high needs 32 + 4 + 1 = 37.
    g.rowHeight = state.fontHeight + 2 * kCellPadY + 1 + spacing;
    for (const Column& column : state.columns)
    {
        if ((column.field->flData & CFA_TYPEMASK) == CFA_BITMAPORICON)
        {
            const LONG image = state.info.slBitmapOrIcon.cy > 0 ? state.info.slBitmapOrIcon.cy : 16;
            g.rowHeight = std::max(g.rowHeight, image + 2 * kCellPadY + 1);
        }
    }
    if ((attr & CA_CONTAINERTITLE) != 0)
    {
        g.titleHeight = state.fontHeight + 2 * kCellPadY + 4;
        g.title = RECTL{left, top - g.titleHeight, right, top};
        top -= g.titleHeight;
    }
    // Taken after the container title but before the heads, so the vertical scroll bar runs beside
    // the heads as well.
    const LONG barTop = top;
    if ((attr & CA_DETAILSVIEWTITLES) != 0)
    {
        LONG lines = 1;
        for (const Column& column : state.columns)
        {
            lines = std::max(lines, column.titleLines);
        }
        // All heads share the height of the title with the most lines: two lines of 14 give 28 + 4
        // + 3 = 35.
        g.headHeight = lines * state.fontHeight + 2 * kCellPadY + 3;
    }
    const LONG breadth = scrollbar::kBreadth;
    const LONG rowsRight = std::max(right - breadth, left);
    const LONG rowsBottom = std::min(bottom + breadth, top);
    g.vbar = RECTL{rowsRight, rowsBottom, right, barTop};
    g.splitView =
        state.panes[1].firstColumn < state.panes[1].endColumn && state.panes[0].endColumn > 0;
    // Without a split the left pane reaches up to the vertical scroll bar.
    LONG splitAt = rowsRight;
    if (g.splitView)
    {
        LONG wanted = state.info.xVertSplitbar;
        // A negative split position means that none is set; the left pane then gets just the width
        // of its columns.
        if (wanted < 0)
        {
            wanted = PaneContentWidth(state, 0);
        }
        // Leaves room for the split bar before the scroll bar. With left at 1 and the rows ending
        // at 200, a wanted width of 500 puts the split at 196. The inner max keeps the upper limit
        // from falling below the lower one, which std::clamp doesn't allow.
        splitAt = std::clamp<LONG>(left + wanted, left, std::max(rowsRight - kSplitWidth, left));
        g.split = RECTL{splitAt, rowsBottom, std::min(splitAt + kSplitWidth, rowsRight), top};
    }
    const LONG headBottom = std::max(top - g.headHeight, rowsBottom);
    g.heads[0] = RECTL{left, headBottom, splitAt, top};
    g.rows[0] = RECTL{left, rowsBottom, splitAt, headBottom};
    g.hbars[0] = RECTL{left, bottom, splitAt, rowsBottom};
    if (g.splitView)
    {
        g.heads[1] = RECTL{g.split.xRight, headBottom, rowsRight, top};
        g.rows[1] = RECTL{g.split.xRight, rowsBottom, rowsRight, headBottom};
        g.hbars[1] = RECTL{g.split.xRight, bottom, rowsRight, rowsBottom};
    }
    return g;
}

// Rows hang down from the top of the pane, with state.top as the first. If the area's top is at
// 300, rows are 19 high and state.top is 10, row 12 reaches from 262 down to 243. The result isn't
// clipped, so rows outside the pane get rectangles outside it.
RECTL RowRect(const Geometry& g, const State& state, int pane, LONG shownIndex)
{
    const RECTL& area = g.rows[pane];
    const LONG yTop = area.yTop - (shownIndex - state.top) * g.rowHeight;
    return RECTL{area.xLeft, yTop - g.rowHeight, area.xRight, yTop};
}

// Adds up the widths from the pane's first column, shifted left by its scroll offset. With the
// pane at 1, an offset of 30 and widths of 50 and 40, the second column runs from 21 to 61. False
// means that the column has no width or isn't in this pane; in the second case left and right stay
// untouched.
bool ColumnSpan(const State& state, int pane, std::size_t column, const RECTL& paneRect, LONG& left,
                LONG& right)
{
    LONG x = paneRect.xLeft - state.panes[pane].offset;
    for (std::size_t i = state.panes[pane].firstColumn; i < state.panes[pane].endColumn; ++i)
    {
        const LONG width = ColumnWidth(state.columns[i]);
        if (i == column)
        {
            left = x;
            right = x + width;
            return width > 0;
        }
        x += width;
    }
    return false;
}

// ---- drawing ------------------------------------------------------------------------

namespace
{

// The colours of one painting, fetched once by ColorsOf and then handed to all the drawing
// functions.
struct Colors
{
    LONG text = 0;
    LONG background = 0;
    LONG hiliteText = 0;
    LONG hiliteBackground = 0;
    LONG border = 0;
    LONG face = 0;
    LONG separator = 0;
    LONG inUse = 0;
    LONG corner = 0;
};

bool Disabled(HWND hwnd)
{
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & WS_DISABLED) != 0;
}

Colors ColorsOf(HWND hwnd)
{
    Colors c;
    c.text = look::PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
    c.background = look::PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                   SYSCLR_ENTRYFIELD, false);
    c.hiliteText = look::PresColor(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX,
                                   SYSCLR_HILITEFOREGROUND);
    c.hiliteBackground = look::PresColor(hwnd, PP_HILITEBACKGROUNDCOLOR,
                                         PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND);
    c.border = look::PresColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK);
    c.face = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0);
    c.separator = look::Mix(c.background, c.border, 35);
    c.inUse = look::Mix(c.background, c.hiliteBackground, 18);
    c.corner = WinQuerySysColor(HWND_DESKTOP, SYSCLR_SCROLLBAR, 0);
    // Has to come after the mixed colours above: separator and inUse keep their normal tones,
    // while the selection is toned down from the disabled text colour just fetched.
    if (Disabled(hwnd))
    {
        c.text = look::PresColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                                 SYSCLR_DISABLEDTEXT);
        c.hiliteBackground = look::Mix(c.background, c.text, 22);
        c.hiliteText = c.text;
    }
    return c;
}

// Empty or inverted rectangles are dropped here, so callers may pass the result of Intersect
// without testing it.
void Fill(HPS hps, const RECTL& rect, LONG color)
{
    if (rect.xLeft < rect.xRight && rect.yBottom < rect.yTop)
    {
        WinFillRect(hps, &rect, color);
    }
}

// Rectangles that don't meet give an inverted result, for instance left 50 and right 40, which
// Empty and Fill both treat as nothing.
RECTL Intersect(const RECTL& a, const RECTL& b)
{
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
                 std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
}

bool Empty(const RECTL& r)
{
    return r.xLeft >= r.xRight || r.yBottom >= r.yTop;
}

void ClipTo(HPS hps, const RECTL& rect)
{
    // The reset must come first, as the next call only narrows the clip in force; without it, each
    // cell would be clipped by the one before as well.
    GpiResetClipRectangle(hps);
    GpiIntersectClipRectangle(hps, &rect);
}

// Right wins over centre if both flags are set, and left applies when neither is.
ULONG HorizontalAlignment(ULONG flags)
{
    if ((flags & CFA_RIGHT) != 0)
    {
        return DT_RIGHT;
    }
    return (flags & CFA_CENTER) != 0 ? DT_CENTER : DT_LEFT;
}

ULONG VerticalAlignment(ULONG flags)
{
    if ((flags & CFA_TOP) != 0)
    {
        return DT_TOP;
    }
    return (flags & CFA_BOTTOM) != 0 ? DT_BOTTOM : DT_VCENTER;
}

void DrawTitle(HPS hps, State& state, const Geometry& g, const Colors& c)
{
    if (Empty(g.title))
    {
        return;
    }
    Fill(hps, g.title, c.background);
    const ULONG attr = state.info.flWindowAttr;
    ULONG align = DT_CENTER;
    if ((attr & CA_TITLELEFT) != 0)
    {
        align = DT_LEFT;
    }
    else if ((attr & CA_TITLERIGHT) != 0)
    {
        align = DT_RIGHT;
    }
    RECTL text{g.title.xLeft + kCellPadX, g.title.yBottom + 1, g.title.xRight - kCellPadX,
               g.title.yTop};
    if (state.hasTitle && !state.title.empty())
    {
        ClipTo(hps, g.title);
        WinDrawText(hps, -1, state.title.c_str(), &text, c.text, c.background, align | DT_VCENTER);
        GpiResetClipRectangle(hps);
    }
    if ((attr & CA_TITLESEPARATOR) != 0)
    {
        Fill(hps, RECTL{g.title.xLeft, g.title.yBottom, g.title.xRight, g.title.yBottom + 1},
             c.border);
    }
}

void DrawHeads(HPS hps, State& state, const Geometry& g, const Colors& c, int pane)
{
    const RECTL& area = g.heads[pane];
    if (Empty(area))
    {
        return;
    }
    Fill(hps, area, c.face);
    const LONG light = look::Mix(c.face, 0xFFFFFF, 60);
    ClipTo(hps, area);
    for (std::size_t i = state.panes[pane].firstColumn; i < state.panes[pane].endColumn; ++i)
    {
        LONG left = 0;
        LONG right = 0;
        // Columns scrolled wholly out of the pane are skipped; those partly visible are drawn in
        // full and cut off by the clip.
        if (!ColumnSpan(state, pane, i, area, left, right) || right <= area.xLeft ||
            left >= area.xRight)
        {
            continue;
        }
        const FIELDINFO* field = state.columns[i].field;
        // A light line at the left and a border line at the right set each head off from its
        // neighbours.
        Fill(hps, RECTL{left, area.yBottom + 1, left + 1, area.yTop}, light);
        Fill(hps, RECTL{right - 1, area.yBottom, right, area.yTop}, c.border);
        if ((field->flTitle & CFA_BITMAPORICON) != 0 && field->pTitleData != nullptr)
        {
            // The pointer field carries the image handle itself as its value, so it is converted
            // and never dereferenced.
            const auto handle = ULONG(reinterpret_cast<std::uintptr_t>(field->pTitleData));
            if ((state.info.flWindowAttr & CA_DRAWBITMAP) != 0)
            {
                RECTL dest{left + kCellPadX, area.yBottom + 2, left + kCellPadX + 16,
                           area.yBottom + 18};
                WinDrawBitmap(hps, handle, nullptr, &dest, 0, 0, DBM_STRETCH);
            }
            else
            {
                WinDrawPointer(hps, left + kCellPadX, area.yBottom + 2, handle, DP_MINI);
            }
            continue;
        }
        const std::vector<std::string> lines = TitleLines(field);
        const LONG count = LONG(lines.size());
        const LONG blockHeight = count * state.fontHeight;
        // Centres the block of lines in the head. A head 35 high with two lines of 14 starts at
        // (35 + 28) / 2 = 31 above the bottom, so the lines lie at 31 to 17 and 17 to 3.
        LONG lineTop = area.yBottom + (area.yTop - area.yBottom + blockHeight) / 2;
        for (const std::string& line : lines)
        {
            RECTL text{left + kCellPadX, lineTop - state.fontHeight, right - kCellPadX, lineTop};
            WinDrawText(hps, LONG(line.size()), line.c_str(), &text, c.text, c.face,
                        HorizontalAlignment(field->flTitle) | DT_VCENTER);
            lineTop -= state.fontHeight;
        }
    }
    GpiResetClipRectangle(hps);
    // Drawn over the full width of the pane, beyond the last column too, which is why it comes
    // after the loop and the clip reset.
    Fill(hps, RECTL{area.xLeft, area.yBottom, area.xRight, area.yBottom + 1}, c.border);
}

// Offers one cell to the owner window and tells whether it says it drew it. The message is sent
// and waited for, so the item can live on the stack, and the owner can run any code of its own
// before this returns. DrawRow must therefore check afterwards that the state still belongs to the
// window.
bool OwnerDrewCell(State& state, HPS hps, Record* record, FIELDINFO* field, const RECTL& cell,
                   USHORT pane)
{
    const HWND owner = WinQueryWindow(state.hwnd, QW_OWNER);
    if (owner == 0)
    {
        return false;
    }
    CNROWNERITEM item{};
    item.item.hwnd = state.hwnd;
    item.item.hps = hps;
    item.item.fsAttribute = record->flRecordAttr;
    // Old and new attributes are the same, which tells the owner that the cell is to be drawn
    // whole and not just changed in its selection.
    item.item.fsAttributeOld = record->flRecordAttr;
    item.item.fsState = (record->flRecordAttr & CRA_SELECTED) != 0 ? TRUE : FALSE;
    item.item.fsStateOld = item.item.fsState;
    item.item.rclItem = cell;
    item.item.idItem = pane;
    item.info.pRecord = reinterpret_cast<PRECORDCORE>(record);
    item.info.pFieldInfo = field;
    return LONGFROMMR(WinSendMsg(owner, WM_DRAWITEM, MPFROMSHORT(pane), MPFROMP(&item))) != FALSE;
}

// Places the image by the field's alignment flags, centred vertically unless top or bottom is
// asked for. A handle of 0 leaves the cell empty. Bitmaps are stretched to the set size, while
// pointers are drawn in one of two fixed sizes, the small one up to a width of 20.
void DrawImage(State& state, HPS hps, ULONG handle, const RECTL& cell, ULONG flags)
{
    if (handle == 0)
    {
        return;
    }
    const LONG cx = state.info.slBitmapOrIcon.cx > 0 ? state.info.slBitmapOrIcon.cx : 16;
    const LONG cy = state.info.slBitmapOrIcon.cy > 0 ? state.info.slBitmapOrIcon.cy : 16;
    LONG x = cell.xLeft + kCellPadX;
    if ((flags & CFA_RIGHT) != 0)
    {
        x = cell.xRight - kCellPadX - cx;
    }
    else if ((flags & CFA_CENTER) != 0)
    {
        x = (cell.xLeft + cell.xRight - cx) / 2;
    }
    LONG y = (cell.yBottom + cell.yTop - cy) / 2;
    if ((flags & CFA_TOP) != 0)
    {
        y = cell.yTop - kCellPadY - cy;
    }
    else if ((flags & CFA_BOTTOM) != 0)
    {
        y = cell.yBottom + kCellPadY;
    }
    if ((state.info.flWindowAttr & CA_DRAWBITMAP) != 0)
    {
        RECTL dest{x, y, x + cx, y + cy};
        WinDrawBitmap(hps, handle, nullptr, &dest, 0, 0, DBM_STRETCH);
    }
    else
    {
        WinDrawPointer(hps, x, y, handle, cx <= 20 ? DP_MINI : DP_NORMAL);
    }
}

// False when the owner's drawing took the container away.
bool DrawRow(HPS hps, State& state, const Geometry& g, const Colors& c, int pane, LONG index,
             bool focused)
{
    Record* const record = ShownAt(state, std::size_t(index));
    const RECTL row = RowRect(g, state, pane, index);
    const RECTL visible = Intersect(row, g.rows[pane]);
    if (Empty(visible))
    {
        return true;
    }
    const ULONG attr = record->flRecordAttr;
    const bool selected = (attr & CRA_SELECTED) != 0;
    LONG ground = selected ? c.hiliteBackground : c.background;
    // Selection wins over the in-use tone, so a row that is both looks selected.
    if (!selected && (attr & CRA_INUSE) != 0)
    {
        ground = c.inUse;
    }
    const LONG ink = selected ? c.hiliteText : c.text;
    // Where the last column ends after scrolling. Row ground and frames stop here, and the pane
    // background stays visible to the right of it.
    const LONG contentRight = row.xLeft - state.panes[pane].offset + PaneContentWidth(state, pane);
    Fill(hps,
         Intersect(RECTL{row.xLeft, row.yBottom, std::max(contentRight, row.xLeft), row.yTop},
                   visible),
         ground);
    // One string serves all cells of the row, so its memory can be used again.
    std::string text;
    for (std::size_t i = state.panes[pane].firstColumn; i < state.panes[pane].endColumn; ++i)
    {
        LONG left = 0;
        LONG right = 0;
        if (!ColumnSpan(state, pane, i, row, left, right) || right <= visible.xLeft ||
            left >= visible.xRight)
        {
            continue;
        }
        FIELDINFO* const field = state.columns[i].field;
        const RECTL cell{left, row.yBottom, right, row.yTop};
        const RECTL clip = Intersect(cell, visible);
        if (Empty(clip))
        {
            continue;
        }
        // Set before the owner is asked, so that owner drawing and long texts start out confined
        // to the visible part of the cell.
        ClipTo(hps, clip);
        const ULONG type = field->flData & CFA_TYPEMASK;
        if (type == CFA_OWNER || (field->flData & CFA_OWNERDRAW) != 0)
        {
            OwnerDrewCell(state, hps, record, field, cell, state.panes[pane].id);
            // The owner's code may have destroyed the container or its state. Nothing of state may
            // be touched then, so the row is left at once and Paint learns of it through the
            // result.
            if (StateOf(state.hwnd) != &state)
            {
                return false;
            }
        }
        else if (type == CFA_BITMAPORICON && SlotFits(state, record, field))
        {
            DrawImage(state, hps, ReadSlot<ULONG>(record, field->offStruct), cell, field->flData);
        }
        else if (CellText(state, record, field, text) && !text.empty())
        {
            // Leaves the last unit before the right edge free for the separator, matching the
            // extra one in ColumnWidth, so the widest text fits exactly.
            RECTL box{left + kCellPadX, row.yBottom + 1, right - kCellPadX - 1, row.yTop};
            WinDrawText(hps, LONG(text.size()), text.c_str(), &box, ink, ground,
                        HorizontalAlignment(field->flData) | VerticalAlignment(field->flData) |
                            DT_SINGLELINE);
        }
        GpiResetClipRectangle(hps);
        // The owner may have changed the clip, so it is set anew to the row before the separators
        // are drawn over the cell's content.
        ClipTo(hps, visible);
        if ((field->flData & CFA_SEPARATOR) != 0)
        {
            Fill(hps, RECTL{right - 1, row.yBottom, right, row.yTop}, c.separator);
        }
        if ((field->flData & CFA_HORZSEPARATOR) != 0)
        {
            Fill(hps, RECTL{left, row.yBottom, right, row.yBottom + 1}, c.separator);
        }
        GpiResetClipRectangle(hps);
    }
    ClipTo(hps, visible);
    const RECTL frame{row.xLeft, row.yBottom, std::min(contentRight, row.xRight), row.yTop};
    // The frames come after all cells so that no cell covers them, and the focus frame comes last,
    // on top of the source and target marks.
    if ((attr & CRA_SOURCE) != 0)
    {
        WinDrawBorder(hps, &frame, 1, 1, c.border, 0, DB_PATCOPY);
    }
    if ((attr & CRA_TARGET) != 0)
    {
        WinDrawBorder(hps, &frame, 2, 2, c.hiliteBackground, 0, DB_PATCOPY);
    }
    if (focused && record == state.cursor)
    {
        look::DrawFocusFrame(hps, frame, selected ? c.hiliteText : c.text);
    }
    GpiResetClipRectangle(hps);
    return true;
}

// Offers the background to the container's own window procedure first, which lets a subclass paint
// it. Only if the message isn't answered with true, and the state has survived it, is the area
// filled with the plain colour. Must run before the rows, which are drawn over it.
void DrawPaneBackground(HPS hps, State& state, const RECTL& area, USHORT id, const Colors& c)
{
    if (Empty(area))
    {
        return;
    }
    OWNERBACKGROUND background{};
    background.hwnd = state.hwnd;
    background.hps = hps;
    background.rclBackground = area;
    background.idWindow = id;
    ClipTo(hps, area);
    const bool painted = LONGFROMMR(WinSendMsg(state.hwnd, CM_PAINTBACKGROUND, MPFROMP(&background),
                                               nullptr)) != FALSE;
    if (!painted && StateOf(state.hwnd) == &state)
    {
        Fill(hps, area, c.background);
    }
    GpiResetClipRectangle(hps);
}

} // namespace

void Paint(HWND hwnd, State& state)
{
    if (state.widthsDirty || state.layoutDue)
    {
        // The scroll bars follow the widths measured again.
        Layout(state);
    }
    RECTL update{};
    const HPS hps = WinBeginPaint(hwnd, 0, &update);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    // Must come before GeometryOf, which takes column widths and the height of the heads from what
    // is measured here.
    MeasureColumns(state);
    const Geometry g = GeometryOf(state);
    const Colors c = ColorsOf(hwnd);
    WinDrawBorder(hps, &g.window, kBorder, kBorder, c.border, 0, DB_PATCOPY);
    DrawTitle(hps, state, g, c);
    Fill(hps,
         Intersect(g.vbar, RECTL{g.vbar.xLeft, g.hbars[0].yBottom, g.vbar.xRight, g.hbars[0].yTop}),
         c.corner);
    RECTL corner{g.vbar.xLeft, g.hbars[0].yBottom, g.vbar.xRight, g.hbars[0].yTop};
    Fill(hps, corner, c.corner);
    if (g.splitView)
    {
        Fill(hps, g.split, c.face);
        Fill(hps, RECTL{g.split.xLeft, g.split.yBottom, g.split.xLeft + 1, g.split.yTop}, c.border);
        Fill(hps, RECTL{g.split.xRight - 1, g.split.yBottom, g.split.xRight, g.split.yTop},
             c.border);
        Fill(hps, RECTL{g.split.xLeft, g.hbars[0].yBottom, g.split.xRight, g.hbars[0].yTop},
             c.corner);
    }
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const int panes = g.splitView ? 2 : 1;
    for (int pane = 0; pane < panes; ++pane)
    {
        DrawHeads(hps, state, g, c, pane);
        const RECTL area = Intersect(g.rows[pane], update);
        DrawPaneBackground(hps, state, area, state.panes[pane].id, c);
        // Painting the background sends a message that may end the container. WinEndPaint is still
        // called, as every successful WinBeginPaint needs it, but state isn't used again.
        if (StateOf(hwnd) != &state)
        {
            WinEndPaint(hps);
            return;
        }
        if (Empty(area))
        {
            continue;
        }
        const LONG count = LONG(ShownCount(state));
        // Skips the rows wholly above the area to be redrawn. With the rows starting at 300, the
        // area at 240 and rows 19 high, 60 / 19 = 3 rows are passed over; the next one covers 243
        // to 224.
        const LONG first =
            state.top + std::max<LONG>((g.rows[pane].yTop - area.yTop), 0) / g.rowHeight;
        for (LONG index = first; index < count; ++index)
        {
            const RECTL row = RowRect(g, state, pane, index);
            // Rows run downwards, so once one starts at or below the lower edge of the area, all
            // later ones do too.
            if (row.yTop <= area.yBottom)
            {
                break;
            }
            if (!DrawRow(hps, state, g, c, pane, index, focused))
            {
                WinEndPaint(hps);
                return;
            }
        }
    }
    WinEndPaint(hps);
}

} // namespace pm::container
