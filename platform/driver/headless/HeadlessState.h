// What the headless driver has been asked to show, and the answers it gives in
// place of a user: for the test kit, which reads the records and sets the
// answers. Every headless driver instance of the process shares this state.
//
// The screen's scale is 1, or 2 when the environment variable TANDREL_SCALE
// says "2" when the driver is made; at 2 the driver also sets the scale of
// the backing surfaces (gpi::SetDisplayScale).
#pragma once

#include "driver/Driver.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::driver::headless
{

// One native window, as the window manager last described it.
struct NativeRecord
{
    NativeStyle style;
    std::string title;
    HPOINTER icon = 0;
    bool visible = false;
    RECTL rect{0, 0, 0, 0};    // screen coordinates
    ULONG state = SWP_RESTORE; // SWP_MINIMIZE, SWP_MAXIMIZE or SWP_RESTORE
    std::string switchEntry;   // empty: not in the Window List
    bool active = false;
    unsigned long presents = 0;  // how many times a changed area was shown
    RECTL presented{0, 0, 0, 0}; // the union of those areas; empty before the first
};

// The record of a native window that exists now; none for any other window.
std::optional<NativeRecord> Native(HWND hwndTop);
// The native windows that exist now, oldest first.
std::vector<HWND> NativeWindows();
// The native window the window manager activated last, while it exists; 0 for none.
HWND ActiveNative();

struct PointerRecord
{
    HPOINTER shape = 0;    // the shape set last; 0: hidden or never set
    HWND capture = 0;      // the top-level window that holds the capture
    POINTL position{0, 0}; // the position set last, screen coordinates
};
PointerRecord Pointer();

struct BeepRecord
{
    unsigned long count = 0;
    ULONG frequency = 0;    // of the last beep
    ULONG milliseconds = 0; // of the last beep
};
BeepRecord Beeps();

// A modal loop the window manager announced.
struct ModalRecord
{
    HWND hwnd = 0;
    ULONG msgf = 0;
};
std::vector<ModalRecord> ModalStarts();

// Called for every modal loop that starts, on the thread of the loop, before
// the loop takes its first message: it may post messages or inject input.
using ModalAnswer = std::function<void(HWND hwnd, ULONG msgf)>;
// Answers every modal loop from now on; an empty function answers none.
void SetModalAnswer(ModalAnswer answer);
// Answers the next modal loop only, before the standing answer of
// SetModalAnswer; several queued answers serve the loops in order.
void QueueModalAnswer(ModalAnswer answer);

// The next file chooser is answered with this native path, or cancelled with
// nothing; a chooser with no answer queued is cancelled.
void QueueFileAnswer(std::optional<std::string> nativePath);
// The file choosers asked for so far, in order.
std::vector<FileChoice> FileChoices();

// A drag of files the program started (StartDrag).
struct DragStart
{
    HWND top = 0;
    OutgoingDrag drag;
};
std::vector<DragStart> DragsStarted();

// How the next drag the program starts ends. With a native window top, the
// files are dragged over the point at of it (its own coordinates) and
// dropped there, through the drag manager as a desktop's drop would be: the
// window there decides. With top 0 they are dropped outside the program,
// where the target does op (None: the drag is cancelled) and succeeds for
// the files succeeded says (empty: all). A drag with no answer queued is
// cancelled.
struct DragAnswer
{
    HWND top = 0;
    POINTL at{0, 0};
    DragOp op = DragOp::None;
    std::vector<bool> succeeded;
};
void QueueDragAnswer(DragAnswer answer);

// Forgets every answer (modal, file and drag) not used yet.
void ClearAnswers();
// Forgets the beeps, the modal starts, the file choosers asked for and the
// drags started; the
// native windows, pointer and clipboard stay as they are.
void ClearHistory();

} // namespace platform::driver::headless
