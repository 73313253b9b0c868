// Messages and notifications of the built-in controls.
//
// Control messages lie from 0x0100 to 0x0FFF, each class in a block of its
// own; notifications come to the owner as WM_CONTROL with the control's id in
// the low word of mp1 and the notification code in the high word.
#pragma once

#include "platform/win.h"

// ---- buttons (WC_BUTTON) ---------------------------------------------------

// Clicks the button as the user would, whatever mp1 holds.
inline constexpr ULONG BM_CLICK = 0x0120;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
inline constexpr ULONG BM_QUERYHILITE = 0x0122;
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;

inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;

// BS_USERBUTTON: BN_PAINT comes with mp2 pointing to this; the owner draws.
inline constexpr USHORT BDS_HILITED = 0x0100;
inline constexpr USHORT BDS_DISABLED = 0x0200;
inline constexpr USHORT BDS_DEFAULT = 0x0400;
struct USERBUTTON
{
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsStateOld;
};

// ---- statics (WC_STATIC) ---------------------------------------------------

// mp1: the HPOINTER (SS_ICON, SS_SYSICON) or HBITMAP (SS_BITMAP) to show.
inline constexpr ULONG SM_SETHANDLE = 0x0100;
inline constexpr ULONG SM_QUERYHANDLE = 0x0101;

// ---- entry fields (WC_ENTRYFIELD) ------------------------------------------

// Character positions count UTF-8 bytes of the text, never cutting a
// character: a position inside one moves to its start.
inline constexpr ULONG EM_QUERYCHANGED = 0x0140; // TRUE once changed since the last query
inline constexpr ULONG EM_QUERYSEL = 0x0141;     // MRFROM2SHORT(first, after last)
inline constexpr ULONG EM_SETSEL = 0x0142;       // mp1 MPFROM2SHORT(first, after last)
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143; // mp1 the limit in bytes
inline constexpr ULONG EM_CUT = 0x0144;
inline constexpr ULONG EM_COPY = 0x0145;
inline constexpr ULONG EM_CLEAR = 0x0146;
inline constexpr ULONG EM_PASTE = 0x0147;
inline constexpr ULONG EM_QUERYFIRSTCHAR = 0x0148;
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
inline constexpr ULONG EM_QUERYREADONLY = 0x014A;
inline constexpr ULONG EM_SETREADONLY = 0x014B; // mp1 TRUE or FALSE; answers the state before
inline constexpr ULONG EM_SETINSERTMODE = 0x014C;

inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_MEMERROR = 0x0010;
inline constexpr USHORT EN_OVERFLOW = 0x0020; // typed or pasted past the limit
inline constexpr USHORT EN_INSERTMODETOGGLE = 0x0040;

// ---- scroll bars (WC_SCROLLBAR) --------------------------------------------

// Styles: SBS_HORZ or SBS_VERT (styles.h).

// mp1 position, mp2 MPFROM2SHORT(first, last).
inline constexpr ULONG SBM_SETSCROLLBAR = 0x0180;
inline constexpr ULONG SBM_SETPOS = 0x0181;
inline constexpr ULONG SBM_QUERYPOS = 0x0182;
inline constexpr ULONG SBM_QUERYRANGE = 0x0183; // MRFROM2SHORT(first, last)
// mp1 MPFROM2SHORT(visible, total): the thumb's share of the shaft.
inline constexpr ULONG SBM_SETTHUMBSIZE = 0x0184;

// WM_VSCROLL / WM_HSCROLL to the owner: mp1 the scroll bar's id, mp2
// MPFROM2SHORT(position, command).
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// ---- list boxes (WC_LISTBOX) -----------------------------------------------

inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
// mp1 the index or LIT_END / LIT_SORTASCENDING / LIT_SORTDESCENDING, mp2 the
// text; answers the new item's index, LIT_ERROR or LIT_MEMERROR.
inline constexpr ULONG LM_INSERTITEM = 0x0161;
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163; // answers the items left
inline constexpr ULONG LM_SELECTITEM = 0x0164; // mp1 index or LIT_NONE (all off), mp2 TRUE/FALSE
inline constexpr ULONG LM_QUERYSELECTION = 0x0165; // mp1 LIT_FIRST or the index after which
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
// mp1 MPFROM2SHORT(index, buffer size), mp2 the buffer; answers the length.
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
// mp1 MPFROM2SHORT(LSS_ flags, index after which or LIT_FIRST), mp2 the text.
inline constexpr ULONG LM_SEARCHSTRING = 0x016B;
inline constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
inline constexpr ULONG LM_DELETEALL = 0x016E;

inline constexpr SHORT LIT_CURSOR = -4;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;

inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;

inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5; // Enter or a double click on an item

// ---- combination boxes (WC_COMBOBOX) ---------------------------------------
//
// A combination box also takes the LM_ messages (for its list) and the EM_
// messages (for its entry field); its window text is the entry field's.

inline constexpr ULONG CBM_SHOWLIST = 0x0170; // mp1 TRUE opens, FALSE closes
inline constexpr ULONG CBM_HILITE = 0x0171;
inline constexpr ULONG CBM_ISLISTSHOWING = 0x0172;

// The child windows of a combination box.
inline constexpr USHORT CBID_LIST = 0x029A;
inline constexpr USHORT CBID_EDIT = 0x029B;

inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_EFSCROLL = 2;
inline constexpr USHORT CBN_MEMERROR = 3; // the entry field ran out of memory
inline constexpr USHORT CBN_LBSELECT = 4; // the selection of the list moved
inline constexpr USHORT CBN_LBSCROLL = 5;
inline constexpr USHORT CBN_SHOWLIST = 6; // the list is about to open
// An item was chosen: a click in the open list, Enter on it, or a double
// click in the list of CBS_SIMPLE. The entry field already shows it.
inline constexpr USHORT CBN_ENTER = 7;

// ---- spin buttons (WC_SPINBUTTON) ------------------------------------------

// mp1 upper, mp2 lower limit (signed 32-bit).
inline constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x0200;
// mp1, mp2: LONG* receiving the upper and lower limit.
inline constexpr ULONG SPBM_QUERYLIMITS = 0x0201;
inline constexpr ULONG SPBM_SETTEXTLIMIT = 0x0202;
inline constexpr ULONG SPBM_SPINUP = 0x0203;   // mp1 the steps
inline constexpr ULONG SPBM_SPINDOWN = 0x0204; // mp1 the steps
// mp1 the buffer (a LONG* when the size is 0), mp2 MPFROM2SHORT(size,
// SPBQ_ flag); TRUE when the field holds a valid value.
inline constexpr ULONG SPBM_QUERYVALUE = 0x0205;
// mp1 an array of texts (PCSZ*), mp2 their count.
inline constexpr ULONG SPBM_SETARRAY = 0x0206;
inline constexpr ULONG SPBM_SETLIMITS = 0x0207; // mp1 upper, mp2 lower
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;
// mp1 the master's window (0: this one stands alone).
inline constexpr ULONG SPBM_SETMASTER = 0x0209;

inline constexpr USHORT SPBQ_UPDATEIFVALID = 0;
inline constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
inline constexpr USHORT SPBQ_DONOTUPDATE = 3;

inline constexpr USHORT SPBN_UPARROW = 1;
inline constexpr USHORT SPBN_DOWNARROW = 2;
inline constexpr USHORT SPBN_ENDSPIN = 3;
inline constexpr USHORT SPBN_CHANGE = 4;
inline constexpr USHORT SPBN_SETFOCUS = 5;
inline constexpr USHORT SPBN_KILLFOCUS = 6;

// ---- notebooks (WC_NOTEBOOK) -----------------------------------------------

// Page ids are never 0. A message naming a page the notebook does not hold
// answers BOOKERR_INVALID_PARAMETERS where it answers a value, FALSE where it
// answers TRUE or FALSE.
inline constexpr LONG BOOKERR_INVALID_PARAMETERS = -1;

// mp1 reference page id, mp2 MPFROM2SHORT(page style BKA_MAJOR | ...,
// order BKA_FIRST/LAST/NEXT/PREV); answers the new page id or 0.
inline constexpr ULONG BKM_INSERTPAGE = 0x0240;
// mp1 page id, mp2 MPFROMSHORT(BKA_SINGLE/BKA_TAB/BKA_ALL); TRUE or FALSE.
// The page windows are not destroyed.
inline constexpr ULONG BKM_DELETEPAGE = 0x0241;
// mp1 reference page id, mp2 MPFROM2SHORT(BKA_FIRST/LAST/NEXT/PREV/TOP, 0);
// answers the page id, 0 when there is none.
inline constexpr ULONG BKM_QUERYPAGEID = 0x0242;
// mp1 the first page counted (0: the first page), mp2 MPFROMSHORT(BKA_END:
// every page up to the last, BKA_MAJOR: the major pages, BKA_MINOR: the minor
// pages after it up to the next major page).
inline constexpr ULONG BKM_QUERYPAGECOUNT = 0x0243;
inline constexpr ULONG BKM_TURNTOPAGE = 0x0244;          // mp1 page id
inline constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0245;   // mp1 page id, mp2 the window
inline constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x0246; // mp1 page id
// mp1 page id, mp2 the application's pointer-sized value.
inline constexpr ULONG BKM_SETPAGEDATA = 0x0247;
inline constexpr ULONG BKM_QUERYPAGEDATA = 0x0248; // mp1 page id
// mp1 page id, mp2 the UTF-8 text (copied; null clears).
inline constexpr ULONG BKM_SETTABTEXT = 0x0249;
inline constexpr ULONG BKM_SETSTATUSLINETEXT = 0x024A;
// mp1 page id, mp2 BOOKTEXT*; answers the length of the text (without the
// terminator), copied as far as the buffer holds.
inline constexpr ULONG BKM_QUERYTABTEXT = 0x024B;
inline constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x024C;
// mp1 MPFROM2SHORT(width, height), mp2 MPFROMSHORT(BKA_MAJORTAB/MINORTAB/
// PAGEBUTTON).
inline constexpr ULONG BKM_SETDIMENSIONS = 0x024D;
// mp1 page id; answers the tab's HBITMAP (0: none).
inline constexpr ULONG BKM_QUERYTABBITMAP = 0x024E;
// mp1 page id, mp2 the HBITMAP (the caller's; 0: none).
inline constexpr ULONG BKM_SETTABBITMAP = 0x024F;
// mp1 RECTL* in the notebook's coordinates, mp2 TRUE: the notebook's window
// rectangle becomes the page area it gives, FALSE: a page area becomes the
// window rectangle that gives it. Answers TRUE.
inline constexpr ULONG BKM_CALCPAGERECT = 0x0250;

// page styles (low word of BKM_INSERTPAGE's mp2)
inline constexpr USHORT BKA_STATUSTEXTON = 0x0001;
inline constexpr USHORT BKA_MAJOR = 0x0040;
inline constexpr USHORT BKA_MINOR = 0x0080;
inline constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
// orders and queries
inline constexpr USHORT BKA_TOP = 0x0002;
inline constexpr USHORT BKA_FIRST = 0x0004;
inline constexpr USHORT BKA_LAST = 0x0008;
inline constexpr USHORT BKA_NEXT = 0x0010;
inline constexpr USHORT BKA_PREV = 0x0020;
inline constexpr USHORT BKA_END = 0x0200;
// deletion
inline constexpr USHORT BKA_ALL = 0x0001;
inline constexpr USHORT BKA_SINGLE = 0x0002;
inline constexpr USHORT BKA_TAB = 0x0004; // the page and its minor pages
// dimensions
inline constexpr USHORT BKA_MAJORTAB = 0x0001;
inline constexpr USHORT BKA_MINORTAB = 0x0002;
inline constexpr USHORT BKA_PAGEBUTTON = 0x0100;

// WM_CONTROL codes; mp2 points to the structure, valid during the call.
inline constexpr USHORT BKN_PAGESELECTED = 130; // PAGESELECTNOTIFY
inline constexpr USHORT BKN_PAGEDELETED = 131;  // DELETENOTIFY

struct PAGESELECTNOTIFY
{
    HWND hwndBook;
    ULONG ulPageIdCur; // 0 when there was no top page
    ULONG ulPageIdNew;
};
using PPAGESELECTNOTIFY = PAGESELECTNOTIFY*;

struct DELETENOTIFY
{
    HWND hwndBook;
    HWND hwndPage;
    PVOID pAppPageData;
    HBITMAP hbmTab;
};
using PDELETENOTIFY = DELETENOTIFY*;

struct BOOKTEXT
{
    PSZ pString;
    ULONG textLen; // the buffer's size in bytes
};
using PBOOKTEXT = BOOKTEXT*;

#include "platform/container.h"
