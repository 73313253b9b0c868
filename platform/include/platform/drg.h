// The drag manager: files dragged onto the program's windows from the
// desktop, and files the program drags out to the desktop.
//
// A drag that comes in is described by a DRAGINFO with one DRAGITEM per file.
// The window under the pointer hears DM_DRAGOVER while the pointer moves over
// it, DM_DRAGLEAVE when the pointer leaves it, and DM_DROP when the files are
// dropped on it after it answered DOR_DROP. A window whose procedure leaves
// DM_DRAGOVER to the default processing (the answer 0) takes no part in
// drags: the question goes on to its parent, so a drop on a control reaches
// the dialog around it.
//
// DrgDragFiles drags files out: it runs a modal loop (MSGF_DRAG) that keeps
// serving the calling thread's queue until the files are dropped or the drag
// is cancelled, then tells the window that started it how each file went with
// DM_DRAGFILECOMPLETE.
//
// Every call checks its DRAGINFO and string handles: a DRAGINFO that has been
// freed, or any other pointer, fails the call; it is never read.
#pragma once

#include "platform/win.h"

using HSTR = LHANDLE;

// ---- messages --------------------------------------------------------------

// mp1 PDRAGINFO, mp2 the pointer in desktop coordinates (x in the low and y
// in the high 16 bits). Answer MRFROM2SHORT(DOR_*, DO_*): whether the files
// may be dropped here, and the operation the drop would be.
inline constexpr ULONG DM_DRAGOVER = 0x0420;
// mp1 PDRAGINFO, mp2 0: the pointer left the window, or the drag ended
// elsewhere after the window was asked.
inline constexpr ULONG DM_DRAGLEAVE = 0x0421;
// mp1 PDRAGINFO, mp2 0: the files were dropped on the window. The answer is
// not looked at.
inline constexpr ULONG DM_DROP = 0x0422;
// To the window that called DrgDragFiles, once per file after the drop: mp1
// the HSTR of the file's name as the caller gave it (valid while the message
// is handled), mp2 the DF_* flags. None when the drag was cancelled.
inline constexpr ULONG DM_DRAGFILECOMPLETE = 0x0423;

// ---- answers to DM_DRAGOVER ------------------------------------------------

inline constexpr USHORT DOR_DROP = 1;      // may be dropped here
inline constexpr USHORT DOR_NODROP = 2;    // not here, not now
inline constexpr USHORT DOR_NODROPOP = 3;  // not with this operation
inline constexpr USHORT DOR_NEVERDROP = 4; // not here for the rest of this drag

// ---- operations ------------------------------------------------------------

// DRAGINFO.usOperation: what the user asks for; DO_DEFAULT leaves it to the
// target. In a DM_DRAGOVER answer: what the drop would do (DO_DEFAULT: what
// the user asked for).
inline constexpr USHORT DO_DEFAULT = 0x0000;
inline constexpr USHORT DO_COPY = 0x0010;
inline constexpr USHORT DO_MOVE = 0x0020;

// DRAGITEM.fsSupportedOps.
inline constexpr USHORT DO_COPYABLE = 0x0001;
inline constexpr USHORT DO_MOVEABLE = 0x0002;

// ---- DM_DRAGFILECOMPLETE flags ---------------------------------------------

inline constexpr USHORT DF_MOVE = 0x0001;       // the drop was a move
inline constexpr USHORT DF_SUCCESSFUL = 0x0002; // the file was moved or copied

// ---- records ---------------------------------------------------------------

// One dragged object. For a file, hstrContainerName is its directory as a
// DOS path with a trailing backslash ("C:\DATA\") and hstrSourceName its
// name ("REPORT.TXT"); a drive's root has the root as its container and an
// empty source name. hstrTargetName suggests the name at the target (the
// same name). hstrType is "File" and hstrRMF "FileSystem": the target gets
// the file itself, by its name.
struct DRAGITEM
{
    HWND hwndItem;  // the window that dragged it; 0 for another program
    ULONG ulItemID; // its index in the drag
    HSTR hstrType;
    HSTR hstrRMF;
    HSTR hstrContainerName;
    HSTR hstrSourceName;
    HSTR hstrTargetName;
    SHORT cxOffset; // the pointer's offset from the item's image
    SHORT cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps; // DO_COPYABLE, DO_MOVEABLE
};
using PDRAGITEM = DRAGITEM*;

// The drag; its items follow it in the same block.
struct DRAGINFO
{
    ULONG cbDraginfo;   // the size of the block: this record and its items
    USHORT cbDragitem;  // sizeof(DRAGITEM)
    USHORT usOperation; // DO_DEFAULT, DO_COPY or DO_MOVE
    HWND hwndSource;    // the window that dragged; 0 for another program
    SHORT xDrop;        // the pointer in desktop coordinates
    SHORT yDrop;
    USHORT cditem; // the number of items
    USHORT usReserved;
};
using PDRAGINFO = DRAGINFO*;

// ---- string handles --------------------------------------------------------
//
// Process-wide handles of texts. A handle lives until DrgDeleteStrHandle;
// the handles of a DRAGINFO that the system made live as long as it.

// 0 for a null text.
HSTR DrgAddStrHandle(PCSZ psz);
BOOL DrgDeleteStrHandle(HSTR hstr);
// Copies the text, cut to cbBuffer - 1 bytes and terminated; the result is
// the number of bytes copied, 0 for a stale handle or no buffer.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
// The length of the text; 0 for a stale handle.
ULONG DrgQueryStrNameLen(HSTR hstr);

// ---- DRAGINFO --------------------------------------------------------------

// A DRAGINFO with cditem zeroed items; null for 0 items.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
// A target's access to a DRAGINFO it got with a message; FALSE for one that
// is not alive.
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
// Gives up an access (or, for the one who allocated it, the DRAGINFO
// itself). The block goes once nobody holds it any more; from then on every
// call with it fails.
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
// The item of that index; null for a DRAGINFO that is not alive or an index
// beyond its items.
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i);
// 0 for a DRAGINFO that is not alive.
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);

// ---- dragging files out ----------------------------------------------------

// Drags cFiles files (DOS paths) of the calling thread's window hwnd. The
// types, the target names and vkTerm (VK_ENDDRAG: the desktop's own rules
// end the drag) are accepted as given and not looked at; apszTypes and
// apszTargets may be null. hptrDrag is shown while dragging (0: the system
// file pointer). The files are moved or copied by the target, never rendered
// by the source: fSourceRender is not looked at. Files that do not exist are
// left out of the drag and complete without DF_SUCCESSFUL.
//
// Runs until the drag ends, serving the thread's queue; then sends each file
// its DM_DRAGFILECOMPLETE to hwnd, in the order given. A drop on one of the
// program's own windows hands over the names only: a file that is still in
// its place afterwards completes as a copy. TRUE when the files were
// dropped; FALSE when the drag was cancelled or could not start (another
// drag runs, no file exists, a bad argument).
BOOL DrgDragFiles(HWND hwnd, const PCSZ* apszFiles, const PCSZ* apszTypes, const PCSZ* apszTargets,
                  ULONG cFiles, HPOINTER hptrDrag, ULONG vkTerm, BOOL fSourceRender,
                  ULONG ulReserved);
