// The container wrapper's records and columns: allocation with slots, the
// record and column lists, what records and columns own, the typed fields,
// the value records and the sort and filter adapters.
#include "framework/GuiContainer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{

// ---- small helpers ----------------------------------------------------------------

std::byte* Bytes(PRECORDCORE record)
{
    // Records are addressed as raw bytes because the wrapper's own data lies behind the core at
    // offsets known only at run time: RECORDCORE or MINIRECORDCORE size first, then the handle,
    // the extent and the slots.
    return reinterpret_cast<std::byte*>(record);
}

// Values behind the core are copied out with memcpy rather than read through a cast pointer, since
// nothing guarantees that a run-time offset is aligned for T or that an object of type T was
// created there.
template <typename T>
T ReadAt(const std::byte* at)
{
    T value{};
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// The counterpart of ReadAt. It writes exactly sizeof(T) bytes, so a value narrower than the slot
// leaves the rest of the slot untouched, and T has to be the type that ReadAt is later given for
// the same place.
template <typename T>
void WriteAt(std::byte* at, const T& value)
{
    std::memcpy(at, &value, sizeof(T));
}

// A column title is either a text pointer or an image handle in the same PVOID field. The step
// through uintptr_t makes the widening explicit where pointers are wider than handles.
PVOID HandleAsPointer(LHANDLE handle)
{
    return reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(handle));
}

// Gives back the handle that HandleAsPointer stored. It suits only a pTitleData whose flTitle has
// CFA_BITMAPORICON, because a real text pointer could lose its upper bits here.
LHANDLE PointerAsHandle(PVOID pointer)
{
    return static_cast<LHANDLE>(reinterpret_cast<std::uintptr_t>(pointer));
}

bool IsMini(HWND hwnd)
{
    // The style bit decides which core structure the container's records have, so the core size
    // and the set of fields that may be touched both follow from it.
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & CCS_MINIRECORDCORE) != 0;
}

bool QueryInfo(HWND hwnd, CNRINFO& info)
{
    // The structure is cleared first, so a caller never reads leftovers from the stack. The
    // container answers with the number of bytes it filled in, and 0 counts as failure.
    info = CNRINFO{};
    return LONGFROMMR(WinSendMsg(hwnd, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof(info)))) != 0;
}

// Replaces an owned text when the new one differs; false when the copy could
// not be made.
bool ReplaceText(PSZ& stored, const String& text)
{
    // An empty text is stored as a null pointer, so an empty argument is compared as a null
    // String. When the texts are equal the stored pointer stays as it is, which also saves an
    // allocation each time a whole description is written back.
    if (String(stored) == (text.Length() > 0 ? text : String()))
    {
        return true;
    }
    char* copy = CnrCopyText(text.Text());
    // CnrCopyText gives null both for an empty text and for a failed allocation, and the length
    // tells the two apart. The old text is freed only after this check, so a failure leaves the
    // record as it was.
    if (copy == nullptr && text.Length() > 0)
    {
        return false;
    }
    std::free(stored);
    stored = copy;
    return true;
}

// The counted handle goes in, the old one's count goes: in this order, so
// that storing the same image again keeps it alive.
void ReplaceImage(HPOINTER& stored, const GraphicRef& image)
{
    // PM's icon and bitmap handles are the same LHANDLE type, so the reference also binds to the
    // bitmap fields. Storing the image already held takes its count from n to n + 1 and back to n;
    // dropping first could take it from 1 to 0 and lose the image.
    const LHANDLE handle = GraphicHandle(image);
    CnrKeepImage(handle);
    const LHANDLE old = stored;
    stored = handle;
    CnrDropImage(old);
}

// The type must be the kind the handle was stored as, because the cache looks an entry up by
// handle and type together. Handle 0 stands for no image and never reaches the cache.
GraphicRef ImageOf(USHORT type, LHANDLE handle)
{
    return handle != 0 ? GraphicFromHandle(type, handle) : GraphicRef();
}

// The container reports an error as -1 and the end of a walk as 0. Both become null here, so
// callers can test the pointer alone and never follow -1 as an address.
PRECORDCORE RecordAnswer(MRESULT answer)
{
    return answer == MRFROMLONG(-1) ? nullptr : static_cast<PRECORDCORE>(PVOIDFROMMR(answer));
}

PFIELDINFO ColumnAnswer(MRESULT answer)
{
    return answer == MRFROMLONG(-1) ? nullptr : static_cast<PFIELDINFO>(PVOIDFROMMR(answer));
}

LONG LongAnswer(MRESULT answer)
{
    return static_cast<LONG>(LONGFROMMR(answer));
}

PRECORDCORE Next(PRECORDCORE record)
{
    return record->preccNextRecord;
}

// ---- the lists -----------------------------------------------------------------------

bool Append(CnrList& list, PVOID item)
{
    // The node is built complete, with its prev link set to the present last node, before the list
    // is changed. If the allocation fails the list is unchanged.
    auto* node = new (std::nothrow) CnrListNode{item, list.last, nullptr};
    if (node == nullptr)
    {
        return false;
    }
    (list.last != nullptr ? list.last->next : list.first) = node;
    list.last = node;
    return true;
}

CnrListNode* Unlink(CnrList& list, CnrListNode* node)
{
    // The successor is read before the node is deleted and is handed back, so that a loop can
    // unlink while it walks. At either end of the list the list's own first or last takes the
    // place of the missing neighbour.
    CnrListNode* next = node->next;
    (node->prev != nullptr ? node->prev->next : list.first) = node->next;
    (node->next != nullptr ? node->next->prev : list.last) = node->prev;
    delete node;
    return next;
}

// A linear search by pointer identity. The item is never dereferenced, so asking for a column or
// record that is no longer listed is harmless and gives null.
CnrListNode* Find(const CnrList& list, PVOID item)
{
    for (CnrListNode* node = list.first; node != nullptr; node = node->next)
    {
        if (node->item == item)
        {
            return node;
        }
    }
    return nullptr;
}

// ---- slots ------------------------------------------------------------------------------

// The data type of a column: the first of these its flData has.
ULONG DataType(ULONG flData)
{
    // The order decides when flData carries more than one of these bits: a column with both
    // CFA_BITMAPORICON and CFA_STRING counts as an image column. Freeing, reading and writing of
    // slots all go through this function and so agree on what a slot holds.
    for (const ULONG type :
         {CFA_BITMAPORICON, CFA_STRING, CFA_OWNER, CFA_DATE, CFA_TIME, CFA_ULONG, CFA_ULONGLONG})
    {
        if ((flData & type) != 0)
        {
            return type;
        }
    }
    return 0;
}

ULONG RecordSlotEnd(PRECORDCORE record, ULONG core)
{
    // This is the value of slotEnd when the record was allocated, an offset from the start of the
    // record. It names the start of the record's last slot, not the byte behind it.
    return ReadAt<ULONG>(Bytes(record) + core + kCnrExtentOffset);
}

// The column's slot in the record; null when the record was allocated
// before the column and so has no room for it.
std::byte* SlotOf(PRECORDCORE record, ULONG core, PFIELDINFO column)
{
    // With S for CNR_SLOTSIZE, a record allocated after two columns has the extent core + 8 + S.
    // The second column lies exactly there and passes; a third at core + 8 + 2S is beyond it and
    // gives null. A record allocated before any column has extent 0 and refuses them all. The
    // lower bound keeps out a column whose offStruct points into the core or at the handle and
    // extent.
    const ULONG offset = column->offStruct;
    if (offset < core + kCnrSlotsOffset || offset > RecordSlotEnd(record, core))
    {
        return nullptr;
    }
    return Bytes(record) + offset;
}

// The slot when the record and column are there and the column has the type.
std::byte* TypedSlot(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, ULONG type)
{
    // The tests run in this order because the column is dereferenced for its type and the record
    // for its extent. The type check keeps a number from being read as a text pointer and a handle
    // from being overwritten without its count being given back.
    if (cnr.hwnd == 0 || record == nullptr || column == nullptr || DataType(column->flData) != type)
    {
        return nullptr;
    }
    return SlotOf(record, CnrCoreSize(cnr.hwnd), column);
}

// A column's value in the record, when the column holds values of the type;
// 0 when it holds others or either is missing.
template <typename T>
int WriteField(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, ULONG type,
               const T& value)
{
    // Meant for plain values only. The old slot content is overwritten without being released, so
    // texts and images go through their own setters.
    std::byte* slot = TypedSlot(cnr, record, column, type);
    if (slot == nullptr)
    {
        return 0;
    }
    WriteAt(slot, value);
    return 1;
}

template <typename T>
int ReadField(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, ULONG type, T& value)
{
    const std::byte* slot = TypedSlot(cnr, record, column, type);
    if (slot == nullptr)
    {
        return 0;
    }
    // The caller's value is changed only on success, so a getter can set its default beforehand
    // and ignore the answer.
    value = ReadAt<T>(slot);
    return 1;
}

// What a record owns, gathered before the record goes so that a record the
// container refuses to free stays whole.
struct Owned
{
    // These are plain copies of pointers and handles, and the destructor releases nothing.
    // Dropping an Owned without GiveBack therefore leaves the records' property intact, which is
    // what a refused free relies on.
    std::vector<char*> texts;
    std::vector<LHANDLE> images;
    std::vector<PTREEITEMDESC> trees;

    void Clear()
    {
        texts.clear();
        images.clear();
        trees.clear();
    }
    void Text(char* text)
    {
        if (text != nullptr)
        {
            texts.push_back(text);
        }
    }
    // The same handle may be gathered several times, and each entry stands for one count. A record
    // that shows one image as icon and in a column slot holds two counts and gives both back.
    void Image(LHANDLE handle)
    {
        if (handle != 0)
        {
            images.push_back(handle);
        }
    }
    // Runs only once nothing can reach the gathered items through a record any more. The lists are
    // emptied at the end so that a second call cannot free anything twice.
    void GiveBack()
    {
        for (char* text : texts)
        {
            std::free(text);
        }
        for (LHANDLE handle : images)
        {
            CnrDropImage(handle);
        }
        for (PTREEITEMDESC tree : trees)
        {
            std::free(tree);
        }
        Clear();
    }
};

// What the slot of a column of that type owns.
void GatherSlot(Owned& owned, const std::byte* slot, ULONG type)
{
    // Only these two types own something outside the slot. Numbers, dates, times and CFA_OWNER
    // data end with the record's memory.
    if (type == CFA_STRING)
    {
        owned.Text(ReadAt<char*>(slot));
    }
    else if (type == CFA_BITMAPORICON)
    {
        owned.Image(ReadAt<LHANDLE>(slot));
    }
}

void GatherRecord(Owned& owned, const CnrPrivateData& data, PRECORDCORE record, ULONG core,
                  bool mini)
{
    // The walk covers the wrapper's own column list, not the columns now inserted in the
    // container, so the slots of allocated but removed columns are found too. Columns younger than
    // the record have no slot in it and are skipped.
    for (const CnrListNode* node = data.columns.first; node != nullptr; node = node->next)
    {
        auto* column = static_cast<PFIELDINFO>(node->item);
        if (const std::byte* slot = SlotOf(record, core, column))
        {
            GatherSlot(owned, slot, DataType(column->flData));
        }
    }
    // A mini record ends after the icon, so these fields do not exist in it. Reading them would
    // take the handle, the extent and the slots behind the small core for images and texts.
    if (!mini)
    {
        // Bitmaps and icons are both gathered, whichever kind the container draws now. Its drawing
        // kind is a setting, and a record filled under one kind and then the other holds counts in
        // both sets of fields.
        owned.Image(record->hbmBitmap);
        owned.Image(record->hbmMiniBitmap);
        owned.Image(record->hptrMiniIcon);
        owned.Text(record->pszText);
        owned.Text(record->pszName);
        owned.Text(record->pszTree);
        // The tree description is memory of its own, allocated by CnrSetRecordDesc. Its images are
        // noted before the block, and GiveBack frees the block last.
        if (PTREEITEMDESC tree = record->pTreeItemDesc)
        {
            owned.Image(tree->hbmExpanded);
            owned.Image(tree->hbmCollapsed);
            owned.Image(tree->hptrExpanded);
            owned.Image(tree->hptrCollapsed);
            owned.trees.push_back(tree);
        }
    }
    owned.Image(record->hptrIcon);
    owned.Text(record->pszIcon);
}

// Empties the column's slot in every listed record that has it.
void ClearSlots(const CnrPrivateData& data, PFIELDINFO column, ULONG core)
{
    // The slots are set to zero as well as released. The records live on, and their own freeing
    // would otherwise give the same text or image back a second time if a new column took over the
    // slot.
    const ULONG type = DataType(column->flData);
    Owned owned;
    for (const CnrListNode* node = data.records.first; node != nullptr; node = node->next)
    {
        if (std::byte* slot = SlotOf(static_cast<PRECORDCORE>(node->item), core, column))
        {
            GatherSlot(owned, slot, type);
            std::memset(slot, 0, CNR_SLOTSIZE);
        }
    }
    owned.GiveBack();
}

// ---- column titles ------------------------------------------------------------------------

void ReleaseTitle(PFIELDINFO column)
{
    // pTitleData is read according to flTitle, so this has to run while the flags still describe
    // the stored title. Changing flTitle first would pass an image handle to free or leave a text
    // unfreed.
    if ((column->flTitle & CFA_BITMAPORICON) != 0)
    {
        CnrDropImage(PointerAsHandle(column->pTitleData));
    }
    else
    {
        std::free(column->pTitleData);
    }
    column->pTitleData = nullptr;
}

// ---- the adapters ------------------------------------------------------------------------------

CnrPrivateData* DataOfStorage(PVOID storage)
{
    // The storage value is the window handle passed as a message parameter, not the address of the
    // private data. Looking the data up again for each call means no pointer into it is kept by
    // the container.
    return CnrDataOf(static_cast<HWND>(reinterpret_cast<std::uintptr_t>(storage)));
}

// pSortRecord: the container is the one written behind the first record.
SHORT AutoSortAdapter(PRECORDCORE first, PRECORDCORE second, PVOID /*storage*/)
{
    // The container's window is learned from the record itself, and with it the private data. The
    // core's cb gives the offset, because without a window the mini style cannot be asked for.
    // CnrInsertRecords must have written the handle before the container compares the record.
    const CnrPrivateData* data =
        first != nullptr ? CnrDataOf(ReadAt<HWND>(Bytes(first) + first->cb + kCnrHandleOffset))
                         : nullptr;
    if (data == nullptr || data->autoSort == nullptr)
    {
        return 1;
    }
    return data->autoSort(first, second, data->autoSortUser);
}

SHORT SortAdapter(PRECORDCORE first, PRECORDCORE second, PVOID storage)
{
    const CnrPrivateData* data = DataOfStorage(storage);
    if (data == nullptr || data->sort == nullptr)
    {
        return 1;
    }
    return data->sort(first, second, data->sortUser);
}

BOOL FilterAdapter(PRECORDCORE record, PVOID storage)
{
    const CnrPrivateData* data = DataOfStorage(storage);
    // Without a filter function the record is answered as shown, so a missing callback hides
    // nothing.
    if (data == nullptr || data->filter == nullptr)
    {
        return TRUE;
    }
    return data->filter(record, data->filterUser);
}

MPARAM Storage(HWND hwnd)
{
    return MPFROMHWND(hwnd);
}

} // namespace

// ---- for the class ---------------------------------------------------------------------------

ULONG CnrCoreSize(HWND hwnd)
{
    // Every offset behind the core builds on this value, so it must be the same when a column gets
    // its offStruct, when a record is allocated and when a slot is read.
    return IsMini(hwnd) ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
}

USHORT CnrImageType(HWND hwnd)
{
    // When the container cannot be asked the answer is GRAPHIC_ICON, because the flag is only
    // looked at after a successful query.
    CNRINFO info;
    return QueryInfo(hwnd, info) && (info.flWindowAttr & CA_DRAWBITMAP) != 0 ? GRAPHIC_BITMAP
                                                                             : GRAPHIC_ICON;
}

char* CnrCopyText(const char* text)
{
    // Null and empty text both become a null pointer, so a record never owns a block for an empty
    // text. The text is copied up to its first zero byte.
    if (text == nullptr || text[0] == '\0')
    {
        return nullptr;
    }
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
    {
        std::memcpy(copy, text, size);
    }
    return copy;
}

void CnrKeepImage(LHANDLE handle)
{
    if (handle != 0)
    {
        AddRefGraphicHandle(handle);
    }
}

void CnrDropImage(LHANDLE handle)
{
    if (handle != 0)
    {
        ReleaseGraphicHandle(handle);
    }
}

PFIELDINFO CnrAllocColumnsOf(HWND hwnd, ULONG count)
{
    CnrPrivateData* data = CnrDataOf(hwnd);
    if (data == nullptr || count == 0)
    {
        return nullptr;
    }
    auto* first = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(hwnd, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(LONG(count)), nullptr)));
    // slotEnd starts one slot before the first, so the loop can add before it assigns. With S for
    // CNR_SLOTSIZE it starts at core + 8 - S; the first column gets core + 8, the second core + 8
    // + S, and slotEnd then names the second slot. Records allocated from now on carry that value
    // as their extent.
    if (data->slotEnd == 0)
    {
        data->slotEnd = CnrCoreSize(hwnd) + kCnrSlotsOffset - CNR_SLOTSIZE;
    }
    for (PFIELDINFO column = first; column != nullptr; column = column->pNextFieldInfo)
    {
        data->slotEnd += CNR_SLOTSIZE;
        column->offStruct = data->slotEnd;
        Append(data->columns, column);
    }
    return first;
}

LONG CnrFreeColumnsOf(HWND hwnd, PFIELDINFO first, ULONG count)
{
    CnrPrivateData* data = CnrDataOf(hwnd);
    if (data == nullptr)
    {
        return 0;
    }
    // Without a first column the whole list goes and count is not looked at. A first column that
    // is not in the list gives a null node, so nothing is freed and the answer is 0.
    CnrListNode* node = first == nullptr ? data->columns.first : Find(data->columns, first);
    const ULONG core = CnrCoreSize(hwnd);
    LONG result = 0;
    for (ULONG done = 0; node != nullptr && (first == nullptr || done < count); ++done)
    {
        auto* column = static_cast<PFIELDINFO>(node->item);
        // The container refuses a column it still shows; that one keeps its
        // title and its slots.
        const FIELDINFO kept = *column;
        // The message takes an array of column pointers, here an array of one. The FIELDINFO is
        // gone once it succeeds, which is why its title, type and offset were copied beforehand.
        result = LongAnswer(WinSendMsg(hwnd, CM_FREEDETAILFIELDINFO, &column, MPFROMLONG(1)));
        if (result == 0)
        {
            break;
        }
        // ReleaseTitle clears the title pointer in what it is given, so it works on a copy that
        // may be changed. The original column must not be touched any more.
        FIELDINFO gone = kept;
        ReleaseTitle(&gone);
        // A later column may get the slot again: nothing of this one stays.
        ClearSlots(*data, &gone, core);
        node = Unlink(data->columns, node);
    }
    CNRINFO info;
    // Slot numbering starts afresh only when no column is left in the list or in the container. As
    // long as one exists its offset is in use, and restarting would give a new column the same
    // slot. Freeing single columns therefore never lowers slotEnd.
    if (data->columns.first == nullptr && QueryInfo(hwnd, info) && info.cFields == 0)
    {
        data->slotEnd = 0;
    }
    return result;
}

namespace
{

// Records freed with one message; the container frees all of them or none.
constexpr std::size_t kFreeChunk = 4096;

// Frees the records of nodes with what the framework keeps for them, in one
// message; false when the container refused.
bool FreeChunk(HWND hwnd, CnrPrivateData& data, std::vector<CnrListNode*>& nodes, ULONG core,
               bool mini)
{
    // Everything owned is collected before the message, since a freed record can no longer be
    // read. Gathering changes nothing in the records, so after a refusal they are still complete
    // and can be tried again one by one.
    Owned owned;
    std::vector<PRECORDCORE> records;
    records.reserve(nodes.size());
    for (CnrListNode* node : nodes)
    {
        auto* record = static_cast<PRECORDCORE>(node->item);
        GatherRecord(owned, data, record, core, mini);
        records.push_back(record);
    }
    // The texts and images outlive the records for a moment: they are given back only once the
    // container has answered that the records are gone. On 0 the list nodes stay as well, so the
    // records remain known to the wrapper.
    if (LongAnswer(
            WinSendMsg(hwnd, CM_FREERECORD, records.data(), MPFROMLONG(LONG(records.size())))) == 0)
    {
        return false;
    }
    owned.GiveBack();
    for (CnrListNode* node : nodes)
    {
        Unlink(data.records, node);
    }
    return true;
}

} // namespace

LONG CnrFreeRecordsOf(HWND hwnd, PRECORDCORE first, ULONG count)
{
    CnrPrivateData* data = CnrDataOf(hwnd);
    if (data == nullptr)
    {
        return 0;
    }
    CnrListNode* node = first == nullptr ? data->records.first : Find(data->records, first);
    const ULONG core = CnrCoreSize(hwnd);
    const bool mini = IsMini(hwnd);
    LONG result = 0;
    ULONG done = 0;
    std::vector<CnrListNode*> chunk;
    // With a first record, count limits the walk along the record list, which is in allocation
    // order and need not match the order shown. With none, the condition on count is passed over
    // and the walk runs to the end of the list.
    while (node != nullptr && (first == nullptr || done < count))
    {
        chunk.clear();
        // node moves past the chunk before any of it is freed, so it still points to a live node
        // after FreeChunk has deleted the chunk's own. With 10000 records the chunks hold 4096,
        // 4096 and 1808, which makes three messages instead of 10000.
        for (; node != nullptr && chunk.size() < kFreeChunk && (first == nullptr || done < count);
             node = node->next, ++done)
        {
            chunk.push_back(node);
        }
        if (FreeChunk(hwnd, *data, chunk, core, mini))
        {
            result = 1;
            continue;
        }
        // Refused: free one at a time, up to the record the container keeps.
        for (CnrListNode* single : chunk)
        {
            std::vector<CnrListNode*> one{single};
            if (!FreeChunk(hwnd, *data, one, core, mini))
            {
                // Records before this one in the chunk are already gone and stay gone. The refused
                // record and everything after it are kept whole, and the answer is 0 although some
                // were freed.
                return 0;
            }
        }
        result = 1;
    }
    return result;
}

// ---- records ------------------------------------------------------------------------------------

PRECORDCORE CnrAllocRecords(const WindowDesc& cnr, ULONG count)
{
    CnrPrivateData* data = cnr.hwnd != 0 ? CnrDataOf(cnr.hwnd) : nullptr;
    if (data == nullptr || count == 0)
    {
        return nullptr;
    }
    const ULONG slotEnd = data->slotEnd;
    // slotEnd already counts from the start of the record, while the message asks for bytes beyond
    // the core, so the request has room to spare. Before the first column slotEnd is 0 and the
    // record gets CNR_SLOTSIZE bytes, which have to hold the handle and the extent.
    auto* first = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr.hwnd, CM_ALLOCRECORD, MPFROMLONG(LONG(slotEnd + CNR_SLOTSIZE)),
                               MPFROMLONG(LONG(count)))));
    const ULONG core = CnrCoreSize(cnr.hwnd);
    for (PRECORDCORE record = first; record != nullptr; record = Next(record))
    {
        // The extent stays with the record for life. Columns allocated later raise the window's
        // slotEnd but not this value, and that is how SlotOf knows the record has no room for
        // them.
        WriteAt(Bytes(record) + core + kCnrExtentOffset, slotEnd);
        Append(data->records, record);
    }
    return first;
}

LONG CnrInsertRecords(const WindowDesc& cnr, PRECORDCORE first, PRECORDCORE order,
                      PRECORDCORE parent, ULONG zOrder, ULONG count, BOOL invalidate)
{
    if (cnr.hwnd == 0 || first == nullptr)
    {
        return 0;
    }
    const ULONG core = CnrCoreSize(cnr.hwnd);
    ULONG marked = 0;
    // The handle must be in place before the message is sent, because the container may sort
    // during insertion and AutoSortAdapter finds its window through it. The loop stops at count or
    // at the end of the chain, whichever comes first.
    for (PRECORDCORE record = first; record != nullptr && marked < count; record = Next(record))
    {
        WriteAt(Bytes(record) + core + kCnrHandleOffset, cnr.hwnd);
        ++marked;
    }
    RECORDINSERT insert{sizeof(RECORDINSERT), order, parent, ULONG(invalidate), zOrder, count};
    return LongAnswer(WinSendMsg(cnr.hwnd, CM_INSERTRECORD, first, &insert));
}

LONG CnrRemoveRecords(const WindowDesc& cnr, PRECORDCORE first, ULONG count, BOOL invalidate)
{
    if (cnr.hwnd == 0)
    {
        return 0;
    }
    const USHORT flags = invalidate ? USHORT(CMA_INVALIDATE) : USHORT(0);
    LONG result = -1;
    // Painting is held back during the walk, so that removing many records one message at a time
    // does not redraw the window after each. It is switched on again on the single way out.
    WinEnableWindowUpdate(cnr.hwnd, FALSE);
    if (count == 0)
    {
        result = LongAnswer(WinSendMsg(cnr.hwnd, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, flags)));
    }
    else
    {
        PRECORDCORE record = first;
        for (ULONG done = 0; record != nullptr && done < count; ++done)
        {
            // The container may unlink the record from its chain.
            PRECORDCORE next = Next(record);
            // The message takes the address of an array of record pointers, here one long. The
            // loop goes on after a failure, so the result tells only about the last record.
            result =
                LongAnswer(WinSendMsg(cnr.hwnd, CM_REMOVERECORD, &record, MPFROM2SHORT(1, flags)));
            record = next;
        }
    }
    WinEnableWindowUpdate(cnr.hwnd, TRUE);
    return result;
}

LONG CnrFreeRecords(const WindowDesc& cnr, PRECORDCORE first, ULONG count)
{
    return cnr.hwnd != 0 ? CnrFreeRecordsOf(cnr.hwnd, first, count) : 0;
}

LONG CnrInvalidateRecords(const WindowDesc& cnr, PRECORDCORE first, ULONG count, ULONG flags)
{
    if (cnr.hwnd == 0)
    {
        return 0;
    }
    if (count == 0)
    {
        return LongAnswer(
            WinSendMsg(cnr.hwnd, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, USHORT(flags))));
    }
    // Unlike removal, this walk stops at the first refusal and answers 0. It also gives 0 when
    // first is null and count is not.
    LONG result = 0;
    WinEnableWindowUpdate(cnr.hwnd, FALSE);
    PRECORDCORE record = first;
    for (ULONG done = 0; record != nullptr && done < count; ++done, record = Next(record))
    {
        result = LongAnswer(
            WinSendMsg(cnr.hwnd, CM_INVALIDATERECORD, &record, MPFROM2SHORT(1, USHORT(flags))));
        if (result == 0)
        {
            break;
        }
    }
    WinEnableWindowUpdate(cnr.hwnd, TRUE);
    return result;
}

LONG CnrSetEmphasis(const WindowDesc& cnr, PRECORDCORE record, ULONG attribute, BOOL on)
{
    if (cnr.hwnd == 0)
    {
        return 0;
    }
    // The two halves of mp2 are the switch and the attribute bits. Only the lower 16 bits of the
    // attribute reach the container.
    return LongAnswer(WinSendMsg(cnr.hwnd, CM_SETRECORDEMPHASIS, record,
                                 MPFROM2SHORT(USHORT(on), USHORT(attribute))));
}

PRECORDCORE CnrNextEmphasis(const WindowDesc& cnr, PRECORDCORE after, ULONG attribute)
{
    if (cnr.hwnd == 0)
    {
        return nullptr;
    }
    return RecordAnswer(
        WinSendMsg(cnr.hwnd, CM_QUERYRECORDEMPHASIS, after, MPFROMSHORT(USHORT(attribute))));
}

PRECORDCORE CnrNextSelected(const WindowDesc& cnr, PRECORDCORE after)
{
    return CnrNextEmphasis(cnr, after, CRA_SELECTED);
}

PRECORDCORE CnrNextInUse(const WindowDesc& cnr, PRECORDCORE after)
{
    return CnrNextEmphasis(cnr, after, CRA_INUSE);
}

namespace
{

PRECORDCORE QueryRecord(const WindowDesc& cnr, PRECORDCORE record, ULONG which, ULONG order)
{
    if (cnr.hwnd == 0)
    {
        return nullptr;
    }
    // which picks the neighbour and order the sequence it is looked for in. The callers here all
    // pass CMA_ITEMORDER, so they walk the records in their item order rather than by z-order.
    return RecordAnswer(
        WinSendMsg(cnr.hwnd, CM_QUERYRECORD, record, MPFROM2SHORT(USHORT(which), USHORT(order))));
}

PFIELDINFO QueryColumn(const WindowDesc& cnr, PFIELDINFO column, ULONG which)
{
    if (cnr.hwnd == 0)
    {
        return nullptr;
    }
    return ColumnAnswer(
        WinSendMsg(cnr.hwnd, CM_QUERYDETAILFIELDINFO, column, MPFROMLONG(LONG(which))));
}

LONG Send(const WindowDesc& cnr, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // A missing window gives 0 without a message being sent, so callers without further checks
    // need no test of their own.
    return cnr.hwnd != 0 ? LongAnswer(WinSendMsg(cnr.hwnd, msg, mp1, mp2)) : 0;
}

} // namespace

PRECORDCORE CnrFirstRecord(const WindowDesc& cnr)
{
    return QueryRecord(cnr, nullptr, CMA_FIRST, CMA_ITEMORDER);
}

PRECORDCORE CnrNextRecord(const WindowDesc& cnr, PRECORDCORE after)
{
    return QueryRecord(cnr, after, CMA_NEXT, CMA_ITEMORDER);
}

PRECORDCORE CnrPrevRecord(const WindowDesc& cnr, PRECORDCORE before)
{
    return QueryRecord(cnr, before, CMA_PREV, CMA_ITEMORDER);
}

PRECORDCORE CnrLastRecord(const WindowDesc& cnr)
{
    return QueryRecord(cnr, nullptr, CMA_LAST, CMA_ITEMORDER);
}

PRECORDCORE CnrParentRecord(const WindowDesc& cnr, PRECORDCORE record)
{
    return QueryRecord(cnr, record, CMA_PARENT, CMA_ITEMORDER);
}

PRECORDCORE CnrFirstChildRecord(const WindowDesc& cnr, PRECORDCORE record)
{
    return QueryRecord(cnr, record, CMA_FIRSTCHILD, CMA_ITEMORDER);
}

PRECORDCORE CnrLastChildRecord(const WindowDesc& cnr, PRECORDCORE record)
{
    return QueryRecord(cnr, record, CMA_LASTCHILD, CMA_ITEMORDER);
}

LONG CnrQueryRecordInfo(const WindowDesc& cnr, PRECORDCORE* records, ULONG count)
{
    return Send(cnr, CM_QUERYRECORDINFO, records, MPFROMLONG(LONG(count)));
}

PRECORDCORE CnrSearchString(const WindowDesc& cnr, PRECORDCORE after, const String& text,
                            BOOL prefix, BOOL caseSensitive, ULONG view)
{
    if (cnr.hwnd == 0)
    {
        return nullptr;
    }
    // The container is always given a real string, the empty one when the String has no text. The
    // const is cast away only because the structure's field is a PSZ.
    SEARCHSTRING search{sizeof(SEARCHSTRING),
                        const_cast<PSZ>(text.Text() != nullptr ? text.Text() : ""), ULONG(prefix),
                        ULONG(caseSensitive), view};
    return RecordAnswer(WinSendMsg(cnr.hwnd, CM_SEARCHSTRING, &search, after));
}

LONG CnrOpenEdit(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, ULONG windowId)
{
    CNREDITDATA edit{sizeof(CNREDITDATA), cnr.hwnd, record, column, nullptr, 0, windowId};
    return Send(cnr, CM_OPENEDIT, &edit, nullptr);
}

LONG CnrCloseEdit(const WindowDesc& cnr, BOOL discard)
{
    return Send(cnr, CM_CLOSEEDIT, MPFROMLONG(discard), nullptr);
}

LONG CnrScrollVertical(const WindowDesc& cnr, LONG pixels)
{
    return Send(cnr, CM_SCROLLWINDOW, MPFROMLONG(LONG(CMA_VERTICAL)), MPFROMLONG(pixels));
}

LONG CnrScrollHorizontal(const WindowDesc& cnr, LONG pixels)
{
    return Send(cnr, CM_SCROLLWINDOW, MPFROMLONG(LONG(CMA_HORIZONTAL)), MPFROMLONG(pixels));
}

LONG CnrScrollSplitWindow(const WindowDesc& cnr, ULONG side, LONG pixels)
{
    return Send(cnr, CM_HORZSCROLLSPLITWINDOW, MPFROMLONG(LONG(side)), MPFROMLONG(pixels));
}

namespace
{

// PM puts the origin at the bottom left, so y is the lower edge and the height is top minus
// bottom. A rectangle with left 10, bottom 20, right 110 and top 50 gives x 10, y 20, width 100
// and height 30.
void Extent(const RECTL& rect, LONG& x, LONG& y, LONG& width, LONG& height)
{
    x = rect.xLeft;
    y = rect.yBottom;
    width = rect.xRight - rect.xLeft;
    height = rect.yTop - rect.yBottom;
}

} // namespace

LONG CnrQueryViewportRect(const WindowDesc& cnr, ULONG kind, BOOL rightPane, LONG& x, LONG& y,
                          LONG& width, LONG& height)
{
    RECTL rect{};
    const LONG result =
        Send(cnr, CM_QUERYVIEWPORTRECT, &rect, MPFROM2SHORT(USHORT(kind), USHORT(rightPane)));
    // The outputs are written whatever the answer was. The rectangle starts out zeroed, so without
    // a window all four come back as 0.
    Extent(rect, x, y, width, height);
    return result;
}

LONG CnrQueryRecordRect(const WindowDesc& cnr, PRECORDCORE record, BOOL rightPane, ULONG extent,
                        LONG& x, LONG& y, LONG& width, LONG& height)
{
    RECTL rect{};
    QUERYRECORDRECT query{sizeof(QUERYRECORDRECT), record, ULONG(rightPane), extent};
    const LONG result = Send(cnr, CM_QUERYRECORDRECT, &rect, &query);
    Extent(rect, x, y, width, height);
    return result;
}

PRECORDCORE CnrRecordFromRect(const WindowDesc& cnr, PRECORDCORE after, LONG x, LONG y, LONG width,
                              LONG height, ULONG search)
{
    if (cnr.hwnd == 0)
    {
        return nullptr;
    }
    // The reverse of Extent: x 10, y 20, width 100 and height 30 become the edges 10, 20, 110 and
    // 50, in RECTL's order of left, bottom, right and top.
    QUERYRECFROMRECT query{sizeof(QUERYRECFROMRECT), RECTL{x, y, x + width, y + height}, search};
    return RecordAnswer(WinSendMsg(cnr.hwnd, CM_QUERYRECORDFROMRECT, after, &query));
}

GraphicRef CnrQueryDragImage(const WindowDesc& cnr, PRECORDCORE record)
{
    if (cnr.hwnd == 0)
    {
        return GraphicRef();
    }
    const LHANDLE handle =
        static_cast<LHANDLE>(LONGFROMMR(WinSendMsg(cnr.hwnd, CM_QUERYDRAGIMAGE, record, nullptr)));
    return ImageOf(CnrImageType(cnr.hwnd), handle);
}

LONG CnrArrange(const WindowDesc& cnr)
{
    return Send(cnr, CM_ARRANGE, nullptr, nullptr);
}

LONG CnrEraseRecord(const WindowDesc& cnr, PRECORDCORE record)
{
    return Send(cnr, CM_ERASERECORD, record, nullptr);
}

LONG CnrExpandTree(const WindowDesc& cnr, PRECORDCORE record)
{
    return Send(cnr, CM_EXPANDTREE, record, nullptr);
}

LONG CnrCollapseTree(const WindowDesc& cnr, PRECORDCORE record)
{
    return Send(cnr, CM_COLLAPSETREE, record, nullptr);
}

LONG CnrSetAutoSort(const WindowDesc& cnr, PFNCNRSORT compare, PVOID user)
{
    CnrPrivateData* data = cnr.hwnd != 0 ? CnrDataOf(cnr.hwnd) : nullptr;
    CNRINFO info;
    // The present settings are fetched first so that info is a valid, filled structure. The
    // message then names CMA_PSORTRECORD alone, so only the sort function is taken from it.
    if (data == nullptr || !QueryInfo(cnr.hwnd, info))
    {
        return 0;
    }
    // The function and its user value are stored before the message, because the adapter reads
    // them from the private data as soon as the container compares two records. A window has one
    // such pair, so a new call replaces the former one.
    data->autoSort = compare;
    data->autoSortUser = user;
    info.pSortRecord = compare != nullptr ? AutoSortAdapter : nullptr;
    return LongAnswer(
        WinSendMsg(cnr.hwnd, CM_SETCNRINFO, &info, MPFROMLONG(LONG(CMA_PSORTRECORD))));
}

LONG CnrSortRecords(const WindowDesc& cnr, PFNCNRSORT compare, PVOID user)
{
    CnrPrivateData* data = cnr.hwnd != 0 ? CnrDataOf(cnr.hwnd) : nullptr;
    if (data == nullptr)
    {
        return 0;
    }
    // Kept apart from the automatic sort's fields, so that sorting once by another rule does not
    // change how later insertions are ordered.
    data->sort = compare;
    data->sortUser = user;
    return LongAnswer(WinSendMsg(cnr.hwnd, CM_SORTRECORD, reinterpret_cast<MPARAM>(SortAdapter),
                                 Storage(cnr.hwnd)));
}

LONG CnrFilterRecords(const WindowDesc& cnr, PFNCNRFILTER filter, PVOID user)
{
    CnrPrivateData* data = cnr.hwnd != 0 ? CnrDataOf(cnr.hwnd) : nullptr;
    if (data == nullptr)
    {
        return 0;
    }
    data->filter = filter;
    data->filterUser = user;
    // A null filter must reach the container as a null function, which is its request to show all
    // records. The window handle travels as the storage value from which FilterAdapter finds the
    // filter again.
    const MPARAM adapter = filter != nullptr ? reinterpret_cast<MPARAM>(FilterAdapter) : nullptr;
    return LongAnswer(WinSendMsg(cnr.hwnd, CM_FILTER, adapter, Storage(cnr.hwnd)));
}

// ---- columns ----------------------------------------------------------------------------------

PFIELDINFO CnrAllocColumns(const WindowDesc& cnr, ULONG count)
{
    return cnr.hwnd != 0 ? CnrAllocColumnsOf(cnr.hwnd, count) : nullptr;
}

LONG CnrInsertColumns(const WindowDesc& cnr, PFIELDINFO first, PFIELDINFO order, ULONG count,
                      BOOL invalidate)
{
    FIELDINFOINSERT insert{sizeof(FIELDINFOINSERT), order, ULONG(invalidate), count};
    return first != nullptr ? Send(cnr, CM_INSERTDETAILFIELDINFO, first, &insert) : 0;
}

LONG CnrRemoveColumns(const WindowDesc& cnr, PFIELDINFO first, ULONG count, BOOL invalidate)
{
    if (cnr.hwnd == 0)
    {
        return 0;
    }
    const USHORT flags = invalidate ? USHORT(CMA_INVALIDATE) : USHORT(0);
    if (count == 0)
    {
        return Send(cnr, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, flags));
    }
    LONG result = -1;
    PFIELDINFO column = first;
    for (ULONG done = 0; column != nullptr && done < count; ++done)
    {
        // The link is read before the message, since the container may change it when it takes the
        // column out of its chain.
        PFIELDINFO next = column->pNextFieldInfo;
        result = Send(cnr, CM_REMOVEDETAILFIELDINFO, &column, MPFROM2SHORT(1, flags));
        column = next;
    }
    return result;
}

LONG CnrInvalidateColumns(const WindowDesc& cnr)
{
    return Send(cnr, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
}

LONG CnrFreeColumns(const WindowDesc& cnr, PFIELDINFO first, ULONG count)
{
    return cnr.hwnd != 0 ? CnrFreeColumnsOf(cnr.hwnd, first, count) : 0;
}

PFIELDINFO CnrFirstColumn(const WindowDesc& cnr)
{
    return QueryColumn(cnr, nullptr, CMA_FIRST);
}

PFIELDINFO CnrNextColumn(const WindowDesc& cnr, PFIELDINFO after)
{
    return QueryColumn(cnr, after, CMA_NEXT);
}

PFIELDINFO CnrPrevColumn(const WindowDesc& cnr, PFIELDINFO before)
{
    return QueryColumn(cnr, before, CMA_PREV);
}

PFIELDINFO CnrLastColumn(const WindowDesc& cnr)
{
    return QueryColumn(cnr, nullptr, CMA_LAST);
}

int CnrGetColumnDesc(const WindowDesc& cnr, PFIELDINFO column, ColumnDesc& desc)
{
    if (cnr.hwnd == 0 || column == nullptr)
    {
        return 0;
    }
    // flData is split into one type bit and the rest, and CnrSetColumnDesc joins them again. A
    // column with CFA_STRING and CFA_RIGHT gives the data type CFA_STRING and the data flags
    // CFA_RIGHT.
    desc.dataType = DataType(column->flData);
    desc.dataFlags = column->flData & ~desc.dataType;
    desc.titleFlags = column->flTitle;
    if ((column->flTitle & CFA_BITMAPORICON) != 0)
    {
        // Exactly one of title and titleImage is filled and the other is emptied, so a desc used
        // for several columns carries nothing over from the one before.
        desc.title = String();
        desc.titleImage = ImageOf(CnrImageType(cnr.hwnd), PointerAsHandle(column->pTitleData));
    }
    else
    {
        desc.title = String(static_cast<const char*>(column->pTitleData));
        desc.titleImage = GraphicRef();
    }
    desc.width = column->cxWidth;
    desc.next = column->pNextFieldInfo;
    return 1;
}

int CnrSetColumnDesc(const WindowDesc& cnr, PFIELDINFO column, const ColumnDesc& desc)
{
    if (cnr.hwnd == 0 || column == nullptr)
    {
        return 0;
    }
    // The new title is made ready before the old one is released. A failed copy can then leave the
    // column untouched, and setting the image it already shows does not drop that image's last
    // count in between.
    PVOID title = nullptr;
    if ((desc.titleFlags & CFA_BITMAPORICON) != 0)
    {
        const LHANDLE handle = GraphicHandle(desc.titleImage);
        CnrKeepImage(handle);
        title = HandleAsPointer(handle);
    }
    else
    {
        title = CnrCopyText(desc.title.Text());
        if (title == nullptr && desc.title.Length() > 0)
        {
            return 0;
        }
    }
    // This comes before flTitle is overwritten, because the old flags tell whether the old title
    // is a text or an image. offStruct is left alone, so the column keeps its slot in the records.
    ReleaseTitle(column);
    column->cb = sizeof(FIELDINFO);
    column->flData = desc.dataType | desc.dataFlags;
    column->flTitle = desc.titleFlags;
    column->pTitleData = title;
    column->cxWidth = desc.width;
    return 1;
}

// ---- record cores
// ----------------------------------------------------------------------------------

int CnrGetRecordDesc(const WindowDesc& cnr, PRECORDCORE record, RecordDesc& desc)
{
    if (cnr.hwnd == 0 || record == nullptr)
    {
        return 0;
    }
    const USHORT type = CnrImageType(cnr.hwnd);
    const bool bitmaps = type == GRAPHIC_BITMAP;
    const bool mini = IsMini(cnr.hwnd);
    desc.attributes = record->flRecordAttr;
    desc.x = record->ptlIcon.x;
    desc.y = record->ptlIcon.y;
    desc.iconText = String(record->pszIcon);
    desc.next = record->preccNextRecord;
    // The fields read above lie in the part that both core structures share. A mini record has
    // just the one image field, so its icon is taken from hptrIcon even when the container draws
    // bitmaps.
    if (mini)
    {
        desc.icon = ImageOf(type, record->hptrIcon);
        desc.text = desc.name = desc.treeText = String();
        desc.miniIcon = desc.expanded = desc.collapsed = GraphicRef();
        return 1;
    }
    // Only the fields of the kind drawn now are described. Images of the other kind stay in the
    // record, uncounted by the description, until the record is freed or the container switches
    // back.
    desc.icon = ImageOf(type, bitmaps ? record->hbmBitmap : record->hptrIcon);
    desc.miniIcon = ImageOf(type, bitmaps ? record->hbmMiniBitmap : record->hptrMiniIcon);
    desc.text = String(record->pszText);
    desc.name = String(record->pszName);
    desc.treeText = String(record->pszTree);
    const PTREEITEMDESC tree = record->pTreeItemDesc;
    desc.expanded = tree != nullptr
                        ? ImageOf(type, bitmaps ? tree->hbmExpanded : tree->hptrExpanded)
                        : GraphicRef();
    desc.collapsed = tree != nullptr
                         ? ImageOf(type, bitmaps ? tree->hbmCollapsed : tree->hptrCollapsed)
                         : GraphicRef();
    return 1;
}

int CnrSetRecordDesc(const WindowDesc& cnr, PRECORDCORE record, const RecordDesc& desc)
{
    if (cnr.hwnd == 0 || record == nullptr)
    {
        return 0;
    }
    const bool bitmaps = CnrImageType(cnr.hwnd) == GRAPHIC_BITMAP;
    const bool mini = IsMini(cnr.hwnd);
    record->flRecordAttr = desc.attributes;
    record->ptlIcon = POINTL{desc.x, desc.y};
    // A failed copy does not stop the rest: what can be set is set, and the answer 0 then means
    // that at least one text or tree image is missing, not that nothing changed.
    bool copied = ReplaceText(record->pszIcon, desc.iconText);
    if (mini)
    {
        ReplaceImage(record->hptrIcon, desc.icon);
        return copied ? 1 : 0;
    }
    // ReplaceText stands before the && so that it runs even after an earlier failure. With the
    // operands swapped, one failed copy would skip every text after it.
    copied = ReplaceText(record->pszText, desc.text) && copied;
    copied = ReplaceText(record->pszName, desc.name) && copied;
    copied = ReplaceText(record->pszTree, desc.treeText) && copied;
    ReplaceImage(bitmaps ? record->hbmBitmap : record->hptrIcon, desc.icon);
    ReplaceImage(bitmaps ? record->hbmMiniBitmap : record->hptrMiniIcon, desc.miniIcon);
    PTREEITEMDESC tree = record->pTreeItemDesc;
    // The tree description is made only when there is an image to put in it, so records outside a
    // tree view cost no extra block. calloc matters because ReplaceImage drops the handle it
    // finds, and it must find 0.
    if (tree == nullptr && (desc.expanded.Entry() != nullptr || desc.collapsed.Entry() != nullptr))
    {
        tree = static_cast<PTREEITEMDESC>(std::calloc(1, sizeof(TREEITEMDESC)));
        record->pTreeItemDesc = tree;
    }
    if (tree != nullptr)
    {
        // An existing description is updated even with empty references, and this is how tree
        // images are taken away. The block itself stays until the record is freed.
        ReplaceImage(bitmaps ? tree->hbmExpanded : tree->hptrExpanded, desc.expanded);
        ReplaceImage(bitmaps ? tree->hbmCollapsed : tree->hptrCollapsed, desc.collapsed);
    }
    else if (desc.expanded.Entry() != nullptr || desc.collapsed.Entry() != nullptr)
    {
        copied = false;
    }
    return copied ? 1 : 0;
}

namespace
{

// One field of the record's core, read or changed through its description.
template <auto Field>
auto CoreField(const WindowDesc& cnr, PRECORDCORE record)
{
    // The description is value-initialized, so a missing window or record yields 0, a null String
    // or an empty reference without the answer of CnrGetRecordDesc being looked at.
    RecordDesc desc{};
    CnrGetRecordDesc(cnr, record, desc);
    return desc.*Field;
}

template <auto Field, typename T>
int SetCoreField(const WindowDesc& cnr, PRECORDCORE record, const T& value)
{
    // One field is changed by reading the whole description and writing it back. The other texts
    // compare equal and are not copied, and the other images are replaced by themselves with no
    // change in their counts. The description's own references keep the images alive meanwhile.
    RecordDesc desc;
    if (CnrGetRecordDesc(cnr, record, desc) == 0)
    {
        return 0;
    }
    desc.*Field = value;
    return CnrSetRecordDesc(cnr, record, desc);
}

} // namespace

ULONG CnrGetRecordAttributes(const WindowDesc& cnr, PRECORDCORE record)
{
    // Attributes and position lie in the shared part of both cores and own nothing, so they are
    // accessed directly instead of through a full description with its text copies.
    return cnr.hwnd != 0 && record != nullptr ? record->flRecordAttr : 0;
}

int CnrSetRecordAttributes(const WindowDesc& cnr, PRECORDCORE record, ULONG attributes)
{
    if (cnr.hwnd == 0 || record == nullptr)
    {
        return 0;
    }
    // This changes the record's memory only. No message is sent, so an inserted record is not
    // redrawn by it.
    record->flRecordAttr = attributes;
    return 1;
}

int CnrGetRecordPosition(const WindowDesc& cnr, PRECORDCORE record, LONG& x, LONG& y)
{
    if (cnr.hwnd == 0 || record == nullptr)
    {
        return 0;
    }
    x = record->ptlIcon.x;
    y = record->ptlIcon.y;
    return 1;
}

int CnrSetRecordPosition(const WindowDesc& cnr, PRECORDCORE record, LONG x, LONG y)
{
    if (cnr.hwnd == 0 || record == nullptr)
    {
        return 0;
    }
    // As with the attributes, only the memory changes; CnrInvalidateRecords is the call that tells
    // the container to show it.
    record->ptlIcon = POINTL{x, y};
    return 1;
}

String CnrGetIconText(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::iconText>(cnr, record);
}

int CnrSetIconText(const WindowDesc& cnr, PRECORDCORE record, const String& text)
{
    return SetCoreField<&RecordDesc::iconText>(cnr, record, text);
}

String CnrGetRecordText(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::text>(cnr, record);
}

int CnrSetRecordText(const WindowDesc& cnr, PRECORDCORE record, const String& text)
{
    return SetCoreField<&RecordDesc::text>(cnr, record, text);
}

String CnrGetRecordName(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::name>(cnr, record);
}

int CnrSetRecordName(const WindowDesc& cnr, PRECORDCORE record, const String& text)
{
    return SetCoreField<&RecordDesc::name>(cnr, record, text);
}

String CnrGetTreeText(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::treeText>(cnr, record);
}

int CnrSetTreeText(const WindowDesc& cnr, PRECORDCORE record, const String& text)
{
    return SetCoreField<&RecordDesc::treeText>(cnr, record, text);
}

GraphicRef CnrGetRecordIcon(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::icon>(cnr, record);
}

int CnrSetRecordIcon(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image)
{
    return SetCoreField<&RecordDesc::icon>(cnr, record, image);
}

GraphicRef CnrGetRecordMiniIcon(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::miniIcon>(cnr, record);
}

int CnrSetRecordMiniIcon(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image)
{
    return SetCoreField<&RecordDesc::miniIcon>(cnr, record, image);
}

GraphicRef CnrGetExpandedImage(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::expanded>(cnr, record);
}

int CnrSetExpandedImage(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image)
{
    return SetCoreField<&RecordDesc::expanded>(cnr, record, image);
}

GraphicRef CnrGetCollapsedImage(const WindowDesc& cnr, PRECORDCORE record)
{
    return CoreField<&RecordDesc::collapsed>(cnr, record);
}

int CnrSetCollapsedImage(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image)
{
    return SetCoreField<&RecordDesc::collapsed>(cnr, record, image);
}

// ---- column fields
// -------------------------------------------------------------------------------

int CnrSetFieldString(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column,
                      const String& value)
{
    std::byte* slot = TypedSlot(cnr, record, column, CFA_STRING);
    if (slot == nullptr)
    {
        return 0;
    }
    // The copy is made before the old text is freed, so a failed allocation answers 0 and leaves
    // the field's old text in place. An empty value stores a null pointer and counts as success.
    char* copy = CnrCopyText(value.Text());
    if (copy == nullptr && value.Length() > 0)
    {
        return 0;
    }
    std::free(ReadAt<char*>(slot));
    WriteAt(slot, copy);
    return 1;
}

String CnrGetFieldString(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column)
{
    const std::byte* slot = TypedSlot(cnr, record, column, CFA_STRING);
    return slot != nullptr ? String(ReadAt<const char*>(slot)) : String();
}

int CnrSetFieldULong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, ULONG value)
{
    return WriteField(cnr, record, column, CFA_ULONG, value);
}

ULONG CnrGetFieldULong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column)
{
    // The default remains when the field is refused, so 0 can mean a stored 0 as well as a missing
    // or mismatched field.
    ULONG value = 0;
    ReadField(cnr, record, column, CFA_ULONG, value);
    return value;
}

int CnrSetFieldULongLong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column,
                         ULONGLONG value)
{
    return WriteField(cnr, record, column, CFA_ULONGLONG, value);
}

ULONGLONG CnrGetFieldULongLong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column)
{
    ULONGLONG value = 0;
    ReadField(cnr, record, column, CFA_ULONGLONG, value);
    return value;
}

int CnrSetFieldDate(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, UCHAR day,
                    UCHAR month, USHORT year)
{
    // The braces follow CDATE's member order of day, month and year. The values are stored as
    // given, without a check of their range.
    return WriteField(cnr, record, column, CFA_DATE, CDATE{day, month, year});
}

int CnrGetFieldDate(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, CDATE& date)
{
    return ReadField(cnr, record, column, CFA_DATE, date);
}

int CnrSetFieldTime(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, UCHAR hours,
                    UCHAR minutes, UCHAR seconds)
{
    return WriteField(cnr, record, column, CFA_TIME, CTIME{hours, minutes, seconds, 0});
}

int CnrGetFieldTime(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, CTIME& time)
{
    return ReadField(cnr, record, column, CFA_TIME, time);
}

int CnrSetFieldImage(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column,
                     const GraphicRef& image)
{
    std::byte* slot = TypedSlot(cnr, record, column, CFA_BITMAPORICON);
    if (slot == nullptr)
    {
        return 0;
    }
    // The handle is worked on in a local variable, since the slot is only ever accessed by
    // copying. ReplaceImage has already moved the counts when the new handle is written back, so
    // the write must not be left out.
    auto stored = ReadAt<LHANDLE>(slot);
    ReplaceImage(stored, image);
    WriteAt(slot, stored);
    return 1;
}

GraphicRef CnrGetFieldImage(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column)
{
    const std::byte* slot = TypedSlot(cnr, record, column, CFA_BITMAPORICON);
    // The image type comes from what the container draws now, not from the slot, because the slot
    // holds only the bare handle.
    return slot != nullptr ? ImageOf(CnrImageType(cnr.hwnd), ReadAt<LHANDLE>(slot)) : GraphicRef();
}

int CnrReallocEditText(const WindowDesc& cnr, const CNREDITDATA* edit)
{
    if (cnr.hwnd == 0 || edit == nullptr || edit->ppszText == nullptr)
    {
        return 0;
    }
    // In std::size_t, so that no cbText wraps the size round to 0.
    const std::size_t size = std::size_t(edit->cbText) + 1;
    char* old = *edit->ppszText;
    // With no old text this acts as malloc. If it fails, the old block is still valid and still
    // named by the edit data, so the separate attempt below can copy from it.
    auto* grown = static_cast<char*>(std::realloc(old, size));
    if (grown == nullptr)
    {
        grown = static_cast<char*>(std::malloc(size));
        if (grown == nullptr)
        {
            return 0; // the old text stays where it was
        }
        std::memset(grown, 0, size);
        if (old != nullptr)
        {
            // At most cbText bytes are copied into a block of cbText + 1 zeroed bytes, so a
            // terminating zero always remains.
            std::strncpy(grown, old, edit->cbText);
        }
        std::free(old);
    }
    if (old == nullptr)
    {
        // A block with no old text behind it has undefined content, so it is made an empty string
        // before anyone reads it.
        grown[0] = '\0';
    }
    // Ends the text when the block became smaller than the old text: with cbText 5 the block has 6
    // bytes, and "container" is cut to "conta" by the zero at index 5.
    grown[size - 1] = '\0';
    *edit->ppszText = grown;
    return 1;
}
