// The standard file dialog: the desktop's own file chooser, shown modally for
// its owner.
#pragma once

#include "platform/win.h"

inline constexpr ULONG FDS_CENTER = 0x0001;          // the desktop places the dialog
inline constexpr ULONG FDS_OPEN_DIALOG = 0x0002;     // choose an existing file
inline constexpr ULONG FDS_SAVEAS_DIALOG = 0x0004;   // choose a name to write
inline constexpr ULONG FDS_HELPBUTTON = 0x0008;      // accepted; the chooser has its own help
inline constexpr ULONG FDS_PRELOAD_VOLINFO = 0x0010; // accepted; drives are always known
inline constexpr ULONG FDS_ENABLEFILELB = 0x0020;    // accepted; files can always be chosen

inline constexpr ULONG FDS_FULLFILE_SIZE = 260; // a name of at most 259 bytes and its zero

// The dialog's request and answer. cbSize must be sizeof(FILEDLG), 328; the
// fields not listed below are kept for the caller and not looked at.
struct FILEDLG
{
    ULONG cbSize;
    ULONG fl;     // FDS_* flags
    ULONG ulUser; // the caller's own value
    LONG lReturn; // out: DID_OK or DID_CANCEL
    LONG lSRC;    // out: 0, or the reason the dialog could not be shown
    ULONG reserved;
    PSZ pszTitle; // null: a title of the dialog's own
    PSZ pszOKButton;
    PFNWP pfnDlgProc;
    PSZ pszIType;
    HMODULE hMod;
    // In: the file to preselect, a folder, or a folder and a mask ("*",
    // "C:\BIN\*.EXE"; a mask alone is in the current directory); empty: the
    // chooser's own start. Out: the file chosen,
    // fully qualified.
    CHAR szFullFile[FDS_FULLFILE_SIZE];
    SHORT x; // the position asked for (ignored with FDS_CENTER) and kept
    SHORT y;
    USHORT usDlgId;
    SHORT sEAType;
};
static_assert(sizeof(FILEDLG) == 328);
using PFILEDLG = FILEDLG*;

// lSRC values.
inline constexpr LONG FDS_SUCCESSFUL = 0;
inline constexpr LONG FDS_ERR_NAME_TOO_LONG = 1;  // the chosen name does not fit szFullFile
inline constexpr LONG FDS_ERR_NOT_ON_A_DRIVE = 2; // the chosen file lies outside every drive

// Shows the chooser for hwndOwner (whose top-level window is disabled
// meanwhile) and runs a modal loop (MSGF_FILEDIALOG) on the calling thread
// until the user answers. On return lReturn is DID_OK with szFullFile set, or
// DID_CANCEL. The result is a window handle that is not 0 when the dialog
// ran, the owner's top-level window or else the object window; 0 when it
// could not run (no block, a wrong cbSize, a flag it cannot do, a bad owner,
// no message queue).
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
