// What the desktop reports of files dragged over the program's windows: the
// calls a display driver (or the test kit) makes, from any thread. None of
// them waits for a window procedure: the windows hear of the drag on a thread
// of the drag manager, in the order of the calls, and the answers come back
// through the functions given, on that thread.
//
// Positions are points of the native window hwndTop (its own coordinates,
// lower-left origin). The files of an offer become DOS paths; files outside
// every drive and names of no file at all are left out, and an offer with
// none left is refused without a word to any window.
//
// A leave is not acted on at once: the desktop reports a leave just before
// every drop, and that is no leave. DragLeave holds the leave for
// kLeaveGrace; a DragOver or Drop of the same files within that time takes
// it back (the drag goes on, or the files are dropped, and the windows hear
// no DM_DRAGLEAVE). Only when the time passes without one does the window
// the pointer was over get DM_DRAGLEAVE.
#pragma once

#include "driver/Driver.h"

#include <chrono>
#include <functional>

namespace drg::desktop
{

using platform::driver::DragOffer;
using platform::driver::DragOp;

inline constexpr auto kLeaveGrace = std::chrono::milliseconds(150);

// The files of offer are over (x, y) of hwndTop: the window there hears
// DM_DRAGOVER (and the window it left DM_DRAGLEAVE). answer gets what the
// window said: the operation a drop there would be, None for no drop.
void DragOver(HWND hwndTop, LONG x, LONG y, const DragOffer& offer,
              std::function<void(DragOp)> answer);
// The pointer left hwndTop with the files (see above).
void DragLeave(HWND hwndTop);
// The files were dropped at (x, y) of hwndTop. The window there, when it
// agreed to the drop, hears DM_DROP; answer gets the operation it agreed
// to, None when it refused (it hears DM_DRAGLEAVE then).
void Drop(HWND hwndTop, LONG x, LONG y, const DragOffer& offer, std::function<void(DragOp)> answer);

// Whether a report is still on its way to the windows or a leave is held.
bool Busy();

} // namespace drg::desktop
