// The container class GUICONTAINER and its record and column operations.
//
// Records. Every record the wrapper allocates is the container's core record
// followed by
//   core + 0   the handle of the container that holds it (written when it is
//              inserted),
//   core + 4   the slot end the record was allocated with (0: no slots),
//   core + 8   one CNR_SLOTSIZE slot per column allocated before the record,
//              at the column's offStruct.
// Texts in the record (core texts and CFA_STRING slots) are std::malloc'd and
// belong to the record; every image handle in it holds one count of its cache
// entry, and so does a full record's TREEITEMDESC, which the wrapper
// allocates when a tree image is first set. The same holds for column titles
// and the container's tree images.
//
// Every operation takes the container's control descriptor (GetControl with
// kContainerType) first and does nothing but return 0 (or a null String or
// an empty GraphicRef) when it has no window. Records and columns are the
// container's raw pointers; a mini record is passed as a PRECORDCORE too.
#pragma once

#include "foundation/String.h"
#include "framework/Graphic.h"
#include "framework/WindowDesc.h"
#include "platform/container.h"
#include "platform/win.h"

inline constexpr PCSZ kGuiContainerClass = "GUICONTAINER";
inline constexpr PCSZ kContainerType = "Container";

// Registers GUICONTAINER on the anchor block; the WinRegisterClass result.
BOOL RegisterGuiContainer(HAB hab);

// ---- properties ---------------------------------------------------------------

// The container's settings; getters answer 0 (flags and counts) or -1 (the
// rest) when the container cannot be asked. The generic properties 11 to 17
// and 39 stay those of every framework window.
inline constexpr USHORT PROP_CNRTITLE = 10;         // text; none clears CA_CONTAINERTITLE
inline constexpr USHORT PROP_CNRVIEW = 18;          // CV_* bits
inline constexpr USHORT PROP_CNRNOTHING = 19;       // 0, set ignored
inline constexpr USHORT PROP_CNRLASTLEFT = 20;      // PFIELDINFO
inline constexpr USHORT PROP_CNROBJECTCOLUMN = 21;  // PFIELDINFO
inline constexpr USHORT PROP_CNRIMAGEKIND = 22;     // CA_DRAWBITMAP, CA_DRAWICON
inline constexpr USHORT PROP_CNRTARGETEMPH = 23;    // CA_ORDEREDTARGETEMPH, CA_MIXEDTARGETEMPH
inline constexpr USHORT PROP_CNRTREELINE = 24;      // 0 or 1
inline constexpr USHORT PROP_CNRTITLESTYLE = 25;    // CA_TITLE* bits
inline constexpr USHORT PROP_CNRCOLUMNTITLES = 26;  // 0 or 1
inline constexpr USHORT PROP_CNRDELTA = 27;         // cDelta
inline constexpr USHORT PROP_CNRRECORDCOUNT = 28;   // cRecords, get only
inline constexpr USHORT PROP_CNREXPANDED = 29;      // const GraphicRef*
inline constexpr USHORT PROP_CNRCOLLAPSED = 30;     // const GraphicRef*
inline constexpr USHORT PROP_CNRLINESPACING = 31;   // cyLineSpacing
inline constexpr USHORT PROP_CNRTREEINDENT = 32;    // cxTreeIndent
inline constexpr USHORT PROP_CNRTREELINEWIDTH = 33; // cxTreeLine
inline constexpr USHORT PROP_CNRCOLUMNCOUNT = 34;   // cFields, get only
inline constexpr USHORT PROP_CNRSPLITBAR = 35;      // xVertSplitbar
inline constexpr USHORT PROP_CNRFIRSTSELECTED = 36; // PRECORDCORE, get only
inline constexpr USHORT PROP_CNRFIRSTCURSORED = 37; // PRECORDCORE, get only
inline constexpr USHORT PROP_CNRFIRSTINUSE = 38;    // PRECORDCORE, get only
inline constexpr USHORT PROP_CNRORIGINX = 40;
inline constexpr USHORT PROP_CNRORIGINY = 41;
inline constexpr USHORT PROP_CNRIMAGEWIDTH = 42;
inline constexpr USHORT PROP_CNRIMAGEHEIGHT = 43;
inline constexpr USHORT PROP_CNRTREEIMAGEWIDTH = 44;
inline constexpr USHORT PROP_CNRTREEIMAGEHEIGHT = 45;

// ---- the wrapper's data -------------------------------------------------------

inline constexpr ULONG kCnrHandleOffset = 0; // behind the core
inline constexpr ULONG kCnrExtentOffset = 4; // behind the core
inline constexpr ULONG kCnrSlotsOffset = 8;  // behind the core

// A node of the column or record list.
struct CnrListNode
{
    PVOID item;
    CnrListNode* prev;
    CnrListNode* next;
};

struct CnrList
{
    CnrListNode* first;
    CnrListNode* last;
};

// One per container window, behind the system's window words.
struct CnrPrivateData
{
    ULONG slotEnd; // offStruct of the last column slot given out; 0 before the first
    PFNCNRFILTER filter;
    PFNCNRSORT sort;
    PFNCNRSORT autoSort;
    PVOID filterUser;
    PVOID sortUser;
    PVOID autoSortUser;
    CnrList columns;
    CnrList records;
    // What the tree-image properties last answered.
    GraphicRef expandedAnswer;
    GraphicRef collapsedAnswer;
};

// The window's private data; null for other windows.
CnrPrivateData* CnrDataOf(HWND hwnd);
// The byte size of the window's core records.
ULONG CnrCoreSize(HWND hwnd);
// GRAPHIC_BITMAP when the container draws bitmaps, GRAPHIC_ICON otherwise.
USHORT CnrImageType(HWND hwnd);
// The operations below on the window itself.
PFIELDINFO CnrAllocColumnsOf(HWND hwnd, ULONG count);
LONG CnrFreeColumnsOf(HWND hwnd, PFIELDINFO first, ULONG count);
LONG CnrFreeRecordsOf(HWND hwnd, PRECORDCORE first, ULONG count);
// A std::malloc'd copy for a record or column to own; null for the empty text.
char* CnrCopyText(const char* text);
// One count more on a stored handle, one count less on a dropped one (0: none).
void CnrKeepImage(LHANDLE handle);
void CnrDropImage(LHANDLE handle);

// ---- value records --------------------------------------------------------------

struct ColumnDesc
{
    ULONG dataType;   // CFA_BITMAPORICON, CFA_STRING, CFA_OWNER, CFA_DATE, CFA_TIME, CFA_ULONG
                      // or CFA_ULONGLONG
    ULONG dataFlags;  // the rest of flData
    ULONG titleFlags; // flTitle
    String title;
    GraphicRef titleImage; // the title when titleFlags has CFA_BITMAPORICON
    ULONG width;
    PFIELDINFO next; // read only
};

// Mini records carry attributes, position, icon text and icon only. Images
// are bitmaps when the container draws bitmaps, icons otherwise.
struct RecordDesc
{
    ULONG attributes;
    LONG x;
    LONG y;
    String iconText;
    String text;
    String name;
    String treeText;
    GraphicRef icon;
    GraphicRef miniIcon;
    GraphicRef expanded;
    GraphicRef collapsed;
    PRECORDCORE next; // read only
};

// ---- records ----------------------------------------------------------------------

// count records with a slot for every column allocated so far, appended to
// the record list; the first of the chain or 0.
PRECORDCORE CnrAllocRecords(const WindowDesc& cnr, ULONG count);
// The chain from first; order, parent and zOrder as RECORDINSERT takes them
// (CnrPosition for CMA_FIRST / CMA_END). The system's answer.
LONG CnrInsertRecords(const WindowDesc& cnr, PRECORDCORE first, PRECORDCORE order,
                      PRECORDCORE parent, ULONG zOrder, ULONG count, BOOL invalidate);
// count 0: every record. Removed records stay allocated. The last answer
// (-1 before the first).
LONG CnrRemoveRecords(const WindowDesc& cnr, PRECORDCORE first, ULONG count, BOOL invalidate);
// first 0: every record of the record list; otherwise count records of the
// list from first's node. Texts and image counts go with each record; a
// record the container refuses to free (still inserted) is left whole and
// ends the walk. The last answer; 0 when first is not in the list.
LONG CnrFreeRecords(const WindowDesc& cnr, PRECORDCORE first, ULONG count);
LONG CnrInvalidateRecords(const WindowDesc& cnr, PRECORDCORE first, ULONG count, ULONG flags);
LONG CnrSetEmphasis(const WindowDesc& cnr, PRECORDCORE record, ULONG attribute, BOOL on);
// after: a record or CnrPosition(CMA_FIRST).
PRECORDCORE CnrNextEmphasis(const WindowDesc& cnr, PRECORDCORE after, ULONG attribute);
PRECORDCORE CnrNextSelected(const WindowDesc& cnr, PRECORDCORE after);
PRECORDCORE CnrNextInUse(const WindowDesc& cnr, PRECORDCORE after);
PRECORDCORE CnrFirstRecord(const WindowDesc& cnr);
PRECORDCORE CnrNextRecord(const WindowDesc& cnr, PRECORDCORE after);
PRECORDCORE CnrPrevRecord(const WindowDesc& cnr, PRECORDCORE before);
PRECORDCORE CnrLastRecord(const WindowDesc& cnr);
PRECORDCORE CnrParentRecord(const WindowDesc& cnr, PRECORDCORE record);
PRECORDCORE CnrFirstChildRecord(const WindowDesc& cnr, PRECORDCORE record);
PRECORDCORE CnrLastChildRecord(const WindowDesc& cnr, PRECORDCORE record);
LONG CnrQueryRecordInfo(const WindowDesc& cnr, PRECORDCORE* records, ULONG count);
// after: a record or CnrPosition(CMA_FIRST).
PRECORDCORE CnrSearchString(const WindowDesc& cnr, PRECORDCORE after, const String& text,
                            BOOL prefix, BOOL caseSensitive, ULONG view);
// record and column 0: the container title.
LONG CnrOpenEdit(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, ULONG windowId);
// discard: TRUE drops the edited text.
LONG CnrCloseEdit(const WindowDesc& cnr, BOOL discard);
LONG CnrScrollVertical(const WindowDesc& cnr, LONG pixels);
LONG CnrScrollHorizontal(const WindowDesc& cnr, LONG pixels);
// side CMA_LEFT or CMA_RIGHT.
LONG CnrScrollSplitWindow(const WindowDesc& cnr, ULONG side, LONG pixels);
// kind CMA_WINDOW or CMA_WORKSPACE.
LONG CnrQueryViewportRect(const WindowDesc& cnr, ULONG kind, BOOL rightPane, LONG& x, LONG& y,
                          LONG& width, LONG& height);
LONG CnrQueryRecordRect(const WindowDesc& cnr, PRECORDCORE record, BOOL rightPane, ULONG extent,
                        LONG& x, LONG& y, LONG& width, LONG& height);
PRECORDCORE CnrRecordFromRect(const WindowDesc& cnr, PRECORDCORE after, LONG x, LONG y, LONG width,
                              LONG height, ULONG search);
GraphicRef CnrQueryDragImage(const WindowDesc& cnr, PRECORDCORE record);
LONG CnrArrange(const WindowDesc& cnr);
LONG CnrEraseRecord(const WindowDesc& cnr, PRECORDCORE record);
LONG CnrExpandTree(const WindowDesc& cnr, PRECORDCORE record);
LONG CnrCollapseTree(const WindowDesc& cnr, PRECORDCORE record);

// Sorting and filtering through the wrapper's adapters: the automatic sort
// keeps inserted records in order (null function: none); the others act now.
LONG CnrSetAutoSort(const WindowDesc& cnr, PFNCNRSORT compare, PVOID user);
LONG CnrSortRecords(const WindowDesc& cnr, PFNCNRSORT compare, PVOID user);
// filter null: every record is shown again.
LONG CnrFilterRecords(const WindowDesc& cnr, PFNCNRFILTER filter, PVOID user);

// ---- columns ------------------------------------------------------------------------

// count columns, each with the next slot; appended to the column list.
PFIELDINFO CnrAllocColumns(const WindowDesc& cnr, ULONG count);
// order: a column or CnrPosition(CMA_FIRST / CMA_END).
LONG CnrInsertColumns(const WindowDesc& cnr, PFIELDINFO first, PFIELDINFO order, ULONG count,
                      BOOL invalidate);
// count 0: every column; along pNextFieldInfo otherwise. Never frees.
LONG CnrRemoveColumns(const WindowDesc& cnr, PFIELDINFO first, ULONG count, BOOL invalidate);
LONG CnrInvalidateColumns(const WindowDesc& cnr);
// first 0: every column of the column list; otherwise count of the list from
// first's node. Titles go with them, and so does what each record holds in
// their slots.
LONG CnrFreeColumns(const WindowDesc& cnr, PFIELDINFO first, ULONG count);
PFIELDINFO CnrFirstColumn(const WindowDesc& cnr);
PFIELDINFO CnrNextColumn(const WindowDesc& cnr, PFIELDINFO after);
PFIELDINFO CnrPrevColumn(const WindowDesc& cnr, PFIELDINFO before);
PFIELDINFO CnrLastColumn(const WindowDesc& cnr);
// 1, or 0 when the column is absent. Setting changes the column in place.
int CnrGetColumnDesc(const WindowDesc& cnr, PFIELDINFO column, ColumnDesc& desc);
int CnrSetColumnDesc(const WindowDesc& cnr, PFIELDINFO column, const ColumnDesc& desc);

// ---- record cores -----------------------------------------------------------------------

int CnrGetRecordDesc(const WindowDesc& cnr, PRECORDCORE record, RecordDesc& desc);
// Texts are replaced only when they differ; every image is replaced.
int CnrSetRecordDesc(const WindowDesc& cnr, PRECORDCORE record, const RecordDesc& desc);

ULONG CnrGetRecordAttributes(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetRecordAttributes(const WindowDesc& cnr, PRECORDCORE record, ULONG attributes);
int CnrGetRecordPosition(const WindowDesc& cnr, PRECORDCORE record, LONG& x, LONG& y);
int CnrSetRecordPosition(const WindowDesc& cnr, PRECORDCORE record, LONG x, LONG y);
String CnrGetIconText(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetIconText(const WindowDesc& cnr, PRECORDCORE record, const String& text);
String CnrGetRecordText(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetRecordText(const WindowDesc& cnr, PRECORDCORE record, const String& text);
String CnrGetRecordName(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetRecordName(const WindowDesc& cnr, PRECORDCORE record, const String& text);
String CnrGetTreeText(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetTreeText(const WindowDesc& cnr, PRECORDCORE record, const String& text);
GraphicRef CnrGetRecordIcon(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetRecordIcon(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image);
GraphicRef CnrGetRecordMiniIcon(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetRecordMiniIcon(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image);
GraphicRef CnrGetExpandedImage(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetExpandedImage(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image);
GraphicRef CnrGetCollapsedImage(const WindowDesc& cnr, PRECORDCORE record);
int CnrSetCollapsedImage(const WindowDesc& cnr, PRECORDCORE record, const GraphicRef& image);

// ---- column fields of a record ---------------------------------------------------------

// Each refuses (0, a null String, an empty GraphicRef) a missing record or
// column, a column of another data type and a column the record has no slot
// for; setters answer 1.
int CnrSetFieldString(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column,
                      const String& value);
String CnrGetFieldString(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column);
int CnrSetFieldULong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, ULONG value);
ULONG CnrGetFieldULong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column);
int CnrSetFieldULongLong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column,
                         ULONGLONG value);
ULONGLONG CnrGetFieldULongLong(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column);
int CnrSetFieldDate(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, UCHAR day,
                    UCHAR month, USHORT year);
int CnrGetFieldDate(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, CDATE& date);
int CnrSetFieldTime(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, UCHAR hours,
                    UCHAR minutes, UCHAR seconds);
int CnrGetFieldTime(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column, CTIME& time);
int CnrSetFieldImage(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column,
                     const GraphicRef& image);
GraphicRef CnrGetFieldImage(const WindowDesc& cnr, PRECORDCORE record, PFIELDINFO column);

// The answer to CN_REALLOCPSZ: the text pointer the edit data names now has
// room for cbText bytes and a zero byte (1), or is left as it was (0).
int CnrReallocEditText(const WindowDesc& cnr, const CNREDITDATA* edit);
