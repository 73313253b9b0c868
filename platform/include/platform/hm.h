// The help manager: help instances, the help tables of the resources, and
// the help window that shows a panel of a help library.
//
// A help instance is an object window of the help manager. Associated with a
// frame, it answers the WM_HELP messages of that frame and of the windows it
// owns: F1 and the Help buttons post WM_HELP (mp1 the id of the window help
// is asked for, mp2 CMDSRC_* and whether the mouse gave it) to the active
// frame, and WinDefWindowProc hands a WM_HELP that nothing handled to the
// help instance of its frame. The panel comes from the help table: the entry
// of the active window set by HM_SET_ACTIVE_WINDOW (else the frame's id)
// names a subtable, the subtable maps the focused control's id (or mp1's id)
// to a panel; when no entry matches, the extended-help panel of the table's
// entry is shown. The help window shows the panel's title and text from the
// help library (platform/msgfmt.h), found beside the program or on the
// directories of the HELP environment variable.
#pragma once

#include "platform/win.h"

struct HELPINIT
{
    ULONG cb;           // sizeof(HELPINIT)
    ULONG ulReturnCode; // set by WinCreateHelpInstance: 0, or a PMHERR_* code
    PCSZ pszTutorialName;
    // The help table: a resource id as MAKEULONG(id, 0xFFFF), carried in a
    // pointer (PM's form), read from hmodHelpTableModule.
    PVOID phtHelpTable;
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PCSZ pszHelpWindowTitle;
    ULONG fShowPanelId;
    PCSZ pszHelpLibraryName; // one or more file names, separated by blanks
};
using PHELPINIT = HELPINIT*;

inline constexpr ULONG PMHERR_HELP_INST_CALLED_INVALID = 0x1101;
inline constexpr ULONG PMHERR_LOAD_DLL = 0x1102;
inline constexpr ULONG PMHERR_INVALID_HELP_TABLE = 0x1103;
inline constexpr ULONG PMHERR_HELP_LIBRARY_NOT_FOUND = 0x1104; // also for a damaged library
inline constexpr ULONG PMHERR_PANEL_NOT_FOUND = 0x1105;

// Messages to a help instance (sent).
inline constexpr ULONG HM_MSG_BASE = 0x0220;
// mp1: the library name (PCSZ), mp2 0. Answers 0 or a PMHERR_* code.
inline constexpr ULONG HM_SET_HELP_LIBRARY_NAME = HM_MSG_BASE + 0;
// mp1: the help table (MAKEULONG(id, 0xFFFF)), mp2: its module. 0 or PMHERR_*.
inline constexpr ULONG HM_LOAD_HELP_TABLE = HM_MSG_BASE + 1;
// mp1: the window whose help-table entry is used, mp2: the window to place the
// help window beside; both 0 when no window is active.
inline constexpr ULONG HM_SET_ACTIVE_WINDOW = HM_MSG_BASE + 2;
// mp1: the panel id (USHORT), mp2 0: shows the panel.
inline constexpr ULONG HM_DISPLAY_HELP = HM_MSG_BASE + 3;
// Shows the extended-help panel of the active window.
inline constexpr ULONG HM_EXT_HELP = HM_MSG_BASE + 4;
// Hides the help window.
inline constexpr ULONG HM_DISMISS_WINDOW = HM_MSG_BASE + 5;
// mp1: the panel the help window shows now (0 when none), answered.
inline constexpr ULONG HM_QUERY_DISPLAYED_PANEL = HM_MSG_BASE + 6;

// Sent to the associated frame when a problem keeps help from showing:
// mp1 the PMHERR_* code.
inline constexpr ULONG HM_ERROR = HM_MSG_BASE + 10;

// 0 when the help library cannot be found or read, or the help table is
// missing; phinitHMInitStructure->ulReturnCode says why.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
// hwndApp 0 ends the association of the instance.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
// The help instance associated with the frame of hwndApp or with one of its
// owners; 0 when none.
HWND WinQueryHelpInstance(HWND hwndApp);
