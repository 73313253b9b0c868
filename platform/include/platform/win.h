// The window manager: anchor blocks, message queues, windows and their
// classes, messages, timers and hooks.
//
// A thread becomes a window thread with WinInitialize and WinCreateMsgQueue.
// A window belongs to the thread that created it; its procedure runs only on
// that thread. WinSendMsg to a window of another thread waits for the owner to
// run the procedure, and serves the messages sent to the waiting thread's own
// windows meanwhile. Every call checks its handles: a stale or foreign handle
// fails the call with its error result.
#pragma once

#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/styles.h"
#include "platform/types.h"

#include <cstdint>

using HENUM = LHANDLE;
using ERRORID = ULONG;

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- message parameters and results ----------------------------------------
//
// Parameters and results are pointer-sized. A 32-bit value travels sign-
// extended and comes back truncated; the 16-bit halves are unsigned, so a
// caller that wants a signed half casts it to SHORT.

inline MPARAM MPFROMP(const void* p)
{
    return const_cast<void*>(p);
}
inline MPARAM MPFROMLONG(LONG l)
{
    return reinterpret_cast<MPARAM>(static_cast<std::intptr_t>(l));
}
inline MPARAM MPFROMHWND(HWND hwnd)
{
    return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(hwnd));
}
inline MPARAM MPFROMSHORT(USHORT s)
{
    return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(s));
}
inline MPARAM MPFROM2SHORT(USHORT s1, USHORT s2)
{
    return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(MAKEULONG(s1, s2)));
}
inline MPARAM MPFROMCHAR(UCHAR ch)
{
    return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(ch));
}
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR uch1, UCHAR uch2)
{
    return MPFROM2SHORT(s, static_cast<USHORT>(uch1 | (uch2 << 8)));
}
inline constexpr MPARAM MPVOID = nullptr;

inline PVOID PVOIDFROMMP(MPARAM mp)
{
    return mp;
}
inline ULONG LONGFROMMP(MPARAM mp)
{
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp));
}
inline HWND HWNDFROMMP(MPARAM mp)
{
    return LONGFROMMP(mp);
}
inline USHORT SHORT1FROMMP(MPARAM mp)
{
    return LOUSHORT(LONGFROMMP(mp));
}
inline USHORT SHORT2FROMMP(MPARAM mp)
{
    return HIUSHORT(LONGFROMMP(mp));
}
inline UCHAR CHAR1FROMMP(MPARAM mp)
{
    return static_cast<UCHAR>(LONGFROMMP(mp));
}
inline UCHAR CHAR2FROMMP(MPARAM mp)
{
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 8);
}
inline UCHAR CHAR3FROMMP(MPARAM mp)
{
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 16);
}
inline UCHAR CHAR4FROMMP(MPARAM mp)
{
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 24);
}

inline MRESULT MRFROMP(const void* p)
{
    return const_cast<void*>(p);
}
inline MRESULT MRFROMLONG(LONG l)
{
    return reinterpret_cast<MRESULT>(static_cast<std::intptr_t>(l));
}
inline MRESULT MRFROMSHORT(USHORT s)
{
    return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(s));
}
inline MRESULT MRFROM2SHORT(USHORT s1, USHORT s2)
{
    return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(MAKEULONG(s1, s2)));
}
inline PVOID PVOIDFROMMR(MRESULT mr)
{
    return mr;
}
inline ULONG LONGFROMMR(MRESULT mr)
{
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr));
}
inline USHORT SHORT1FROMMR(MRESULT mr)
{
    return LOUSHORT(LONGFROMMR(mr));
}
inline USHORT SHORT2FROMMR(MRESULT mr)
{
    return HIUSHORT(LONGFROMMR(mr));
}

// ---- records ---------------------------------------------------------------

struct QMSG
{
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time; // milliseconds of a monotonic clock
    POINTL ptl;
    ULONG reserved;
};
using PQMSG = QMSG*;

// The second parameter of WM_CREATE.
struct CREATESTRUCT
{
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;

struct CLASSINFO
{
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
};
using PCLASSINFO = CLASSINFO*;

// The parameter of WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS: fsStatus says
// which of the fields are meant (WPM_*).
struct WNDPARAMS
{
    ULONG fsStatus;
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
};
using PWNDPARAMS = WNDPARAMS*;

inline constexpr ULONG WPM_TEXT = 0x0001;
inline constexpr ULONG WPM_CTLDATA = 0x0002;
inline constexpr ULONG WPM_PRESPARAMS = 0x0004;
inline constexpr ULONG WPM_CCHTEXT = 0x0008;
inline constexpr ULONG WPM_CBCTLDATA = 0x0010;
inline constexpr ULONG WPM_CBPRESPARAMS = 0x0020;

// What an HK_SENDMSG hook sees.
struct SMHSTRUCT
{
    MPARAM mp2;
    MPARAM mp1;
    ULONG msg;
    HWND hwnd;
    ULONG model;
};
using PSMHSTRUCT = SMHSTRUCT*;

// ---- special handles -------------------------------------------------------
//
// Real window handles never take these small values.

inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;
inline constexpr HMQ HMQ_CURRENT = 1;
inline constexpr LHANDLE NULLHANDLE = 0;

// ---- messages --------------------------------------------------------------
//
// Every system message lies below WM_USER; WM_USER and above belong to the
// program.

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0003;
inline constexpr ULONG WM_SHOW = 0x0004;
inline constexpr ULONG WM_MOVE = 0x0005;
inline constexpr ULONG WM_SIZE = 0x0006;
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0007;
inline constexpr ULONG WM_WINDOWPOSCHANGED = 0x0008;
inline constexpr ULONG WM_CALCVALIDRECTS = 0x0009;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
inline constexpr ULONG WM_HITTEST = 0x000C;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000E;
inline constexpr ULONG WM_FOCUSCHANGE = 0x000F;
inline constexpr ULONG WM_SETSELECTION = 0x0010;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x0011;
inline constexpr ULONG WM_SYSCOLORCHANGE = 0x0012;

inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_CONTROL = 0x0023;
inline constexpr ULONG WM_CONTROLPOINTER = 0x0024;
inline constexpr ULONG WM_QUERYDLGCODE = 0x0025;
inline constexpr ULONG WM_INITDLG = 0x0026;
inline constexpr ULONG WM_MATCHMNEMONIC = 0x0027;
inline constexpr ULONG WM_SUBSTITUTESTRING = 0x0028;
inline constexpr ULONG WM_QUERYHELPINFO = 0x0029;
inline constexpr ULONG WM_SETHELPINFO = 0x002A;

inline constexpr ULONG WM_PAINT = 0x0030;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x0031;
inline constexpr ULONG WM_TIMER = 0x0032;
inline constexpr ULONG WM_CLOSE = 0x0033;
inline constexpr ULONG WM_QUIT = 0x0034;
inline constexpr ULONG WM_SAVEAPPLICATION = 0x0035;
inline constexpr ULONG WM_SEM1 = 0x0036;
inline constexpr ULONG WM_SEM2 = 0x0037;
inline constexpr ULONG WM_SEM3 = 0x0038;
inline constexpr ULONG WM_SEM4 = 0x0039;

inline constexpr ULONG WM_MOUSEFIRST = 0x0040;
inline constexpr ULONG WM_MOUSEMOVE = 0x0040;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0041;
inline constexpr ULONG WM_BUTTON1UP = 0x0042;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0043;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0044;
inline constexpr ULONG WM_BUTTON2UP = 0x0045;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0046;
inline constexpr ULONG WM_BUTTON3DOWN = 0x0047;
inline constexpr ULONG WM_BUTTON3UP = 0x0048;
inline constexpr ULONG WM_BUTTON3DBLCLK = 0x0049;
inline constexpr ULONG WM_MOUSELAST = 0x0049;
inline constexpr ULONG WM_CHAR = 0x004A;
inline constexpr ULONG WM_VIOCHAR = 0x004B;
inline constexpr ULONG WM_BEGINDRAG = 0x004C;
inline constexpr ULONG WM_ENDDRAG = 0x004D;
inline constexpr ULONG WM_CONTEXTMENU = 0x004E;

inline constexpr ULONG WM_VSCROLL = 0x0050;
inline constexpr ULONG WM_HSCROLL = 0x0051;
inline constexpr ULONG WM_INITMENU = 0x0052;
inline constexpr ULONG WM_MENUSELECT = 0x0053;
inline constexpr ULONG WM_MENUEND = 0x0054;
inline constexpr ULONG WM_NEXTMENU = 0x0055;
inline constexpr ULONG WM_DRAWITEM = 0x0056;
inline constexpr ULONG WM_MEASUREITEM = 0x0057;

// What WM_DRAWITEM (mp2) asks the owner to draw; TRUE when it drew it.
struct OWNERITEM
{
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsAttribute;
    ULONG fsStateOld;
    ULONG fsAttributeOld;
    RECTL rclItem;
    LONG idItem;
    ULONG hItem;
};

inline constexpr ULONG WM_FLASHWINDOW = 0x0060;
inline constexpr ULONG WM_FORMATFRAME = 0x0061;
inline constexpr ULONG WM_UPDATEFRAME = 0x0062;
inline constexpr ULONG WM_FOCUSCHANGED = 0x0063;
inline constexpr ULONG WM_SETBORDERSIZE = 0x0064;
inline constexpr ULONG WM_TRACKFRAME = 0x0065;
inline constexpr ULONG WM_MINMAXFRAME = 0x0066;
inline constexpr ULONG WM_SETICON = 0x0067;
inline constexpr ULONG WM_QUERYICON = 0x0068;
inline constexpr ULONG WM_SETACCELTABLE = 0x0069;
inline constexpr ULONG WM_QUERYACCELTABLE = 0x006A;
inline constexpr ULONG WM_TRANSLATEACCEL = 0x006B;
inline constexpr ULONG WM_QUERYTRACKINFO = 0x006C;
inline constexpr ULONG WM_QUERYBORDERSIZE = 0x006D;
inline constexpr ULONG WM_QUERYFRAMECTLCOUNT = 0x006E;
inline constexpr ULONG WM_QUERYFRAMEINFO = 0x006F;
inline constexpr ULONG WM_ACTIVATEFRAME = 0x0070;
inline constexpr ULONG WM_QUERYFOCUSCHAIN = 0x0071;

inline constexpr ULONG WM_USER = 0x1000;

// ---- WinPeekMsg, WinBroadcastMsg -------------------------------------------

inline constexpr ULONG PM_NOREMOVE = 0x0000;
inline constexpr ULONG PM_REMOVE = 0x0001;

inline constexpr ULONG BMSG_POST = 0x0000;
inline constexpr ULONG BMSG_SEND = 0x0001;
inline constexpr ULONG BMSG_POSTQUEUE = 0x0002;
inline constexpr ULONG BMSG_DESCENDANTS = 0x0004;
inline constexpr ULONG BMSG_FRAMEONLY = 0x0008;

// ---- window relations ------------------------------------------------------

inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;

// ---- window words ----------------------------------------------------------
//
// A class's own window words start at offset 0 and run for its cbWindowData
// bytes. The words every window has are at negative indexes, each read and
// written by the call of its size (QWL_USER also as a pointer).

inline constexpr LONG QWL_USER = -1;
inline constexpr LONG QWS_ID = -2;
inline constexpr LONG QWL_STYLE = -3;
inline constexpr LONG QWS_FLAGS = -4;
inline constexpr LONG QWL_HWNDFOCUSSAVE = -5;
inline constexpr LONG QWP_PFNWP = -6;
inline constexpr LONG QWS_RESULT = -7;

// Flags of QWS_FLAGS.
inline constexpr USHORT FF_ACTIVE = 0x0001;
inline constexpr USHORT FF_FLASHWINDOW = 0x0002;
inline constexpr USHORT FF_FLASHHILITE = 0x0004;
inline constexpr USHORT FF_OWNERHIDDEN = 0x0008;
inline constexpr USHORT FF_DLGDISMISSED = 0x0010;
inline constexpr USHORT FF_OWNERDISABLED = 0x0020;
inline constexpr USHORT FF_SELECTED = 0x0040;
inline constexpr USHORT FF_NOACTIVATESWP = 0x0080;

// ---- class styles ----------------------------------------------------------

inline constexpr ULONG CS_MOVENOTIFY = 0x00000001;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004;
inline constexpr ULONG CS_HITTEST = 0x00000008;
inline constexpr ULONG CS_PUBLIC = 0x00000010;
inline constexpr ULONG CS_FRAME = 0x00000020;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000;
inline constexpr ULONG CS_SAVEBITS = 0x04000000;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000;

// ---- timers ----------------------------------------------------------------

inline constexpr ULONG TID_USERMAX = 0x7FFF;
inline constexpr ULONG TID_FLASHWINDOW = 0xFFFD;
inline constexpr ULONG TID_SCROLL = 0xFFFE;
inline constexpr ULONG TID_CURSOR = 0xFFFF;

// ---- hooks -----------------------------------------------------------------

inline constexpr LONG HK_SENDMSG = 0;
inline constexpr LONG HK_INPUT = 1;
inline constexpr LONG HK_MSGFILTER = 2;

// Where a message filter hook is called from.
inline constexpr ULONG MSGF_DIALOGBOX = 1;
inline constexpr ULONG MSGF_MESSAGEBOX = 2;
inline constexpr ULONG MSGF_TRACK = 3;
inline constexpr ULONG MSGF_DRAG = 4;
inline constexpr ULONG MSGF_FILEDIALOG = 5;
inline constexpr ULONG MSGF_MODALLOOP = 6;

// HK_MSGFILTER and HK_INPUT: TRUE swallows the message.
using PFNMSGHOOK = BOOL (*)(HAB hab, PQMSG pqmsg, ULONG flags);
// HK_SENDMSG: sees every sent message before the procedure does; fInterTask
// says whether it crosses threads.
using PFNSENDHOOK = void (*)(HAB hab, PSMHSTRUCT psmh, BOOL fInterTask);

// ---- errors (WinGetLastError) ----------------------------------------------

inline constexpr ERRORID PMERR_OK = 0;
inline constexpr ERRORID PMERR_INVALID_HWND = 0x1001;
inline constexpr ERRORID PMERR_INVALID_HAB = 0x1002;
inline constexpr ERRORID PMERR_INVALID_HMQ = 0x1003;
inline constexpr ERRORID PMERR_INVALID_PARAMETER = 0x1004;
inline constexpr ERRORID PMERR_PARAMETER_OUT_OF_RANGE = 0x1005;
inline constexpr ERRORID PMERR_INVALID_HENUM = 0x1006;
inline constexpr ERRORID PMERR_INVALID_FLAG = 0x1007;
inline constexpr ERRORID PMERR_NO_MSG_QUEUE = 0x1008;
inline constexpr ERRORID PMERR_MSG_QUEUE_ALREADY_EXISTS = 0x1009;
inline constexpr ERRORID PMERR_NOT_OWNER_THREAD = 0x100A;
inline constexpr ERRORID PMERR_CLASS_NOT_FOUND = 0x100B;
inline constexpr ERRORID PMERR_WINDOW_CREATE_FAILED = 0x100C;
inline constexpr ERRORID PMERR_INVALID_HOOK = 0x100D;
inline constexpr ERRORID PMERR_TIMER_NOT_FOUND = 0x100E;
inline constexpr ERRORID PMERR_RECEIVER_GONE = 0x100F;
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x1010;

// ---- anchor blocks and queues ----------------------------------------------

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
ERRORID WinGetLastError(HAB hab);

// cmsg is a hint: the queue grows as it needs.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
// The anchor block of the window's thread; for the desktop and object windows
// the calling thread's.
HAB WinQueryAnchorBlock(HWND hwnd);

// hwndFilter 0 takes every window, otherwise the window and its descendants;
// msgFirst and msgLast 0 take every message, first <= last a range, and
// first > last every message outside last..first. Messages sent to the
// thread's windows are served first, whatever the filter.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);
// hwnd 0 posts to the calling thread's queue.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// 0 when the window is not valid or its thread has gone.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// To the children (BMSG_DESCENDANTS: every descendant, parents first) that are
// frames (BMSG_FRAMEONLY: their class has CS_FRAME); BMSG_POSTQUEUE posts it
// to every thread's queue instead, for no window.
BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);
// Keeps the WM_QUIT of a system shutdown from the queue: the one pending now,
// or with fCancelAlways every one.
BOOL WinCancelShutdown(HMQ hmq, BOOL fCancelAlways);
// Whether the calling thread's queue holds a message (sent or posted) or a
// timer is due.
BOOL WinQueryQueueStatus(HWND hwndDesktop);

// ---- window classes --------------------------------------------------------

// Names starting with '#' are the window system's own classes.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);

// ---- windows ---------------------------------------------------------------

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
BOOL WinDestroyWindow(HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

HWND WinQueryDesktopWindow(HAB hab, LHANDLE hdc);
HWND WinQueryObjectWindow(HWND hwndDesktop);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
// TRUE when hwnd is hwndParent or one of its descendants.
BOOL WinIsChild(HWND hwnd, HWND hwndParent);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
BOOL WinQueryWindowProcess(HWND hwnd, PID* ppid, TID* ptid);

// The children of a window as they are now, topmost first; windows destroyed
// meanwhile are skipped.
HENUM WinBeginEnumWindows(HWND hwnd);
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// The text, cut to cchBufferMax - 1 bytes (never inside a UTF-8 character)
// and terminated; the result is its length.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// ---- timers ----------------------------------------------------------------

// hwnd 0 makes a timer of the calling thread's queue with an id of its own,
// which is the result.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---- hooks -----------------------------------------------------------------

// hmq HMQ_CURRENT is the calling thread's queue, 0 every queue.
BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFNMSGHOOK pfnHook, HMODULE hmod);
BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFNSENDHOOK pfnHook, HMODULE hmod);
BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFNMSGHOOK pfnHook, HMODULE hmod);
BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFNSENDHOOK pfnHook, HMODULE hmod);
// Offers the message to the HK_MSGFILTER hooks; TRUE when one swallowed it.
BOOL WinCallMsgFilter(HAB hab, PQMSG pqmsg, ULONG msgf);

// ---- positions -------------------------------------------------------------
//
// Positions are in the parent's coordinates, with the origin at its lower
// left; the desktop's are the screen's.

struct SWP
{
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
using PSWP = SWP*;

inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// The second parameter of WM_WINDOWPOSCHANGED: the window's state after the
// change.
inline constexpr ULONG AWP_MINIMIZED = 0x00010000;
inline constexpr ULONG AWP_MAXIMIZED = 0x00020000;
inline constexpr ULONG AWP_RESTORED = 0x00040000;
inline constexpr ULONG AWP_ACTIVATE = 0x00080000;
inline constexpr ULONG AWP_DEACTIVATE = 0x00100000;

// Sends, in this order and each only when it applies:
//   WM_ADJUSTWINDOWPOS (mp1 the SWP the window may change; not with
//                       SWP_NOADJUST, nor when only the z-order or state changes),
//   WM_SHOW            (mp1 TRUE or FALSE, when the visibility changed),
//   WM_SIZE            (mp1 the old cx, cy; mp2 the new; when the size changed),
//   WM_MOVE            (when moved and the class has CS_MOVENOTIFY),
//   WM_WINDOWPOSCHANGED (mp1 two SWPs, the new then the old; mp2 AWP_* flags),
// all of them after the window has changed. SWP_MINIMIZE, SWP_MAXIMIZE and
// SWP_RESTORE change only the WS_MINIMIZED/WS_MAXIMIZED state here: what they
// look like belongs to the desktop. SWP_ACTIVATE and SWP_DEACTIVATE act as
// WinSetActiveWindow after the change.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
// fl says the state: SWP_SHOW or SWP_HIDE, SWP_MINIMIZE, SWP_MAXIMIZE, the
// active flag SWP_ACTIVATE.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
// (0, 0) to the window's width and height.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
// Visible when the window and every parent up to the desktop have WS_VISIBLE;
// windows under the object window never are.
BOOL WinIsWindowVisible(HWND hwnd);
// Sends WM_ENABLE (mp1 TRUE or FALSE) when the state changes.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
// Drawing of the window switched off and on; on again, it is drawn anew.
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
// Visible and drawing enabled for the window and every parent.
BOOL WinIsWindowShowing(HWND hwnd);
// Between the coordinates of any two windows; 0 or HWND_DESKTOP is the screen.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
// Dialog units to pixels (fCalcWindowCoords TRUE) or back: x in quarters of
// the average character width, y in eighths of the character height of the
// dialog font "10.System Proportional" at scale 1.
BOOL WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwwpt, BOOL fCalcWindowCoords);
// A frame's decorations belong to the desktop (top-level frames) or do not
// exist (frames inside windows), so frame and client rectangles coincide:
// the rectangle stays as it is.
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);

inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXICON = 38;
inline constexpr LONG SV_CYICON = 39;
inline constexpr LONG SV_CXPOINTER = 40;
inline constexpr LONG SV_CYPOINTER = 41;
inline constexpr LONG SV_CYTITLEBAR = 30;
inline constexpr LONG SV_CXBORDER = 4;
inline constexpr LONG SV_CYBORDER = 5;
// 0 for an unknown value.
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

// ---- focus and activation --------------------------------------------------
//
// One focus window and one active top-level window for the process. The
// messages go to the windows' own threads. WinSetFocus sends, in this order
// and each only when it applies:
//   WM_ACTIVATE (mp1 FALSE, mp2 the new top-level window) to the old active
//               window, which still has the focus and remembers it in its
//               QWL_HWNDFOCUSSAVE,
//   WM_SETFOCUS (mp1 the new focus, mp2 FALSE) to the old focus,
//   WM_ACTIVATE (mp1 TRUE, mp2 the old active window) to the new active one,
//   WM_SETFOCUS (mp1 the old focus, mp2 TRUE) to the new focus,
// the focus itself changing after the old focus has heard of it. A window that
// sets the focus elsewhere meanwhile has the last word: what remains of the
// first change is not sent.

// hwndSetFocus 0 or HWND_DESKTOP takes the focus away from every window.
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
// 0 when no (living) window has it.
HWND WinQueryFocus(HWND hwndDesktop);
// Activates the top-level window of hwnd and gives the focus to the window
// its QWL_HWNDFOCUSSAVE names when that lies in it, else to the window itself.
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);

// ---- painting --------------------------------------------------------------
//
// Each window keeps the area that needs painting; a WM_PAINT comes for it when
// its thread's queue holds nothing else, at most once a display frame. Every
// top-level window draws on a backing surface of its own; a presentation
// space of a window draws on it clipped to the window within its parents,
// less its children and, with WS_CLIPSIBLINGS, the siblings above it. Its
// origin is the top-level window's lower left.

// prcl null: the whole window. Windows that are not showing have nothing to
// paint.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
// The bounds of the update area; TRUE when it is not empty.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
// Takes the update area (its bounds in prclPaint): the window is valid again,
// and the presentation space draws only there. hps is not used.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
// WM_PAINT now to the window and its descendants that need painting.
BOOL WinUpdateWindow(HWND hwnd);

// ---- system colours --------------------------------------------------------
//
// System colour indexes lie from -50 to -10; each stands for an RGB value
// (0xRRGGBB) of the system's look.

inline constexpr LONG SYSCLR_FIRST = -50; // the range of system colour indexes
inline constexpr LONG SYSCLR_LAST = -10;
inline constexpr LONG SYSCLR_WINDOW = -10;
inline constexpr LONG SYSCLR_WINDOWTEXT = -11;
inline constexpr LONG SYSCLR_WINDOWFRAME = -12;
inline constexpr LONG SYSCLR_BACKGROUND = -13;
inline constexpr LONG SYSCLR_DIALOGBACKGROUND = -14;
inline constexpr LONG SYSCLR_BUTTONLIGHT = -15;
inline constexpr LONG SYSCLR_BUTTONMIDDLE = -16;
inline constexpr LONG SYSCLR_BUTTONDARK = -17;
inline constexpr LONG SYSCLR_BUTTONDEFAULT = -18;
inline constexpr LONG SYSCLR_HILITEBACKGROUND = -19;
inline constexpr LONG SYSCLR_HILITEFOREGROUND = -20;
inline constexpr LONG SYSCLR_MENU = -21;
inline constexpr LONG SYSCLR_MENUTEXT = -22;
inline constexpr LONG SYSCLR_MENUHILITEBGND = -23;
inline constexpr LONG SYSCLR_MENUHILITE = -24;
inline constexpr LONG SYSCLR_MENUDISABLEDTEXT = -25;
inline constexpr LONG SYSCLR_ACTIVETITLE = -26;
inline constexpr LONG SYSCLR_INACTIVETITLE = -27;
inline constexpr LONG SYSCLR_ACTIVETITLETEXT = -28;
inline constexpr LONG SYSCLR_INACTIVETITLETEXT = -29;
inline constexpr LONG SYSCLR_SCROLLBAR = -30;
inline constexpr LONG SYSCLR_ENTRYFIELD = -31;
inline constexpr LONG SYSCLR_FIELDBACKGROUND = -32;
inline constexpr LONG SYSCLR_DISABLEDTEXT = -33;
inline constexpr LONG SYSCLR_BORDER = -34;
inline constexpr LONG SYSCLR_SHADOW = -35;
inline constexpr LONG SYSCLR_HELPBACKGROUND = -36;
inline constexpr LONG SYSCLR_HELPTEXT = -37;

// The RGB value of a system colour; -1 for an index that is none.
LONG WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved);

// ---- presentation parameters -----------------------------------------------
//
// A window without a value of its own inherits its owner's, and so on up the
// owner chain. Setting or removing one sends WM_PRESPARAMCHANGED (mp1 the id)
// to the window and to every window that inherits it.

inline constexpr ULONG QPF_NOINHERIT = 0x0001;     // the window's own value only
inline constexpr ULONG QPF_ID1COLORINDEX = 0x0002; // id1 holds a colour index: answer its RGB
inline constexpr ULONG QPF_ID2COLORINDEX = 0x0004; // the same for id2
inline constexpr ULONG QPF_PURERGBCOLOR = 0x0008;
inline constexpr ULONG QPF_VALIDFLAGS = 0x000F;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* pbParam);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
// Looks for id1, then id2 (0: none), in each window of the chain in turn; the
// id found goes to pulId (may be null). The result is the number of bytes
// copied (at most cbBuf); 0 when neither is found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs);

// ---- keyboard and mouse input ----------------------------------------------
//
// Input reaches the windows through one system queue, in the order it
// happened: mouse messages go to the window that has the pointer captured,
// else to the deepest visible window under the pointer (asking windows whose
// class has CS_HITTEST with WM_HITTEST, and passing on to a disabled window's
// nearest enabled ancestor); keys go to the focus window, or to the active
// window when nothing has the focus. Each message is taken from the system
// queue by the thread of its window, when that thread asks for its next
// message, so input that follows a focus change goes to the new focus.
//
// WM_CHAR: mp1 = flags (low word, KC_*), repeat count (third byte), scan code
// (fourth byte); mp2 = character (low word: a UTF-16 unit; a character beyond
// it comes as two WM_CHARs, high surrogate first), virtual key (high word,
// VK_*, with KC_VIRTUALKEY). WinDefWindowProc hands WM_CHAR to the owner and
// answers what the owner answers; a window without owner answers FALSE.
//
// Mouse messages: mp1 = x (low word), y (high word) as signed 16-bit values
// in the window's coordinates; mp2 = the hit-test result (low word) and the
// KC_ flags of the shift keys (high word). A second press of the same button
// within the double-click time, near the first and on the same window, is a
// WM_BUTTONnDBLCLK in place of the WM_BUTTONnDOWN. WinDefWindowProc answers
// WM_MOUSEMOVE by asking the owner for the pointer (WM_CONTROLPOINTER: mp1 the
// window's id, mp2 the arrow; the answer is the pointer) and showing it.
//
// WM_MOUSEWHEEL: mp1 as for the mouse messages; mp2 = the turn in notches
// (low word, signed, positive away from the user), the KC_ flags (high word),
// WHEEL_HORIZONTAL in the third byte for a sideways turn. WinDefWindowProc
// hands it to the parent.

inline constexpr ULONG WM_MOUSEWHEEL = 0x004F;

inline constexpr USHORT KC_NONE = 0x0000;
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;
inline constexpr USHORT KC_DEADKEY = 0x0200;
inline constexpr USHORT KC_COMPOSITE = 0x0400;
inline constexpr USHORT KC_INVALIDCOMP = 0x0800;

inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08; // the main Enter key
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ALTGRAF = 0x0C;
inline constexpr USHORT VK_PAUSE = 0x0D;
inline constexpr USHORT VK_CAPSLOCK = 0x0E;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_SCRLLOCK = 0x1C;
inline constexpr USHORT VK_NUMLOCK = 0x1D;
inline constexpr USHORT VK_ENTER = 0x1E; // the keypad's Enter key
inline constexpr USHORT VK_SYSRQ = 0x1F;
inline constexpr USHORT VK_F1 = 0x20; // VK_F1 + n - 1 is Fn, up to F24
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2A;
inline constexpr USHORT VK_F12 = 0x2B;
inline constexpr USHORT VK_F24 = 0x37;
inline constexpr USHORT VK_MENU = VK_F10;
inline constexpr USHORT VK_ENDDRAG = 0x38; // the key or button that ends a drag

// WM_HITTEST: mp1 the point (as for the mouse messages); the answer says
// whether the window takes the mouse message.
inline constexpr LONG HT_NORMAL = 0;
inline constexpr LONG HT_TRANSPARENT = -1; // the window below takes it
inline constexpr LONG HT_DISCARD = -2;     // nobody takes it
inline constexpr LONG HT_ERROR = -3;       // nobody takes it, and the display beeps

inline constexpr ULONG WHEEL_HORIZONTAL = 0x01;

// The deepest visible window under a point of hwnd's coordinates, among hwnd
// and its descendants (fChildren) or hwnd's children only; 0 when the point
// lies outside hwnd.
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren);

// hwnd 0 releases the capture. While a window has the capture, every mouse
// message goes to it, wherever the pointer is.
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);

// The pointer position in screen coordinates.
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
// Moves the pointer (and sends the mouse move it causes).
BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
// The pointer shown over the program's windows from now on; 0 hides it.
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
HPOINTER WinQueryPointer(HWND hwndDesktop);

// System pointers and icons. fCopy TRUE: a copy of the caller's own, freed
// with WinDestroyPointer; FALSE: the shared one, which is never freed.
inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr LONG SPTR_SIZE = 4;
inline constexpr LONG SPTR_MOVE = 5;
inline constexpr LONG SPTR_SIZENWSE = 6;
inline constexpr LONG SPTR_SIZENESW = 7;
inline constexpr LONG SPTR_SIZEWE = 8;
inline constexpr LONG SPTR_SIZENS = 9;
inline constexpr LONG SPTR_APPICON = 10;
inline constexpr LONG SPTR_ICONINFORMATION = 11;
inline constexpr LONG SPTR_ICONQUESTION = 12;
inline constexpr LONG SPTR_ICONERROR = 13;
inline constexpr LONG SPTR_ICONWARNING = 14;
inline constexpr LONG SPTR_ILLEGAL = 15;
inline constexpr LONG SPTR_FILE = 16;
inline constexpr LONG SPTR_FOLDER = 17;
inline constexpr LONG SPTR_MULTFILE = 18;
inline constexpr LONG SPTR_PROGRAM = 19;
inline constexpr LONG SPTR_HAND = 20; // pointing at something that can be clicked
inline constexpr LONG SPTR_CPTR = 20; // the count of system pointers
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
// The pointer resource id of a module (0: the executable); 0 when it has none.
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);

// System bitmaps: small dark glyphs on a transparent ground, 16 × 16 logical
// pixels at the display's scale, for the controls to draw. Each call makes a
// new bitmap, which the caller frees with GpiDeleteBitmap; 0 for an unknown
// id.
inline constexpr ULONG SBMP_CHECKMARK = 1; // the tick of a check box
inline constexpr ULONG SBMP_MENUCHECK = 2; // the tick beside a checked menu item
inline constexpr ULONG SBMP_ARROWUP = 3;   // solid triangles: spin buttons, scroll bars
inline constexpr ULONG SBMP_ARROWDOWN = 4; // and drop-down buttons
inline constexpr ULONG SBMP_ARROWLEFT = 5;
inline constexpr ULONG SBMP_ARROWRIGHT = 6;
inline constexpr ULONG SBMP_COUNT = 6;
HBITMAP WinGetSysBitmap(HWND hwndDesktop, ULONG ibm);
// A memory presentation space compatible with the screen (the display's
// scale, no bitmap selected), to make bitmaps for the screen with;
// WinReleasePS frees it.
HPS WinGetScreenPS(HWND hwndDesktop);

// ---- the dialog manager ----------------------------------------------------
//
// A dialog is a frame (WC_FRAME) with its items, built from a dialog template
// of the resources: the first item of the template is the frame, each item
// is created with its class, text, style, id, presentation parameters and
// control data, its position and size converted from dialog units (relative
// to its parent's lower left), children after their parents, each item
// below the ones before it in the z-order, so the template order is the tab
// order. The owner of the items is the frame; the frame's procedure is the
// dialog procedure given (WinDefDlgProc when none), and it gets WM_INITDLG
// (mp1 the window that should get the focus, mp2 the creation parameters)
// once every item exists. A template item of class WC_FRAME holds the frame-
// creation flags (FCF_*) as its control data; an FID_CLIENT item inside it is
// the client, which the frame keeps as large as itself.

using HACCEL = LHANDLE;

// The second parameter of WM_COMMAND: where the command came from (low word)
// and whether the mouse gave it (high word).
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_FONTDLG = 4;
inline constexpr USHORT CMDSRC_FILEDLG = 5;
inline constexpr USHORT CMDSRC_OTHER = 0;

// WM_QUERYDLGCODE: what kind of item a control is.
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;
inline constexpr ULONG DLGC_BUTTON = 0x0002;
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;
inline constexpr ULONG DLGC_DEFAULT = 0x0010;
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;
inline constexpr ULONG DLGC_MLE = 0x0400;

// WinEnumDlgItem. Tab items are enabled, visible items with WS_TABSTOP; a
// group runs from an item with WS_GROUP to the item before the next one.
inline constexpr ULONG EDI_FIRSTTABITEM = 0;
inline constexpr ULONG EDI_LASTTABITEM = 1;
inline constexpr ULONG EDI_NEXTTABITEM = 2;
inline constexpr ULONG EDI_PREVTABITEM = 3;
inline constexpr ULONG EDI_FIRSTGROUPITEM = 4;
inline constexpr ULONG EDI_LASTGROUPITEM = 5;
inline constexpr ULONG EDI_NEXTGROUPITEM = 6;
inline constexpr ULONG EDI_PREVGROUPITEM = 7;

// The frame and its items, invisible unless the template says otherwise;
// 0 on failure (WinGetLastError: PMERR_RESOURCE_NOT_FOUND, a class that is
// not registered, an item that could not be created).
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Shows the dialog when it is hidden and runs the modal loop (MSGF_DIALOGBOX)
// until WinDismissDlg; the owner's top-level window is disabled meanwhile.
// The result is the one WinDismissDlg gave; a WM_QUIT ends the loop too, with
// DID_CANCEL, and stays in the queue; a dialog destroyed without a dismissal
// ends it with DID_ERROR.
ULONG WinProcessDlg(HWND hwndDlg);
// Ends WinProcessDlg (sets FF_DLGDISMISSED and hides the dialog).
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when it cannot load.
inline constexpr ULONG DID_ERROR = 0xFFFF;
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// The default of a dialog procedure: the keyboard navigation (Tab and
// Shift+Tab, the arrows within a group, mnemonics, Enter for the default
// button, Esc as WM_COMMAND DID_CANCEL), WM_COMMAND dismissing the dialog with
// the command, WM_CLOSE as DID_CANCEL; the rest as WinDefWindowProc.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
// The item of the dialog that the code names, starting from hwnd (an item of
// the dialog, or 0 for the first); hwnd itself when there is no other.
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
LONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);

// The string of the module's string table (0: the executable), cut as
// WinQueryWindowText cuts; the result is its length, 0 when there is none.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
// The program's resources hold no menus and no accelerator tables: these find
// nothing and answer 0 (PMERR_RESOURCE_NOT_FOUND).
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);

// ---- frames ----------------------------------------------------------------
//
// WM_SETICON (mp1 the icon) and WM_QUERYICON set and answer a frame's icon;
// WM_UPDATEFRAME (mp1 FCF_* flags) re-reads the frame controls. A frame's
// WM_CLOSE goes to its client when it has one; a dialog's becomes DID_CANCEL.

// The frame-creation flags of a frame, as the template or WinCreateWindow's
// control data (a ULONG) gave them.
ULONG WinQueryFrameCreateFlags(HWND hwndFrame);

// ---- message boxes ---------------------------------------------------------
//
// A message box is a dialog of the window system: icon, text (word-wrapped;
// "\n" breaks a line), caption, buttons. It runs its own modal loop
// (MSGF_MESSAGEBOX) on the calling thread, so any window thread can show
// one; the owner's top-level window is disabled while it shows. The box's
// window id is idWindow: its Help button (MB_HELP) sends WM_HELP (mp1 the
// id) to the box's owner chain, where the help manager finds the panel for
// that id; F1 does the same. Esc answers MBID_CANCEL where the box has a
// Cancel button, Enter the default button.

inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
inline constexpr ULONG MB_BUTTONMASK = 0x000F;

inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_WARNING = 0x0020;
inline constexpr ULONG MB_ICONEXCLAMATION = MB_WARNING;
inline constexpr ULONG MB_INFORMATION = 0x0030;
inline constexpr ULONG MB_ICONASTERISK = MB_INFORMATION;
inline constexpr ULONG MB_ERROR = 0x0040;
inline constexpr ULONG MB_ICONHAND = MB_ERROR;
inline constexpr ULONG MB_ICONMASK = 0x0070;

inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;

inline constexpr USHORT MBID_OK = 1;
inline constexpr USHORT MBID_CANCEL = 2;
inline constexpr USHORT MBID_ABORT = 3;
inline constexpr USHORT MBID_RETRY = 4;
inline constexpr USHORT MBID_IGNORE = 5;
inline constexpr USHORT MBID_YES = 6;
inline constexpr USHORT MBID_NO = 7;
inline constexpr USHORT MBID_HELP = 8;
inline constexpr USHORT MBID_ENTER = 9;
inline constexpr USHORT MBID_ERROR = 0xFFFF;

// The button pressed (MBID_*); MBID_ERROR when the box could not be shown
// (no message queue on the calling thread, a bad style).
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

// ---- window positions in the profile ---------------------------------------
//
// WinStoreWindowPos keeps a frame's position, size, state (minimized,
// maximized) and presentation parameters in the user profile under the
// application and key names; WinRestoreWindowPos puts them back (a position
// that would leave the window off the screen is moved onto it). FALSE when
// nothing is stored or the profile cannot be written.
BOOL WinStoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd);
BOOL WinRestoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd);

// ---- the Window List -------------------------------------------------------

using HSWITCH = LHANDLE;
using HPROGRAM = LHANDLE;

inline constexpr ULONG MAXNAMEL = 60;
inline constexpr USHORT SWL_INVISIBLE = 0x01;
inline constexpr USHORT SWL_GRAYED = 0x02;
inline constexpr USHORT SWL_VISIBLE = 0x04;
inline constexpr USHORT SWL_NOTJUMPABLE = 0x01;
inline constexpr USHORT SWL_JUMPABLE = 0x02;

struct SWCNTRL
{
    HWND hwnd;
    HWND hwndIcon;
    HPROGRAM hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;
    ULONG fbJump;
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
};
using PSWCNTRL = SWCNTRL*;

// The entry of a window in the desktop's list of running programs (the
// driver shows its title for the window); 0 on failure.
HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl);
ULONG WinRemoveSwitchEntry(HSWITCH hsw);
