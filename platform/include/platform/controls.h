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
