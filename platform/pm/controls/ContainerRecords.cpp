// The container's records and columns: allocating, inserting, removing and
// freeing them, their emphasis, order, filter and search, the CNRINFO, and
// the queries of where records lie.
#include "pm/WindowManager.h"
#include "pm/controls/ContainerModel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <optional>
#include <span>

namespace pm::container
{

// ---- records ------------------------------------------------------------------------

namespace
{

// What a record's block holds before the record.
struct alignas(alignof(std::max_align_t)) RecordHeader
{
    // The alignment rounds the header's size up to a multiple of the strictest basic alignment, so
    // the record that starts right behind it is aligned as well as the block itself.
    RecordInfo info;
};

// Steps back one header from the record. The result means something just for a pointer that
// Allocate returned, and nothing here checks that; pointers from an application go through Find
// first.
RecordHeader* HeaderOf(const Record* record)
{
    return reinterpret_cast<RecordHeader*>(const_cast<Record*>(record)) - 1;
}

} // namespace

// The store owns its records, so those the application did not free go with it, and pointers to
// them are dead from then on.
RecordStore::~RecordStore()
{
    FreeAll();
}

// Keeps the top bits of the product: with 64 slots shift_ is 58, which leaves the 6 bits for 0 to
// 63. An empty table has shift_ 64, a shift C++ does not define, so callers make sure there are
// slots first.
std::size_t RecordStore::Home(const void* pointer) const
{
    // Fibonacci hashing spreads the aligned addresses malloc hands out.
    return std::size_t(
        (std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer)) * 0x9E3779B97F4A7C15ULL) >>
        shift_);
}

// Gives the slot that holds the pointer or, if it is not in the table, the empty slot where its
// probe ends. The loop relies on an empty slot to stop at, which the load limit in Allocate keeps
// available.
std::size_t RecordStore::SlotOf(const void* pointer) const
{
    // The mask stands in for a modulo and needs a slot count that is a power of two; Grow starts
    // at 64 and doubles.
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = Home(pointer);
    while (slots_[slot] != nullptr && slots_[slot] != pointer)
    {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// Doubles the table and puts each record in again, since its home depends on the slot count. The
// records themselves do not move, so pointers held by applications stay good.
void RecordStore::Grow()
{
    std::vector<Record*> old(std::max<std::size_t>(slots_.size() * 2, 64), nullptr);
    old.swap(slots_);
    // For a power of two the trailing zeros are its logarithm: 128 slots give 7, so shift_ becomes
    // 57. This has to come before the loop below, because SlotOf hashes with it.
    shift_ = 64 - std::countr_zero(slots_.size());
    for (Record* record : old)
    {
        if (record != nullptr)
        {
            slots_[SlotOf(record)] = record;
        }
    }
}

// The block comes zeroed, so flags, links and the inserted mark start out clear. When memory runs
// out the table is left as it was and the result is null.
Record* RecordStore::Allocate(ULONG size)
{
    auto* header = static_cast<RecordHeader*>(std::calloc(1, sizeof(RecordHeader) + size));
    if (header == nullptr)
    {
        return nullptr;
    }
    header->info.size = size;
    auto* record = reinterpret_cast<Record*>(header + 1);
    // Holds the table to three quarters full, counting the record about to go in: with 64 slots
    // the 48th still fits (192 > 192 fails) and the 49th makes it grow. With no slots at all, 4 >
    // 0 brings the first 64.
    if ((count_ + 1) * 4 > slots_.size() * 3)
    {
        Grow();
    }
    slots_[SlotOf(record)] = record;
    ++count_;
    return record;
}

// Tells whether a pointer from an application is one of this store's records. The pointer is
// compared, not followed, so a stale or foreign value just yields null. The count test also keeps
// SlotOf away from an empty table.
RecordInfo* RecordStore::Find(const void* pointer) const
{
    if (pointer == nullptr || count_ == 0)
    {
        return nullptr;
    }
    const std::size_t slot = SlotOf(pointer);
    return slots_[slot] != nullptr ? &Of(slots_[slot]) : nullptr;
}

// The quick way to a record's info, without a lookup or a check. Use it for records already known
// to be live, such as those in state.rows.
RecordInfo& RecordStore::Of(const Record* record)
{
    return HeaderOf(record)->info;
}

// Null and unknown pointers are ignored, so freeing the same record twice in a row does no harm.
// Rows, selection and cursor are not touched here; callers take the record out of them first.
void RecordStore::Free(Record* record)
{
    if (record == nullptr || count_ == 0)
    {
        return;
    }
    std::size_t hole = SlotOf(record);
    if (slots_[hole] == nullptr)
    {
        return;
    }
    // Linear probing without tombstones: the records after the hole that
    // could live in it move back.
    const std::size_t mask = slots_.size() - 1;
    slots_[hole] = nullptr;
    for (std::size_t next = (hole + 1) & mask; slots_[next] != nullptr; next = (next + 1) & mask)
    {
        const std::size_t home = Home(slots_[next]);
        // Compares how far the record sits from its home with how far it sits from the hole, both
        // modulo the table size. With the hole at 5 and a record at 7, a home of 5 gives 2 >= 2
        // and it moves back; a home of 6 gives 1 >= 2 and it stays, since a probe from 6 would not
        // look at 5. The mask keeps this right across the end of the table.
        if (((next - home) & mask) >= ((next - hole) & mask))
        {
            slots_[hole] = slots_[next];
            slots_[next] = nullptr;
            hole = next;
        }
    }
    std::free(HeaderOf(record));
    // With the last record gone the store returns to its starting state, so a count of zero goes
    // with an empty table.
    if (--count_ == 0)
    {
        FreeAll();
    }
}

// Frees the records by walking the table, then resets it to the state from which Allocate grows it
// anew. Every record pointer is invalid afterwards, so lists that hold one must be emptied first.
void RecordStore::FreeAll()
{
    for (Record* record : slots_)
    {
        if (record != nullptr)
        {
            std::free(HeaderOf(record));
        }
    }
    slots_ = {};
    shift_ = 64;
    count_ = 0;
}

// Returns a chain linked through preccNextRecord, in the form InsertRecord walks. The records
// belong to the store at once but are not in any list of the view yet.
MRESULT AllocRecord(State& state, MPARAM mp1, MPARAM mp2)
{
    const ULONG extra = LONGFROMMP(mp1);
    const ULONG count = LONGFROMMP(mp2);
    // Exactly 0x10000000 extra bytes still pass; anything above is refused.
    if (count == 0 || extra > 0x10000000)
    {
        return Fail(PMERR_INVALID_PARAMETER);
    }
    const ULONG core = CoreSize(state.hwnd);
    Record* first = nullptr;
    Record* last = nullptr;
    for (ULONG i = 0; i < count; ++i)
    {
        Record* record = state.records.Allocate(core + extra);
        if (record == nullptr)
        {
            // All or nothing: the records made so far are given back. The link is read before the
            // free, because it lies in the block being freed.
            while (first != nullptr)
            {
                Record* next = first->preccNextRecord;
                state.records.Free(first);
                first = next;
            }
            return Fail(PMERR_CNR_NOMEMORY);
        }
        // The size recorded is that of the core alone, without the application's extra bytes; the
        // store's own info holds the full size.
        record->cb = core;
        if (last != nullptr)
        {
            last->preccNextRecord = record;
        }
        else
        {
            first = record;
        }
        last = record;
    }
    return MRFROMP(first);
}

// Changes just the flag: the record is hidden when a filter is set and returns false for it.
// Putting it in state.shown is left to InsertRecord and RebuildShown, which read this flag.
void AddShown(State& state, Record* record)
{
    if (state.filter != nullptr &&
        !state.filter(reinterpret_cast<PRECORDCORE>(record), state.filterStorage))
    {
        record->flRecordAttr |= CRA_FILTERED;
    }
    else
    {
        record->flRecordAttr &= ~CRA_FILTERED;
    }
}

// Makes state.shown the unfiltered rows in row order. Without a filter it stays empty rather than
// becoming a copy of the rows. The CRA_FILTERED flags must be up to date before the call.
void RebuildShown(State& state)
{
    state.shown.clear();
    if (!state.filtered)
    {
        return;
    }
    for (Record* record : state.rows)
    {
        if ((record->flRecordAttr & CRA_FILTERED) == 0)
        {
            state.shown.push_back(record);
        }
    }
}

// False when there are no columns. Callers use it to skip marking the widths for a new measuring
// when no column would gain from it.
bool AnyWidthZero(const State& state)
{
    return std::any_of(state.columns.begin(), state.columns.end(),
                       [](const Column& column) { return IsWidthZero(column); });
}

// Every check comes before the first record goes in, so a failed call inserts nothing. The result
// is the number of rows after the insertion, not the number added.
MRESULT InsertRecord(State& state, MPARAM mp1, MPARAM mp2)
{
    auto* first = static_cast<Record*>(PVOIDFROMMP(mp1));
    const auto* insert = static_cast<const RECORDINSERT*>(PVOIDFROMMP(mp2));
    if (first == nullptr || insert == nullptr || insert->cb < sizeof(RECORDINSERT) ||
        insert->cRecordsInsert == 0)
    {
        return Fail(PMERR_INVALID_PARAMETER);
    }
    // One record at a time is the common case: no list to allocate for it.
    Record* const single[] = {first};
    std::vector<Record*> several;
    std::span<Record* const> chain = single;
    if (insert->cRecordsInsert > 1)
    {
        several.reserve(insert->cRecordsInsert);
        std::unordered_set<Record*> seen;
        Record* record = first;
        for (ULONG i = 0; i < insert->cRecordsInsert; ++i)
        {
            const RecordInfo* info = state.records.Find(record);
            // A chain shorter than the count runs into null, which Find does not know, and one
            // that loops back meets a record already seen. Testing before the link is read means
            // only the store's own records are followed.
            if (info == nullptr || info->inserted || !seen.insert(record).second)
            {
                return Fail(PMERR_INVALID_RECORD);
            }
            several.push_back(record);
            record = record->preccNextRecord;
        }
        chain = several;
    }
    else if (const RecordInfo* info = state.records.Find(first); info == nullptr || info->inserted)
    {
        return Fail(PMERR_INVALID_RECORD);
    }
    std::size_t at = state.rows.size();
    const void* order = insert->pRecordOrder;
    // The order field holds either a special position or a pointer to the record to insert behind,
    // so the special values have to be ruled out before it is looked up as a record.
    if (IsPosition(order, CMA_FIRST))
    {
        at = 0;
    }
    else if (!IsPosition(order, CMA_END))
    {
        Record* after = Inserted(state, order);
        if (after == nullptr)
        {
            return Fail(PMERR_INVALID_RECORD);
        }
        // Indexes from state.dirtyFrom on may be out of date, so they are brought up to date
        // before one is read.
        FixIndexes(state);
        at = RecordStore::Of(after).index + 1;
    }
    // With a sort function set, the requested position is still checked above but the function
    // decides the place.
    const bool sorted = state.info.pSortRecord != nullptr;
    // Appending while no index is stale: each record gets its index right here, so a long run of
    // single appends needs no renumbering. With 1000 rows the next record gets index 1000.
    if (!sorted && at == state.rows.size() && state.dirtyFrom >= state.rows.size())
    {
        for (Record* added : chain)
        {
            RecordInfo& info = RecordStore::Of(added);
            info.inserted = true;
            info.index = state.rows.size();
            state.rows.push_back(added);
        }
    }
    else if (!sorted)
    {
        // The whole chain goes in with one shift of the later rows. Everything from the insertion
        // point on then needs a new index, and an earlier stale point must not be lost, hence the
        // minimum.
        state.rows.insert(state.rows.begin() + std::ptrdiff_t(at), chain.begin(), chain.end());
        for (Record* added : chain)
        {
            RecordStore::Of(added).inserted = true;
        }
        state.dirtyFrom = std::min(state.dirtyFrom, at);
    }
    else
    {
        const PFNCNRSORT compare = state.info.pSortRecord;
        for (Record* added : chain)
        {
            // A record that compares equal goes behind its equals: adding 20 to 10, 20, 20, 30
            // places it at index 3. The binary search counts on the rows already being in this
            // function's order.
            const auto place =
                std::upper_bound(state.rows.begin(), state.rows.end(), added,
                                 [compare](Record* a, Record* b)
                                 {
                                     return compare(reinterpret_cast<PRECORDCORE>(a),
                                                    reinterpret_cast<PRECORDCORE>(b), nullptr) < 0;
                                 });
            state.rows.insert(place, added);
            RecordStore::Of(added).inserted = true;
        }
        // The records may have landed anywhere, so all indexes count as stale.
        state.dirtyFrom = 0;
    }
    // The rows already include the chain: 10 rows and 3 added make 13, and 13 - 3 equals a
    // position of 10. Such records can simply be appended to state.shown, while any other place
    // needs the rebuild after the loop.
    const bool atEnd = at == state.rows.size() - chain.size() && !sorted;
    for (Record* added : chain)
    {
        if (state.filtered)
        {
            AddShown(state, added);
            if (atEnd && (added->flRecordAttr & CRA_FILTERED) == 0)
            {
                state.shown.push_back(added);
            }
        }
        else
        {
            added->flRecordAttr &= ~CRA_FILTERED;
        }
        // The application may set emphasis on a record before inserting it, so the set of selected
        // records takes it over from the flag.
        if ((added->flRecordAttr & CRA_SELECTED) != 0)
        {
            state.selected.insert(added);
        }
        if ((added->flRecordAttr & CRA_CURSORED) != 0)
        {
            // The flag is taken off and the move left to SetCursor, so that state.cursor and the
            // record's flag do not drift apart. If several records carry it, the last one in the
            // chain is asked for last.
            added->flRecordAttr &= ~CRA_CURSORED;
            SetCursor(state, added, nullptr);
        }
        // When a full measuring is already due it will include this record, so measuring it now
        // would be wasted.
        if (!state.widthsDirty)
        {
            MeasureRecord(state, added);
        }
    }
    if (state.filtered && !atEnd)
    {
        RebuildShown(state);
    }
    // A container that shows records but has no cursor gets one on its first shown record.
    if (state.cursor == nullptr && ShownCount(state) > 0)
    {
        SetCursor(state, ShownAt(state, 0), nullptr);
    }
    if (insert->fInvalidateRecord != FALSE)
    {
        Refresh(state);
    }
    return MRFROMLONG(LONG(state.rows.size()));
}

// Gathers the records of an array message; count 0: every inserted record.
bool GatherRecords(State& state, MPARAM mp1, USHORT count, bool mustBeInserted,
                   std::vector<Record*>& out)
{
    // Zero stands for all rows and makes sense just for inserted records; for loose ones there is
    // no list to take.
    if (count == 0)
    {
        if (!mustBeInserted)
        {
            return false;
        }
        out = state.rows;
        return true;
    }
    auto* const* array = static_cast<Record* const*>(PVOIDFROMMP(mp1));
    if (array == nullptr)
    {
        return false;
    }
    for (USHORT i = 0; i < count; ++i)
    {
        const RecordInfo* info = state.records.Find(array[i]);
        // One wrong pointer fails the whole array. By then the vector may hold the records before
        // it, so callers must not use it after false. A pointer given twice is kept twice.
        if (info == nullptr || info->inserted != mustBeInserted)
        {
            return false;
        }
        out.push_back(array[i]);
    }
    return true;
}

// Every inserted record out at once: nothing to look up, no order to keep.
void RemoveAllRecords(State& state, bool free)
{
    // The edit window goes first, while the record it belongs to is still inserted and allocated.
    if (state.edit.field != 0 && Inserted(state, state.edit.record) != nullptr)
    {
        WinDestroyWindow(state.edit.field);
        state.edit = Edit{};
    }
    std::vector<Record*> removed;
    // Taking the list over in one step empties the view but keeps the records at hand for
    // resetting their flags and freeing them.
    removed.swap(state.rows);
    // The largest value means that no index is stale.
    state.dirtyFrom = SIZE_MAX;
    state.shown.clear();
    state.selected.clear();
    state.cursor = nullptr;
    state.anchor = nullptr;
    state.chosen = nullptr;
    state.pendingRecord = nullptr;
    for (Column& column : state.columns)
    {
        // Without records no width comes from content, so the maxima drop to zero and there is
        // nothing left to measure.
        column.widest = 0;
    }
    state.widthsDirty = false;
    for (Record* record : removed)
    {
        RecordStore::Of(record).inserted = false;
        // CRA_SELECTED is left on the record, so one that is inserted again later comes back
        // selected through InsertRecord.
        record->flRecordAttr &= ~(CRA_CURSORED | CRA_FILTERED);
    }
    if (!free)
    {
        return;
    }
    // If the store holds just these records it can be swept in one go. If the application has
    // others allocated but not inserted, say 510 in the store and 500 removed, those 10 must live
    // on and the 500 are freed one by one.
    if (removed.size() == state.records.Count())
    {
        state.records.FreeAll();
        return;
    }
    for (Record* record : removed)
    {
        state.records.Free(record);
    }
}

// The steps depend on their order: the next cursor and the width check need the old lists, then
// the rows, flags and pointers are cleared, and freeing comes after that so that nothing follows a
// dead record. Returns the number of rows left, or minus one when a record is not inserted.
MRESULT RemoveRecord(State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT count = SHORT1FROMMP(mp2);
    const USHORT flags = SHORT2FROMMP(mp2);
    if (count == 0)
    {
        RemoveAllRecords(state, (flags & CMA_FREE) != 0);
        if ((flags & CMA_INVALIDATE) != 0)
        {
            Refresh(state);
        }
        return MRFROMLONG(0);
    }
    std::vector<Record*> removing;
    if (!GatherRecords(state, mp1, count, true, removing))
    {
        return Fail(PMERR_INVALID_RECORD, MinusOne());
    }
    if (state.edit.field != 0 &&
        std::find(removing.begin(), removing.end(), state.edit.record) != removing.end())
    {
        WinDestroyWindow(state.edit.field);
        state.edit = Edit{};
    }
    // The cursor goes to the row after it that stays, else the one before.
    Record* nextCursor = state.cursor;
    // A set, since membership is asked for many rows below and a search of the vector each time
    // would be slow for large removals.
    const std::unordered_set<Record*> gone(removing.begin(), removing.end());
    if (state.cursor != nullptr && gone.count(state.cursor) != 0)
    {
        nextCursor = nullptr;
        const LONG index = ShownIndexOf(state, state.cursor);
        const LONG shownCount = LONG(ShownCount(state));
        // With A B C D shown and the cursor on B, removing B and C finds D; removing B, C and D
        // finds nothing here and the second loop goes back to A. A cursor that is not shown has a
        // negative index, and both loops are skipped.
        for (LONG i = index + 1; index >= 0 && i < shownCount && nextCursor == nullptr; ++i)
        {
            if (gone.count(ShownAt(state, std::size_t(i))) == 0)
            {
                nextCursor = ShownAt(state, std::size_t(i));
            }
        }
        for (LONG i = index - 1; i >= 0 && nextCursor == nullptr; --i)
        {
            if (gone.count(ShownAt(state, std::size_t(i))) == 0)
            {
                nextCursor = ShownAt(state, std::size_t(i));
            }
        }
    }
    // Only a removal of the widest value can narrow a column.
    bool narrows = false;
    // Asked before the records leave, while their values can still be compared with the widest. If
    // the widths are already due for measuring, the answer would change nothing.
    if (AnyWidthZero(state) && !state.widthsDirty)
    {
        for (const Record* record : removing)
        {
            narrows = narrows || ReachesWidest(state, record);
        }
    }
    FixIndexes(state);
    if (removing.size() == 1)
    {
        // The common single removal goes straight to its index instead of testing every row.
        const std::size_t index = RecordStore::Of(removing[0]).index;
        state.rows.erase(state.rows.begin() + std::ptrdiff_t(index));
        // FixIndexes has just run, so rows before this one are right and those behind it have each
        // moved up by one.
        state.dirtyFrom = index;
    }
    else
    {
        // The lowest removed index is where the numbering breaks: removing rows 7, 3 and 9 leaves
        // 0 to 2 right and makes 3 and up stale. One pass then takes them all out, keeping the
        // order of the rest.
        std::size_t first = state.rows.size();
        for (const Record* record : removing)
        {
            first = std::min(first, RecordStore::Of(record).index);
        }
        state.rows.erase(std::remove_if(state.rows.begin(), state.rows.end(),
                                        [&gone](Record* r) { return gone.count(r) != 0; }),
                         state.rows.end());
        state.dirtyFrom = first;
    }
    if (narrows)
    {
        state.widthsDirty = true;
    }
    for (Record* record : removing)
    {
        RecordStore::Of(record).inserted = false;
        state.selected.erase(record);
        record->flRecordAttr &= ~(CRA_CURSORED | CRA_FILTERED);
        // These pointers would outlive the record if it is freed below, so each one that names it
        // is cleared.
        if (state.anchor == record)
        {
            state.anchor = nullptr;
        }
        if (state.chosen == record)
        {
            state.chosen = nullptr;
        }
        if (state.pendingRecord == record)
        {
            state.pendingRecord = nullptr;
        }
    }
    if (state.cursor != nullptr && gone.count(state.cursor) != 0)
    {
        // Cleared first, so SetCursor starts without a record that has left the view.
        state.cursor = nullptr;
        SetCursor(state, nextCursor, nullptr);
    }
    if (state.filtered)
    {
        RebuildShown(state);
    }
    if ((flags & CMA_FREE) != 0)
    {
        for (Record* record : removing)
        {
            // By now no list of the view names the records. One that was given twice is not found
            // the second time, and Free returns without doing anything.
            state.records.Free(record);
        }
    }
    if ((flags & CMA_INVALIDATE) != 0)
    {
        Refresh(state);
    }
    return MRFROMLONG(LONG(state.rows.size()));
}

MRESULT FreeRecord(State& state, MPARAM mp1, MPARAM mp2)
{
    const ULONG count = LONGFROMMP(mp2);
    auto* const* array = static_cast<Record* const*>(PVOIDFROMMP(mp1));
    // More than 65535 records in one call are refused, as is an empty or missing array.
    if (count == 0 || count > 0xFFFF || array == nullptr)
    {
        return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    }
    // All or none: every record must be ours and out of the view.
    for (ULONG i = 0; i < count; ++i)
    {
        const RecordInfo* info = state.records.Find(array[i]);
        if (info == nullptr || info->inserted)
        {
            return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
        }
    }
    for (ULONG i = 0; i < count; ++i)
    {
        state.records.Free(array[i]);
    }
    return MRFROMLONG(TRUE);
}

// Measures the changed records again and repaints as little as it can: their rows if the columns
// kept their widths, everything if one changed. A count of zero stands for all rows and takes the
// short path.
MRESULT InvalidateRecord(State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT count = SHORT1FROMMP(mp2);
    USHORT flags = SHORT2FROMMP(mp2);
    if (flags == 0)
    {
        flags = CMA_TEXTCHANGED | CMA_ERASE;
    }
    std::vector<Record*> records;
    if (count != 0 && !GatherRecords(state, mp1, count, true, records))
    {
        return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    }
    if (count == 0)
    {
        // Measuring everything is due just when text changed and some column's width depends on
        // content.
        if ((flags & CMA_TEXTCHANGED) != 0 && AnyWidthZero(state))
        {
            state.widthsDirty = true;
        }
        // Out of sight the measuring waits for the next paint or query, so
        // that a run of these costs one pass over the records.
        if (WinIsWindowShowing(state.hwnd))
        {
            Refresh(state);
        }
        else
        {
            state.layoutDue = true;
        }
        return MRFROMLONG(TRUE);
    }
    // The widths before measuring are kept so that the loop below can tell whether any column has
    // changed.
    std::vector<LONG> before;
    for (const Column& column : state.columns)
    {
        before.push_back(ColumnWidth(column));
    }
    for (Record* record : records)
    {
        // Skipped when a full measuring is pending, as that covers these records too.
        if ((flags & CMA_TEXTCHANGED) != 0 && !state.widthsDirty)
        {
            MeasureRecord(state, record);
        }
    }
    bool widthsChanged = false;
    for (std::size_t i = 0; i < state.columns.size(); ++i)
    {
        widthsChanged = widthsChanged || before[i] != ColumnWidth(state.columns[i]);
    }
    Layout(state);
    // A changed width moves the columns after it in every row, so repainting just the given
    // records would leave the others drawn at old places.
    if (widthsChanged)
    {
        RedrawAll(state);
    }
    else
    {
        for (Record* record : records)
        {
            InvalidateRow(state, record);
        }
    }
    return MRFROMLONG(TRUE);
}

// Switches emphasis on or off for one record. Bits outside CRA_EMPHASISMASK are dropped without an
// error, so a caller cannot reach flags such as the filter mark unless the mask contains them.
MRESULT SetRecordEmphasis(State& state, MPARAM mp1, MPARAM mp2)
{
    const bool on = SHORT1FROMMP(mp2) != 0;
    const ULONG mask = SHORT2FROMMP(mp2) & CRA_EMPHASISMASK;
    // Source emphasis without a record applies to the container as a whole and is kept in the
    // state instead of in a record's flags. Null with any other mask ends as an invalid record
    // below.
    if (PVOIDFROMMP(mp1) == nullptr && mask == CRA_SOURCE)
    {
        state.sourceEmphasis = on;
        RedrawAll(state);
        return MRFROMLONG(TRUE);
    }
    Record* record = Inserted(state, PVOIDFROMMP(mp1));
    if (record == nullptr)
    {
        return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    }
    // In single selection the others are deselected before this record is selected, so two are not
    // left selected together.
    if ((mask & CRA_SELECTED) != 0 && on && ModeOf(state.hwnd) == Mode::Single)
    {
        DeselectAllBut(state, record, nullptr);
    }
    if ((mask & CRA_CURSORED) != 0)
    {
        // The cursor is one per container and so goes through SetCursor. Turning it off for a
        // record that does not have it passes the present cursor again, which leaves it where it
        // is.
        SetCursor(state, on ? record : (state.cursor == record ? nullptr : state.cursor), nullptr);
    }
    SetAttribute(state, record, mask & ~CRA_CURSORED, on, nullptr);
    return MRFROMLONG(TRUE);
}

// Finds the first row after the given one that has the emphasis. Applications loop by passing the
// last result back in; null ends the loop and minus one reports a record that is not inserted.
MRESULT QueryRecordEmphasis(State& state, MPARAM mp1, MPARAM mp2)
{
    const ULONG mask = SHORT1FROMMP(mp2);
    LONG start = 0;
    if (!IsPosition(PVOIDFROMMP(mp1), CMA_FIRST))
    {
        Record* after = Inserted(state, PVOIDFROMMP(mp1));
        if (after == nullptr)
        {
            return Fail(PMERR_INVALID_RECORD, MinusOne());
        }
        FixIndexes(state);
        start = LONG(RecordStore::Of(after).index) + 1;
    }
    FixIndexes(state);
    // Every bit of the mask must be set on the record, not just one of them, and filtered records
    // are passed over. A mask of zero thus matches any record that is not filtered.
    auto matches = [mask](const Record* r)
    { return (r->flRecordAttr & mask) == mask && (r->flRecordAttr & CRA_FILTERED) == 0; };
    // There is one cursor at most, so it is looked at directly instead of searching the rows. It
    // counts only if it lies at or after the start.
    if (mask == CRA_CURSORED)
    {
        Record* cursor = state.cursor;
        return MRFROMP(cursor != nullptr && LONG(RecordStore::Of(cursor).index) >= start ? cursor
                                                                                         : nullptr);
    }
    const std::size_t remaining = state.rows.size() - std::size_t(start);
    // When few of the remaining rows are selected, going through the selection is cheaper than the
    // rows. With 10000 rows left, 600 selected give 9600 and take this path; 700 give 11200 and
    // the rows are scanned.
    if (mask == CRA_SELECTED && state.selected.size() * 16 < remaining)
    {
        Record* best = nullptr;
        std::size_t bestIndex = state.rows.size();
        for (Record* record : state.selected)
        {
            const std::size_t index = RecordStore::Of(record).index;
            // The set is not taken to be in row order, so the lowest index that matches is kept.
            if (index >= std::size_t(start) && index < bestIndex && matches(record))
            {
                best = record;
                bestIndex = index;
            }
        }
        return MRFROMP(best);
    }
    for (std::size_t i = std::size_t(start); i < state.rows.size(); ++i)
    {
        if (matches(state.rows[i]))
        {
            return MRFROMP(state.rows[i]);
        }
    }
    return nullptr;
}

// Walks the rows themselves, so filtered records are returned as well. Null means there is no such
// neighbour, minus one a bad record or command.
MRESULT QueryRecord(State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT command = SHORT1FROMMP(mp2);
    // The first and last need no reference record, so mp1 is not looked at for them.
    if (command == CMA_FIRST || command == CMA_LAST)
    {
        if (state.rows.empty())
        {
            return nullptr;
        }
        return MRFROMP(command == CMA_FIRST ? state.rows.front() : state.rows.back());
    }
    Record* record = Inserted(state, PVOIDFROMMP(mp1));
    if (record == nullptr)
    {
        return Fail(PMERR_INVALID_RECORD, MinusOne());
    }
    FixIndexes(state);
    const std::size_t index = RecordStore::Of(record).index;
    switch (command)
    {
    case CMA_NEXT:
        return MRFROMP(index + 1 < state.rows.size() ? state.rows[index + 1] : nullptr);
    case CMA_PREV:
        return MRFROMP(index > 0 ? state.rows[index - 1] : nullptr);
    case CMA_PARENT:
    case CMA_FIRSTCHILD:
    case CMA_LASTCHILD:
        return nullptr; // the details view has no tree
    default:
        return Fail(PMERR_INVALID_FLAG, MinusOne());
    }
}

// Sorts once with the given function and does not store it: later insertions follow
// state.info.pSortRecord instead. Records that compare equal keep their order.
MRESULT SortRecord(State& state, MPARAM mp1, MPARAM mp2)
{
    const auto compare = reinterpret_cast<PFNCNRSORT>(PVOIDFROMMP(mp1));
    if (compare == nullptr)
    {
        return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
    }
    PVOID storage = PVOIDFROMMP(mp2);
    std::stable_sort(state.rows.begin(), state.rows.end(),
                     [compare, storage](Record* a, Record* b)
                     {
                         return compare(reinterpret_cast<PRECORDCORE>(a),
                                        reinterpret_cast<PRECORDCORE>(b), storage) < 0;
                     });
    state.dirtyFrom = 0;
    // The list of shown records has to follow the new row order; its members stay the same.
    RebuildShown(state);
    Refresh(state);
    return MRFROMLONG(TRUE);
}

// A null function takes the filter away, which clears each record's mark and makes all rows shown
// again. The flags are set first because RebuildShown reads them.
MRESULT Filter(State& state, MPARAM mp1, MPARAM mp2)
{
    state.filter = reinterpret_cast<PFNCNRFILTER>(PVOIDFROMMP(mp1));
    state.filterStorage = PVOIDFROMMP(mp2);
    state.filtered = state.filter != nullptr;
    for (Record* record : state.rows)
    {
        AddShown(state, record);
    }
    RebuildShown(state);
    // The cursor may not rest on a hidden record: it goes to the first one shown, or to none if
    // the filter hides everything.
    if (state.cursor != nullptr && (state.cursor->flRecordAttr & CRA_FILTERED) != 0)
    {
        SetCursor(state, ShownCount(state) > 0 ? ShownAt(state, 0) : nullptr, nullptr);
    }
    if (state.cursor == nullptr && ShownCount(state) > 0)
    {
        SetCursor(state, ShownAt(state, 0), nullptr);
    }
    // Row positions have changed their meaning, so the view goes back to the top.
    state.top = 0;
    Refresh(state);
    return MRFROMLONG(TRUE);
}

// Prepares text for comparing without regard to case: "README" and "ReadMe" both become "readme".
// GLib allocates the result, so it is copied and then given back.
std::string Folded(const std::string& text)
{
    gchar* folded = g_utf8_casefold(text.c_str(), gssize(text.size()));
    std::string result = folded != nullptr ? folded : text;
    g_free(folded);
    return result;
}

// Searches the shown records in order and starts behind the given one, so a caller finds the next
// hit by passing the last one back. Null means no further hit.
MRESULT SearchString(State& state, MPARAM mp1, MPARAM mp2)
{
    const auto* search = static_cast<const SEARCHSTRING*>(PVOIDFROMMP(mp1));
    if (search == nullptr || search->cb < sizeof(SEARCHSTRING) || search->pszSearch == nullptr)
    {
        return Fail(PMERR_INVALID_PARAMETER, MinusOne());
    }
    LONG start = 0;
    if (!IsPosition(PVOIDFROMMP(mp2), CMA_FIRST))
    {
        const Record* after = Inserted(state, PVOIDFROMMP(mp2));
        if (after == nullptr)
        {
            return Fail(PMERR_INVALID_RECORD, MinusOne());
        }
        // A filtered record has a negative index; the search then starts from the top.
        start = ShownIndexOf(state, after) + 1;
    }
    const bool exact = search->fsCaseSensitive != FALSE;
    // The wanted text is folded once here and each value is folded in the same way below, so both
    // sides compare alike.
    const std::string wanted = exact ? search->pszSearch : Folded(search->pszSearch);
    auto hit = [&](const char* text)
    {
        if (text == nullptr)
        {
            return false;
        }
        const std::string value = exact ? std::string(text) : Folded(text);
        // A prefix has to match from the first byte; otherwise the text may stand anywhere in the
        // value. A value shorter than the prefix just compares unequal.
        return search->fsPrefix != FALSE ? value.compare(0, wanted.size(), wanted) == 0
                                         : value.find(wanted) != std::string::npos;
    };
    const LONG count = LONG(ShownCount(state));
    for (LONG i = std::max<LONG>(start, 0); i < count; ++i)
    {
        Record* record = ShownAt(state, std::size_t(i));
        // In the details view the string cells of the columns are searched, otherwise the record's
        // icon text.
        if ((search->usView & CV_DETAIL) != 0)
        {
            for (const Column& column : state.columns)
            {
                PSZ text = nullptr;
                // The cell is read as a string pointer, so columns of other types and those that
                // SlotFits rejects for this record must be passed over before the read.
                if ((column.field->flData & CFA_TYPEMASK) != CFA_STRING ||
                    !SlotFits(state, record, column.field))
                {
                    continue;
                }
                // The pointer lies at an offset inside the record that need not be aligned for it,
                // so its bytes are copied out instead of being read in place.
                std::memcpy(&text, CellPointer(record, column.field), sizeof(text));
                if (hit(text))
                {
                    return MRFROMP(record);
                }
            }
        }
        else if (hit(record->pszIcon))
        {
            return MRFROMP(record);
        }
    }
    return nullptr;
}

// ---- columns --------------------------------------------------------------------------

void LinkColumns(State& state)
{
    // The order of state.columns decides, and the links in the application's structures are
    // rewritten to match, with null at the last one. It has to run after each insertion or
    // removal, or the links would name the wrong neighbours.
    for (std::size_t i = 0; i < state.columns.size(); ++i)
    {
        state.columns[i].field->pNextFieldInfo =
            i + 1 < state.columns.size() ? state.columns[i + 1].field : nullptr;
    }
}

// Returns a linked chain of zeroed structures in the form InsertFieldInfo expects. They are not
// columns of the view until they are inserted.
MRESULT AllocFieldInfo(State& state, MPARAM mp1)
{
    const ULONG count = LONGFROMMP(mp1);
    if (count == 0 || count > 0xFFFF)
    {
        return Fail(PMERR_INVALID_PARAMETER);
    }
    std::vector<FIELDINFO*> made;
    for (ULONG i = 0; i < count; ++i)
    {
        auto* field = static_cast<FIELDINFO*>(std::calloc(1, sizeof(FIELDINFO)));
        if (field == nullptr)
        {
            // As with records, a failed allocation takes back everything made so far, and the set
            // must forget each pointer before its memory goes.
            for (FIELDINFO* done : made)
            {
                state.fields.erase(done);
                std::free(done);
            }
            return Fail(PMERR_CNR_NOMEMORY);
        }
        field->cb = sizeof(FIELDINFO);
        if (!made.empty())
        {
            made.back()->pNextFieldInfo = field;
        }
        made.push_back(field);
        // Being in this set is what lets the insert and free messages accept the pointer later.
        state.fields.insert(field);
    }
    return MRFROMP(made.front());
}

// Columns carry no inserted mark as records do; having a place in state.columns is the test.
bool ColumnInserted(const State& state, const FIELDINFO* field)
{
    return ColumnIndex(state, field).has_value();
}

MRESULT InsertFieldInfo(State& state, MPARAM mp1, MPARAM mp2)
{
    auto* first = static_cast<FIELDINFO*>(PVOIDFROMMP(mp1));
    const auto* insert = static_cast<const FIELDINFOINSERT*>(PVOIDFROMMP(mp2));
    if (first == nullptr || insert == nullptr || insert->cb < sizeof(FIELDINFOINSERT) ||
        insert->cFieldInfoInsert == 0)
    {
        return Fail(PMERR_INVALID_PARAMETER);
    }
    std::vector<FIELDINFO*> chain;
    FIELDINFO* field = first;
    for (ULONG i = 0; i < insert->cFieldInfoInsert; ++i)
    {
        // The pointer is looked up in the set before its link is followed, so an unknown one is
        // not read. The search of the chain stops a list that loops back on itself.
        if (field == nullptr || state.fields.count(field) == 0 || ColumnInserted(state, field) ||
            std::find(chain.begin(), chain.end(), field) != chain.end())
        {
            return Fail(PMERR_INVALID_FIELDINFO);
        }
        chain.push_back(field);
        field = field->pNextFieldInfo;
    }
    std::size_t at = state.columns.size();
    if (IsPosition(insert->pFieldInfoOrder, CMA_FIRST))
    {
        at = 0;
    }
    else if (!IsPosition(insert->pFieldInfoOrder, CMA_END))
    {
        // The reference column must itself be inserted; the new ones go directly behind it.
        const std::optional<std::size_t> after = ColumnIndex(state, insert->pFieldInfoOrder);
        if (!after)
        {
            return Fail(PMERR_INVALID_FIELDINFO);
        }
        at = *after + 1;
    }
    std::vector<Column> added;
    for (FIELDINFO* each : chain)
    {
        added.push_back(Column{each, 0, 0, 1});
    }
    state.columns.insert(state.columns.begin() + std::ptrdiff_t(at), added.begin(), added.end());
    // Both the column before the new ones and the last of the new ones need their links set
    // afresh.
    LinkColumns(state);
    // The new columns have not been measured against the records yet.
    state.widthsDirty = true;
    if (insert->fInvalidateFieldInfo != FALSE)
    {
        Refresh(state);
    }
    return MRFROMLONG(LONG(state.columns.size()));
}

// The whole array is checked before the first column goes, so a bad entry removes nothing. Returns
// the number of columns left.
MRESULT RemoveFieldInfo(State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT count = SHORT1FROMMP(mp2);
    const USHORT flags = SHORT2FROMMP(mp2);
    std::vector<FIELDINFO*> removing;
    if (count == 0)
    {
        // Copied to a list of their own, because the loop below erases from state.columns while it
        // runs.
        for (const Column& column : state.columns)
        {
            removing.push_back(column.field);
        }
    }
    else
    {
        auto* const* array = static_cast<FIELDINFO* const*>(PVOIDFROMMP(mp1));
        if (array == nullptr)
        {
            return Fail(PMERR_INVALID_FIELDINFO, MinusOne());
        }
        for (USHORT i = 0; i < count; ++i)
        {
            if (!ColumnInserted(state, array[i]))
            {
                return Fail(PMERR_INVALID_FIELDINFO, MinusOne());
            }
            removing.push_back(array[i]);
        }
    }
    // An edit field open in a column that goes away would be left without its column, so it is
    // closed first.
    if (state.edit.field != 0 &&
        std::find(removing.begin(), removing.end(), state.edit.column) != removing.end())
    {
        WinDestroyWindow(state.edit.field);
        state.edit = Edit{};
    }
    for (FIELDINFO* field : removing)
    {
        // Looked up anew for each column, since every erase moves the later ones down by one.
        const std::optional<std::size_t> index = ColumnIndex(state, field);
        if (index)
        {
            state.columns.erase(state.columns.begin() + std::ptrdiff_t(*index));
        }
        field->pNextFieldInfo = nullptr;
        // The container info may still name this column as the last one before the split or as the
        // object column, so those pointers are cleared before the memory can go.
        if (state.info.pFieldInfoLast == field)
        {
            state.info.pFieldInfoLast = nullptr;
        }
        if (state.info.pFieldInfoObject == field)
        {
            state.info.pFieldInfoObject = nullptr;
        }
        if ((flags & CMA_FREE) != 0)
        {
            state.fields.erase(field);
            std::free(field);
        }
    }
    LinkColumns(state);
    if ((flags & CMA_INVALIDATE) != 0)
    {
        Refresh(state);
    }
    return MRFROMLONG(LONG(state.columns.size()));
}

MRESULT FreeFieldInfo(State& state, MPARAM mp1, MPARAM mp2)
{
    const ULONG count = LONGFROMMP(mp2);
    auto* const* array = static_cast<FIELDINFO* const*>(PVOIDFROMMP(mp1));
    if (array == nullptr || count == 0 || count > 0xFFFF)
    {
        return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
    }
    for (ULONG i = 0; i < count; ++i)
    {
        // Checked in a pass of its own, so that either all are accepted or none is freed. A column
        // still in the view must be removed first.
        if (state.fields.count(array[i]) == 0 || ColumnInserted(state, array[i]))
        {
            return Fail(PMERR_INVALID_FIELDINFO, MRFROMLONG(FALSE));
        }
    }
    for (ULONG i = 0; i < count; ++i)
    {
        // A pointer given twice passes the check above, but its second erase finds nothing and the
        // memory is freed just once.
        if (state.fields.erase(array[i]) != 0)
        {
            std::free(array[i]);
        }
    }
    return MRFROMLONG(TRUE);
}

// Works like QueryRecord for columns: null at either end, minus one for a column that is not
// inserted or an unknown command.
MRESULT QueryFieldInfo(State& state, MPARAM mp1, MPARAM mp2)
{
    const USHORT command = SHORT1FROMMP(mp2);
    if (command == CMA_FIRST || command == CMA_LAST)
    {
        if (state.columns.empty())
        {
            return nullptr;
        }
        return MRFROMP(command == CMA_FIRST ? state.columns.front().field
                                            : state.columns.back().field);
    }
    const std::optional<std::size_t> index =
        ColumnIndex(state, static_cast<const FIELDINFO*>(PVOIDFROMMP(mp1)));
    if (!index)
    {
        return Fail(PMERR_INVALID_FIELDINFO, MinusOne());
    }
    if (command == CMA_NEXT)
    {
        return MRFROMP(*index + 1 < state.columns.size() ? state.columns[*index + 1].field
                                                         : nullptr);
    }
    if (command == CMA_PREV)
    {
        return MRFROMP(*index > 0 ? state.columns[*index - 1].field : nullptr);
    }
    return Fail(PMERR_INVALID_FLAG, MinusOne());
}

// ---- CNRINFO ---------------------------------------------------------------------------

MRESULT QueryCnrInfo(State& state, MPARAM mp1, MPARAM mp2)
{
    auto* out = static_cast<CNRINFO*>(PVOIDFROMMP(mp1));
    // A caller with a shorter structure gets just the part that fits, and the result tells how
    // many bytes were written.
    const ULONG size = std::min<ULONG>(LONGFROMMP(mp2), sizeof(CNRINFO));
    if (out == nullptr || size == 0)
    {
        return Fail(PMERR_INVALID_PARAMETER);
    }
    // The answer is built in a copy, with the title and the two counts taken from the live state
    // instead of from what is stored in the info.
    CNRINFO info = state.info;
    info.cb = sizeof(CNRINFO);
    // This points at the container's own title text, so it holds only until the title is set
    // again.
    info.pszCnrTitle = state.hasTitle ? state.title.data() : nullptr;
    info.cRecords = ULONG(state.rows.size());
    info.cFields = ULONG(state.columns.size());
    std::memcpy(out, &info, size);
    return MRFROMLONG(LONG(size));
}

MRESULT SetCnrInfo(State& state, MPARAM mp1, MPARAM mp2)
{
    const auto* in = static_cast<const CNRINFO*>(PVOIDFROMMP(mp1));
    const ULONG flags = LONGFROMMP(mp2);
    if (in == nullptr)
    {
        return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
    }
    // Checked before anything is taken over, so a bad column leaves the info unchanged. Null is
    // allowed here.
    if ((flags & CMA_PFIELDINFOLAST) != 0 && in->pFieldInfoLast != nullptr &&
        !ColumnInserted(state, in->pFieldInfoLast))
    {
        return Fail(PMERR_INVALID_FIELDINFO, MRFROMLONG(FALSE));
    }
    CNRINFO& info = state.info;
    // Setting the function does not sort the rows already there; it takes effect when records are
    // inserted.
    if ((flags & CMA_PSORTRECORD) != 0)
    {
        info.pSortRecord = in->pSortRecord;
    }
    if ((flags & CMA_PFIELDINFOLAST) != 0)
    {
        info.pFieldInfoLast = in->pFieldInfoLast;
    }
    if ((flags & CMA_PFIELDINFOOBJECT) != 0)
    {
        info.pFieldInfoObject = in->pFieldInfoObject;
    }
    if ((flags & CMA_TREEICON) != 0)
    {
        info.hptrExpanded = in->hptrExpanded;
        info.hptrCollapsed = in->hptrCollapsed;
    }
    if ((flags & CMA_TREEBITMAP) != 0)
    {
        info.hbmExpanded = in->hbmExpanded;
        info.hbmCollapsed = in->hbmCollapsed;
    }
    if ((flags & CMA_CXTREEINDENT) != 0)
    {
        info.cxTreeIndent = in->cxTreeIndent;
    }
    if ((flags & CMA_CXTREELINE) != 0)
    {
        info.cxTreeLine = in->cxTreeLine;
    }
    if ((flags & CMA_CNRTITLE) != 0)
    {
        // The text is stored in the state, and a separate flag tells a missing title from an empty
        // one.
        state.hasTitle = in->pszCnrTitle != nullptr;
        state.title = in->pszCnrTitle != nullptr ? in->pszCnrTitle : "";
    }
    if ((flags & CMA_PTLORIGIN) != 0)
    {
        info.ptlOrigin = in->ptlOrigin;
    }
    if ((flags & CMA_DELTA) != 0)
    {
        info.cDelta = in->cDelta;
    }
    if ((flags & CMA_FLWINDOWATTR) != 0)
    {
        info.flWindowAttr = in->flWindowAttr;
    }
    if ((flags & CMA_LINESPACING) != 0)
    {
        info.cyLineSpacing = in->cyLineSpacing;
    }
    if ((flags & CMA_SLBITMAPORICON) != 0)
    {
        info.slBitmapOrIcon = in->slBitmapOrIcon;
    }
    if ((flags & CMA_SLTREEBITMAPORICON) != 0)
    {
        info.slTreeBitmapOrIcon = in->slTreeBitmapOrIcon;
    }
    if ((flags & CMA_XVERTSPLITBAR) != 0)
    {
        info.xVertSplitbar = in->xVertSplitbar;
    }
    Refresh(state);
    return MRFROMLONG(TRUE);
}

// ---- scrolling and geometry queries --------------------------------------------------------

MRESULT ScrollWindow(State& state, MPARAM mp1, MPARAM mp2, int pane)
{
    // The widths have to be current before the scroll positions are worked out.
    MeasureColumns(state);
    const ULONG direction = LONGFROMMP(mp1);
    const LONG amount = LONG(LONGFROMMP(mp2));
    if (direction == CMA_VERTICAL)
    {
        const Geometry g = GeometryOf(state);
        LONG rows = amount / g.rowHeight;
        // Rows scroll whole, so a distance shorter than one still moves one row in its direction.
        // With rows 20 high, 45 moves two, 10 moves one and -10 moves one back.
        if (rows == 0 && amount != 0)
        {
            rows = amount > 0 ? 1 : -1;
        }
        const LONG moved = ScrollRowsTo(state, state.top + rows);
        // The distance really moved can be smaller than the one asked for, so the notification
        // reports that, in pixels, and none is sent if nothing moved.
        if (moved != 0)
        {
            NotifyScroll(state, moved * g.rowHeight, CMA_VERTICAL);
        }
        return MRFROMLONG(TRUE);
    }
    if (direction == CMA_HORIZONTAL || direction == CMA_LEFT || direction == CMA_RIGHT)
    {
        // CMA_RIGHT names the second pane itself; the other directions use the pane the caller
        // passed in.
        const int which = direction == CMA_RIGHT ? 1 : pane;
        const LONG moved = ScrollPaneTo(state, which, state.panes[which].offset + amount);
        if (moved != 0)
        {
            NotifyScroll(state, moved, CMA_HORIZONTAL | (which == 1 ? CMA_RIGHT : 0));
        }
        return MRFROMLONG(TRUE);
    }
    return Fail(PMERR_INVALID_FLAG, MRFROMLONG(FALSE));
}

MRESULT QueryRecordRect(State& state, MPARAM mp1, MPARAM mp2)
{
    MeasureColumns(state);
    auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp1));
    const auto* query = static_cast<const QUERYRECORDRECT*>(PVOIDFROMMP(mp2));
    if (out == nullptr || query == nullptr || query->cb < sizeof(QUERYRECORDRECT))
    {
        return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
    }
    Record* record = Inserted(state, query->pRecord);
    if (record == nullptr)
    {
        return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    }
    const LONG index = ShownIndexOf(state, record);
    // The record is inserted but filtered out, so it has no row to report.
    if (index < 0)
    {
        return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    }
    const Geometry g = GeometryOf(state);
    // Without a split there is one pane, and a request for the right one is answered from it.
    const int pane = query->fRightSplitWindow != FALSE && g.splitView ? 1 : 0;
    RECTL row = RowRect(g, state, pane, index);
    // The rectangle spans the full content of the pane, including what is scrolled out of sight.
    // If the row starts at 0, with an offset of 30 and content 500 wide, it runs from -30 to 470.
    row.xLeft -= state.panes[pane].offset;
    row.xRight = row.xLeft + PaneContentWidth(state, pane);
    *out = row;
    return MRFROMLONG(TRUE);
}

MRESULT QueryViewportRect(State& state, MPARAM mp1, MPARAM mp2)
{
    MeasureColumns(state);
    auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp1));
    if (out == nullptr)
    {
        return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
    }
    const USHORT kind = SHORT1FROMMP(mp2);
    const Geometry g = GeometryOf(state);
    const int pane = SHORT2FROMMP(mp2) != 0 && g.splitView ? 1 : 0;
    const RECTL& area = g.rows[pane];
    if (kind == CMA_WORKSPACE)
    {
        // Workspace: x from the first column's left edge, y 0 at the top of
        // the first row and down to negative values.
        const LONG offset = state.panes[pane].offset;
        // The y axis points up, so scrolling down makes the value smaller. With three rows of 20
        // scrolled off and an area 100 high, the top is -60 and the bottom -160.
        const LONG yTop = -state.top * g.rowHeight;
        *out = RECTL{offset, yTop - (area.yTop - area.yBottom), offset + (area.xRight - area.xLeft),
                     yTop};
        return MRFROMLONG(TRUE);
    }
    *out = area;
    return MRFROMLONG(TRUE);
}

MRESULT QueryRecordFromRect(State& state, MPARAM mp1, MPARAM mp2)
{
    MeasureColumns(state);
    const auto* query = static_cast<const QUERYRECFROMRECT*>(PVOIDFROMMP(mp2));
    if (query == nullptr || query->cb < sizeof(QUERYRECFROMRECT))
    {
        return Fail(PMERR_INVALID_PARAMETER, MinusOne());
    }
    LONG start = 0;
    if (!IsPosition(PVOIDFROMMP(mp1), CMA_FIRST))
    {
        const Record* after = Inserted(state, PVOIDFROMMP(mp1));
        if (after == nullptr)
        {
            return Fail(PMERR_INVALID_RECORD, MinusOne());
        }
        start = ShownIndexOf(state, after) + 1;
    }
    const Geometry g = GeometryOf(state);
    const RECTL& rect = query->rect;
    const bool complete = (query->fsSearch & CMA_COMPLETE) != 0;
    const LONG count = LONG(ShownCount(state));
    for (int pane = 0; pane < (g.splitView ? 2 : 1); ++pane)
    {
        const RECTL& area = g.rows[pane];
        // Panes that the rectangle does not reach sideways are passed over; with a split the left
        // pane is tried first.
        if (rect.xRight <= area.xLeft || rect.xLeft >= area.xRight)
        {
            continue;
        }
        // Rows whose band meets the rectangle, from the top.
        const LONG firstRow = state.top + std::max<LONG>((area.yTop - rect.yTop) / g.rowHeight, 0);
        // Rows above the rectangle are skipped by division. With the area's top at 200, rows 20
        // high and a rectangle from 140 to 170, (200 - 170) / 20 is 1, so the search begins one
        // row below the top one.
        for (LONG index = std::max(firstRow, start); index < count; ++index)
        {
            const RECTL row = RowRect(g, state, pane, index);
            // Each further row lies lower, so once one starts at or below the bottom edge none of
            // the rest can match.
            if (row.yTop <= rect.yBottom)
            {
                break;
            }
            // Both tests compare heights alone. For the rectangle from 140 to 170, the row from
            // 160 to 180 meets it but is not inside, while the row from 140 to 160 is both. Rows
            // that merely touch an edge do not meet it.
            const bool meets = row.yBottom < rect.yTop && row.yTop > rect.yBottom;
            const bool inside = row.yBottom >= rect.yBottom && row.yTop <= rect.yTop;
            if (complete ? inside : meets)
            {
                return MRFROMP(ShownAt(state, std::size_t(index)));
            }
        }
    }
    return nullptr;
}

MRESULT OpenEditMessage(State& state, MPARAM mp1)
{
    MeasureColumns(state);
    const auto* data = static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp1));
    if (data == nullptr)
    {
        return Fail(PMERR_INVALID_PARAMETER, MRFROMLONG(FALSE));
    }
    Record* record = Inserted(state, data->pRecord);
    // The record and the column must both be in the view, as an edit field needs a cell to stand
    // on; either one missing gives the same error.
    if (record == nullptr || !ColumnInserted(state, data->pFieldInfo))
    {
        return Fail(PMERR_INVALID_RECORD, MRFROMLONG(FALSE));
    }
    return MRFROMLONG(OpenEdit(state, record, data->pFieldInfo) ? TRUE : FALSE);
}

} // namespace pm::container
