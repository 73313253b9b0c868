// The container control (WC_CONTAINER): records, details-view columns, its
// messages and notifications.
//
// Messages lie from 0x0300 to 0x033F. Notifications come to the owner as
// WM_CONTROL with MPFROM2SHORT(id, CN_*) in mp1 and the pointer named below in
// mp2. A message that fails answers 0 (or -1 where stated) and leaves the reason
// for WinGetLastError.
//
// Records. A record is a MINIRECORDCORE (style CCS_MINIRECORDCORE) or a
// RECORDCORE followed by the extra bytes asked for in CM_ALLOCRECORD; its cb
// holds the size of the core. The container owns a record from CM_ALLOCRECORD
// until CM_FREERECORD; a record is in the container from CM_INSERTRECORD until
// CM_REMOVERECORD. The texts a record points to belong to the caller.
//
// Column slots. A details-view column shows the value found FIELDINFO.offStruct
// bytes from the start of each record. Every slot is 8 bytes wide, so that a
// pointer fits (CNR_SLOTSIZE):
//   CFA_STRING        PSZ (null: empty cell)
//   CFA_ULONG         ULONG in the first 4 bytes
//   CFA_ULONGLONG     ULONGLONG in all 8 bytes
//   CFA_DATE          CDATE in the first 4 bytes
//   CFA_TIME          CTIME in the first 4 bytes
//   CFA_BITMAPORICON  HBITMAP (CA_DRAWBITMAP) or HPOINTER in the first 4 bytes
//   CFA_OWNER         whatever the owner draws from (WM_DRAWITEM)
// Slots need no alignment; the container reads them byte-wise. A record lays
// out its own data as it likes behind the core, e.g. sizeof(MINIRECORDCORE) + 8
// for the container handle and then one CNR_SLOTSIZE slot per column.
#pragma once

#include "platform/win.h"

#include <cstdint>

inline constexpr ULONG CNR_SLOTSIZE = 8;

// ---- structures ---------------------------------------------------------------

struct CDATE
{
    UCHAR day;
    UCHAR month;
    USHORT year;
};

struct CTIME
{
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR ucReserved;
};

// The common head of every record; RECORDCORE begins with the same fields.
struct MINIRECORDCORE
{
    ULONG cb;           // sizeof(MINIRECORDCORE) or sizeof(RECORDCORE)
    ULONG flRecordAttr; // CRA_*
    POINTL ptlIcon;
    MINIRECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
};
using PMINIRECORDCORE = MINIRECORDCORE*;

struct TREEITEMDESC
{
    HBITMAP hbmExpanded;
    HBITMAP hbmCollapsed;
    HPOINTER hptrExpanded;
    HPOINTER hptrCollapsed;
};
using PTREEITEMDESC = TREEITEMDESC*;

struct RECORDCORE
{
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    RECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
    HPOINTER hptrMiniIcon;
    HBITMAP hbmBitmap;
    HBITMAP hbmMiniBitmap;
    PTREEITEMDESC pTreeItemDesc;
    PSZ pszText;
    PSZ pszName;
    PSZ pszTree;
};
using PRECORDCORE = RECORDCORE*;

// One details-view column. pTitleData is a PSZ, or with CFA_BITMAPORICON in
// flTitle an HBITMAP / HPOINTER held in the pointer.
struct FIELDINFO
{
    ULONG cb;      // sizeof(FIELDINFO)
    ULONG flData;  // CFA_* type, alignment, separators, CFA_FIREADONLY
    ULONG flTitle; // CFA_* alignment of the title, CFA_BITMAPORICON, CFA_FITITLEREADONLY
    PVOID pTitleData;
    ULONG offStruct; // offset of the column's slot from the start of a record
    PVOID pUserData;
    FIELDINFO* pNextFieldInfo;
    ULONG cxWidth; // pixels; 0: as wide as the widest value and the title
};
using PFIELDINFO = FIELDINFO*;

struct FIELDINFOINSERT
{
    ULONG cb;                   // sizeof(FIELDINFOINSERT)
    PFIELDINFO pFieldInfoOrder; // the column after which, or CMA_FIRST / CMA_END
    ULONG fInvalidateFieldInfo;
    ULONG cFieldInfoInsert;
};
using PFIELDINFOINSERT = FIELDINFOINSERT*;

struct RECORDINSERT
{
    ULONG cb;                  // sizeof(RECORDINSERT)
    PRECORDCORE pRecordOrder;  // the record after which, or CMA_FIRST / CMA_END
    PRECORDCORE pRecordParent; // tree view only; null otherwise
    ULONG fInvalidateRecord;
    ULONG zOrder;         // CMA_TOP or CMA_BOTTOM
    ULONG cRecordsInsert; // records of the chain along preccNextRecord
};
using PRECORDINSERT = RECORDINSERT*;

// Comparison for sorting: negative, 0 or positive as p1 goes before, with or
// after p2. Filter: TRUE keeps the record shown.
using PFNCNRSORT = SHORT (*)(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);
using PFNCNRFILTER = BOOL (*)(PRECORDCORE p, PVOID pStorage);

struct CNRINFO
{
    ULONG cb;                  // sizeof(CNRINFO)
    PFNCNRSORT pSortRecord;    // keeps inserted records sorted (pStorage null); null: none
    PFIELDINFO pFieldInfoLast; // last column of the left pane of a split details view
    PFIELDINFO pFieldInfoObject;
    PSZ pszCnrTitle;    // the container keeps its own copy
    ULONG flWindowAttr; // CV_* | CA_*
    POINTL ptlOrigin;
    ULONG cDelta;
    ULONG cRecords; // read only
    SIZEL slBitmapOrIcon;
    SIZEL slTreeBitmapOrIcon;
    HBITMAP hbmExpanded;
    HBITMAP hbmCollapsed;
    HPOINTER hptrExpanded;
    HPOINTER hptrCollapsed;
    LONG cyLineSpacing; // negative: the default
    LONG cxTreeIndent;  // negative: the default
    LONG cxTreeLine;    // negative: the default
    ULONG cFields;      // read only
    LONG xVertSplitbar; // split bar position in pixels; negative: none
};
using PCNRINFO = CNRINFO*;

struct QUERYRECORDRECT
{
    ULONG cb; // sizeof(QUERYRECORDRECT)
    PRECORDCORE pRecord;
    ULONG fRightSplitWindow; // TRUE: the right pane of a split details view
    ULONG fsExtent;          // CMA_ICON | CMA_TEXT; the details view answers the row
};
using PQUERYRECORDRECT = QUERYRECORDRECT*;

struct QUERYRECFROMRECT
{
    ULONG cb;       // sizeof(QUERYRECFROMRECT)
    RECTL rect;     // container window coordinates
    ULONG fsSearch; // CMA_PARTIAL or CMA_COMPLETE, | CMA_ITEMORDER
};
using PQUERYRECFROMRECT = QUERYRECFROMRECT*;

struct SEARCHSTRING
{
    ULONG cb; // sizeof(SEARCHSTRING)
    PSZ pszSearch;
    ULONG fsPrefix; // TRUE: the text must begin with it; FALSE: contain it
    ULONG fsCaseSensitive;
    ULONG usView; // CV_* view whose texts are searched; CV_DETAIL: string columns
};
using PSEARCHSTRING = SEARCHSTRING*;

// In-place editing. ppszText points at the cell's text pointer (the record's
// CFA_STRING slot, or CNRINFO's title for the title). CN_REALLOCPSZ asks the
// owner to make *ppszText hold cbText bytes and a zero byte; the owner answers
// TRUE when it did, and the container then copies the edited text into it.
struct CNREDITDATA
{
    ULONG cb; // sizeof(CNREDITDATA)
    HWND hwndCnr;
    PRECORDCORE pRecord;   // null for the container title
    PFIELDINFO pFieldInfo; // the column; null for the title
    PSZ* ppszText;
    ULONG cbText; // bytes of the text without its zero byte
    ULONG id;     // CID_LEFTDVWND, CID_RIGHTDVWND or CID_CNRTITLEWND
};
using PCNREDITDATA = CNREDITDATA*;

// CN_INITDRAG: x, y the pointer in container window coordinates; cx, cy its
// distance from the lower left corner of the record's row.
struct CNRDRAGINIT
{
    HWND hwndCnr;
    PRECORDCORE pRecord; // null when the pointer is over no record
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
};
using PCNRDRAGINIT = CNRDRAGINIT*;

struct NOTIFYRECORDEMPHASIS
{
    HWND hwndCnr;
    PRECORDCORE pRecord;
    ULONG fEmphasisMask; // the CRA_* bits that changed
};
using PNOTIFYRECORDEMPHASIS = NOTIFYRECORDEMPHASIS*;

struct NOTIFYRECORDENTER
{
    HWND hwndCnr;
    ULONG fKey;          // TRUE: the Enter key; FALSE: a double click
    PRECORDCORE pRecord; // null when on no record
};
using PNOTIFYRECORDENTER = NOTIFYRECORDENTER*;

struct NOTIFYSCROLL
{
    HWND hwndCnr;
    LONG lScrollInc; // pixels, positive towards the end
    ULONG fScroll;   // CMA_VERTICAL or CMA_HORIZONTAL (| CMA_RIGHT: right pane)
};
using PNOTIFYSCROLL = NOTIFYSCROLL*;

// CM_PAINTBACKGROUND (mp1): the part of a pane to be filled before the records
// are drawn, in container window coordinates.
struct OWNERBACKGROUND
{
    HWND hwnd; // the container
    HPS hps;
    RECTL rclBackground;
    LONG idWindow; // CID_LEFTDVWND, CID_RIGHTDVWND
};
using POWNERBACKGROUND = OWNERBACKGROUND*;

// A CFA_OWNER cell (or CA_OWNERDRAW): WM_DRAWITEM to the owner with mp1 the
// pane's id and mp2 a CNROWNERITEM*. The owner answers TRUE when it drew the
// cell; otherwise the container leaves it empty.
struct CNRDRAWITEMINFO
{
    PRECORDCORE pRecord;
    PFIELDINFO pFieldInfo;
};
using PCNRDRAWITEMINFO = CNRDRAWITEMINFO*;

struct CNROWNERITEM
{
    OWNERITEM item; // hwnd the container, rclItem the cell, idItem the pane id
    CNRDRAWITEMINFO info;
};
using PCNROWNERITEM = CNROWNERITEM*;

// ---- ids of the parts of a container --------------------------------------------

inline constexpr USHORT CID_LEFTCOLTITLEWND = 0x7FF0;
inline constexpr USHORT CID_RIGHTCOLTITLEWND = 0x7FF1;
inline constexpr USHORT CID_BLANKBOX = 0x7FF2;
inline constexpr USHORT CID_HSCROLL = 0x7FF3; // left pane (or only pane)
inline constexpr USHORT CID_RIGHTHSCROLL = 0x7FF4;
inline constexpr USHORT CID_CNRTITLEWND = 0x7FF5;
inline constexpr USHORT CID_VSCROLL = 0x7FF6;
inline constexpr USHORT CID_LEFTDVWND = 0x7FF7; // the left (or only) details pane
inline constexpr USHORT CID_RIGHTDVWND = 0x7FF8;
inline constexpr USHORT CID_MLE = 0x7FF9; // the in-place entry field

// ---- record attributes (flRecordAttr) -------------------------------------------

inline constexpr ULONG CRA_SELECTED = 0x0001;
inline constexpr ULONG CRA_TARGET = 0x0002;
inline constexpr ULONG CRA_CURSORED = 0x0004;
inline constexpr ULONG CRA_INUSE = 0x0008;
inline constexpr ULONG CRA_FILTERED = 0x0010; // hidden by CM_FILTER
inline constexpr ULONG CRA_DROPONABLE = 0x0020;
inline constexpr ULONG CRA_RECORDREADONLY = 0x0040;
inline constexpr ULONG CRA_EXPANDED = 0x0080;
inline constexpr ULONG CRA_COLLAPSED = 0x0100;
inline constexpr ULONG CRA_DISABLED = 0x1000;
inline constexpr ULONG CRA_SOURCE = 0x4000;
// The attributes CM_SETRECORDEMPHASIS changes.
inline constexpr ULONG CRA_EMPHASISMASK =
    CRA_SELECTED | CRA_TARGET | CRA_CURSORED | CRA_INUSE | CRA_DISABLED | CRA_SOURCE;

// ---- CMA_ values ------------------------------------------------------------------

// Positions and directions: pRecordOrder / pFieldInfoOrder (cast to the
// pointer type, see CnrPosition), CM_QUERYRECORD, CM_QUERYDETAILFIELDINFO,
// CM_QUERYRECORDEMPHASIS, RECORDINSERT.zOrder, CM_SCROLLWINDOW.
inline constexpr ULONG CMA_TOP = 0x0001;
inline constexpr ULONG CMA_BOTTOM = 0x0002;
inline constexpr ULONG CMA_LEFT = 0x0004;
inline constexpr ULONG CMA_RIGHT = 0x0008;
inline constexpr ULONG CMA_FIRST = 0x0010;
inline constexpr ULONG CMA_LAST = 0x0020;
inline constexpr ULONG CMA_END = 0x0040;
inline constexpr ULONG CMA_PREV = 0x0080;
inline constexpr ULONG CMA_NEXT = 0x0100;
inline constexpr ULONG CMA_HORIZONTAL = 0x0200;
inline constexpr ULONG CMA_VERTICAL = 0x0400;
inline constexpr ULONG CMA_ICON = 0x0800;
inline constexpr ULONG CMA_TEXT = 0x1000;
inline constexpr ULONG CMA_PARTIAL = 0x2000;
inline constexpr ULONG CMA_COMPLETE = 0x4000;
inline constexpr ULONG CMA_PARENT = 0x0001;
inline constexpr ULONG CMA_FIRSTCHILD = 0x0002;
inline constexpr ULONG CMA_LASTCHILD = 0x0004;

// Order of CM_QUERYRECORD (high word of mp2) and QUERYRECFROMRECT.fsSearch.
inline constexpr ULONG CMA_ITEMORDER = 0x0001;
inline constexpr ULONG CMA_WINDOW = 0x0002;
inline constexpr ULONG CMA_WORKSPACE = 0x0004;
inline constexpr ULONG CMA_ZORDER = 0x0008;

// CM_REMOVERECORD, CM_INVALIDATERECORD, CM_REMOVEDETAILFIELDINFO,
// CM_CLOSEEDIT.
inline constexpr ULONG CMA_FREE = 0x0001;
inline constexpr ULONG CMA_INVALIDATE = 0x0002;
inline constexpr ULONG CMA_REPOSITION = 0x0004;
inline constexpr ULONG CMA_TEXTCHANGED = 0x0008; // values changed: widths of width-0 columns follow
inline constexpr ULONG CMA_ERASE = 0x0010;
inline constexpr ULONG CMA_NOREPOSITION = 0x0020;

// CM_SETCNRINFO (mp2): the fields of the CNRINFO to take over.
inline constexpr ULONG CMA_PSORTRECORD = 0x0001;
inline constexpr ULONG CMA_PFIELDINFOLAST = 0x0002;
inline constexpr ULONG CMA_PFIELDINFOOBJECT = 0x0004;
inline constexpr ULONG CMA_TREEICON = 0x0008;
inline constexpr ULONG CMA_TREEBITMAP = 0x0010;
inline constexpr ULONG CMA_CXTREEINDENT = 0x0020;
inline constexpr ULONG CMA_CXTREELINE = 0x0040;
inline constexpr ULONG CMA_CNRTITLE = 0x0080;
inline constexpr ULONG CMA_PTLORIGIN = 0x0100;
inline constexpr ULONG CMA_DELTA = 0x0200;
inline constexpr ULONG CMA_FLWINDOWATTR = 0x0400;
inline constexpr ULONG CMA_LINESPACING = 0x0800;
inline constexpr ULONG CMA_SLBITMAPORICON = 0x1000;
inline constexpr ULONG CMA_SLTREEBITMAPORICON = 0x2000;
inline constexpr ULONG CMA_XVERTSPLITBAR = 0x4000;

// A position value where a record or column pointer is expected, e.g.
// insert.pRecordOrder = CnrPosition<RECORDCORE>(CMA_END).
template <typename T>
inline T* CnrPosition(ULONG cma)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(cma));
}

// ---- messages ----------------------------------------------------------------------

// mp1 count; answers the first FIELDINFO of a zeroed chain along pNextFieldInfo.
inline constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0300;
// mp1 extra bytes behind the core (ULONG), mp2 count; answers the first record
// of a zeroed chain along preccNextRecord, cb filled in.
inline constexpr ULONG CM_ALLOCRECORD = 0x0301;
inline constexpr ULONG CM_ARRANGE = 0x0302;
// mp1 FALSE keeps the edited text as Enter does, TRUE discards it.
inline constexpr ULONG CM_CLOSEEDIT = 0x0303;
inline constexpr ULONG CM_COLLAPSETREE = 0x0304; // mp1 record
inline constexpr ULONG CM_ERASERECORD = 0x0305;  // mp1 record
inline constexpr ULONG CM_EXPANDTREE = 0x0306;   // mp1 record
// mp1 PFNCNRFILTER (null: show every record), mp2 pStorage; TRUE or FALSE.
inline constexpr ULONG CM_FILTER = 0x0307;
// mp1 PFIELDINFO* array, mp2 count; only columns not in the container.
inline constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0308;
// mp1 PRECORDCORE* array, mp2 count; only records not in the container.
inline constexpr ULONG CM_FREERECORD = 0x0309;
inline constexpr ULONG CM_HORZSCROLLSPLITWINDOW = 0x030A; // mp1 CMA_LEFT/CMA_RIGHT, mp2 pixels
// mp1 first column, mp2 PFIELDINFOINSERT; answers the number of columns, 0 on failure.
inline constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x030B;
// mp1 first record, mp2 PRECORDINSERT; answers the number of records, 0 on failure.
inline constexpr ULONG CM_INSERTRECORD = 0x030C;
inline constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x030D;
// mp1 PRECORDCORE* array, mp2 MPFROM2SHORT(count, CMA_ flags); count 0: all.
// No flags: CMA_TEXTCHANGED | CMA_ERASE.
inline constexpr ULONG CM_INVALIDATERECORD = 0x030E;
// mp1 PCNREDITDATA (pRecord, pFieldInfo, id; or null record and column for the title).
inline constexpr ULONG CM_OPENEDIT = 0x030F;
// Sent by the container to itself before filling a pane: mp1 POWNERBACKGROUND;
// TRUE when it was painted. The container's own answer is FALSE.
inline constexpr ULONG CM_PAINTBACKGROUND = 0x0310;
// mp1 PCNRINFO, mp2 its size; answers the bytes copied.
inline constexpr ULONG CM_QUERYCNRINFO = 0x0311;
// mp1 the column, mp2 CMA_FIRST/LAST/NEXT/PREV; answers the column or null.
inline constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x0312;
inline constexpr ULONG CM_QUERYDRAGIMAGE = 0x0313; // mp1 record; the record's icon
// mp1 record, mp2 MPFROM2SHORT(CMA_FIRST/LAST/NEXT/PREV, CMA_ITEMORDER);
// answers the record, null when none, -1 for a bad record.
inline constexpr ULONG CM_QUERYRECORD = 0x0314;
// mp1 the record after which (CMA_FIRST: from the start), mp2 MPFROMSHORT(CRA_*):
// the next shown record with all those attributes; null when none, -1 on error.
inline constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0315;
// mp1 CMA_FIRST or the record after which, mp2 PQUERYRECFROMRECT.
inline constexpr ULONG CM_QUERYRECORDFROMRECT = 0x0316;
inline constexpr ULONG CM_QUERYRECORDINFO = 0x0317; // mp1 PRECORDCORE* array, mp2 count
// mp1 PRECTL (out, container window coordinates), mp2 PQUERYRECORDRECT.
inline constexpr ULONG CM_QUERYRECORDRECT = 0x0318;
// mp1 PRECTL (out), mp2 MPFROM2SHORT(CMA_WINDOW or CMA_WORKSPACE, fRightSplitWindow).
inline constexpr ULONG CM_QUERYVIEWPORTRECT = 0x0319;
// mp1 PFIELDINFO* array, mp2 MPFROM2SHORT(count, CMA_FREE | CMA_INVALIDATE);
// count 0: all. Answers the columns left, -1 on failure.
inline constexpr ULONG CM_REMOVEDETAILFIELDINFO = 0x031A;
// mp1 PRECORDCORE* array, mp2 MPFROM2SHORT(count, CMA_FREE | CMA_INVALIDATE);
// count 0: all. Answers the records left, -1 on failure.
inline constexpr ULONG CM_REMOVERECORD = 0x031B;
// mp1 CMA_VERTICAL or CMA_HORIZONTAL, mp2 LONG pixels (positive: towards the end).
inline constexpr ULONG CM_SCROLLWINDOW = 0x031C;
// mp1 PSEARCHSTRING, mp2 CMA_FIRST or the record after which; the record or null.
inline constexpr ULONG CM_SEARCHSTRING = 0x031D;
// mp1 PCNRINFO, mp2 CMA_* fields.
inline constexpr ULONG CM_SETCNRINFO = 0x031E;
// mp1 record, mp2 MPFROM2SHORT(fOn, CRA_* attributes).
inline constexpr ULONG CM_SETRECORDEMPHASIS = 0x031F;
// mp1 PFNCNRSORT, mp2 pStorage; a stable sort.
inline constexpr ULONG CM_SORTRECORD = 0x0320;
inline constexpr ULONG CM_MOVETREE = 0x0321;

// ---- notification codes ---------------------------------------------------------------

inline constexpr USHORT CN_DRAGAFTER = 1;
inline constexpr USHORT CN_DRAGLEAVE = 2;
inline constexpr USHORT CN_DRAGOVER = 3;
inline constexpr USHORT CN_DROP = 4;
inline constexpr USHORT CN_DROPHELP = 5;
inline constexpr USHORT CN_ENTER = 6;    // NOTIFYRECORDENTER*
inline constexpr USHORT CN_INITDRAG = 7; // CNRDRAGINIT*
// CN_EMPHASIS: the user's click or key changed a record's emphasis, one note per
// record with every bit that changed (CM_SETRECORDEMPHASIS tells nothing).
inline constexpr USHORT CN_EMPHASIS = 8;  // NOTIFYRECORDEMPHASIS*
inline constexpr USHORT CN_KILLFOCUS = 9; // mp2 the container
inline constexpr USHORT CN_SCROLL = 10;   // NOTIFYSCROLL*
inline constexpr USHORT CN_QUERYDELTA = 11;
inline constexpr USHORT CN_SETFOCUS = 12;   // mp2 the container
inline constexpr USHORT CN_REALLOCPSZ = 13; // CNREDITDATA*; answer TRUE when reallocated
inline constexpr USHORT CN_BEGINEDIT = 14;  // CNREDITDATA*
inline constexpr USHORT CN_ENDEDIT = 15;    // CNREDITDATA*
inline constexpr USHORT CN_COLLAPSETREE = 16;
inline constexpr USHORT CN_EXPANDTREE = 17;
inline constexpr USHORT CN_HELP = 18;
// CN_CONTEXTMENU: a click of button 2 (or WM_CONTEXTMENU: the cursored record).
inline constexpr USHORT CN_CONTEXTMENU = 19; // mp2 the record under the pointer or null

// ---- errors ------------------------------------------------------------------------------

// A record or column the container does not hold (CCS_VERIFYPOINTERS), or one
// in the wrong state (freeing an inserted record).
inline constexpr ERRORID PMERR_INVALID_RECORD = 0x1300;
inline constexpr ERRORID PMERR_INVALID_FIELDINFO = 0x1301;
inline constexpr ERRORID PMERR_CNR_NOMEMORY = 0x1302;
