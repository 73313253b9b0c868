// The test kit: a test stands in for the user of the headless driver. It gives
// input through the same path the desktop's input takes, waits until every
// window thread has nothing left to do, answers the modal dialogs and file
// choosers, reads what the desktop would show and saves pictures of windows.
//
// Message traces are in testing/MessageTrace.h.
#pragma once

#include "driver/headless/HeadlessState.h"
#include "platform/win.h"
#include "pm/controls/MessageBox.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testkit
{

// ---- input -----------------------------------------------------------------
//
// Mouse positions are in hwnd's own coordinates; the input is given to
// hwnd's top-level window at that point, so it reaches whatever window lies
// there, as the user's would. The calls fail (false) for a window that is not
// within a top-level window. kc: the KC_SHIFT, KC_CTRL and KC_ALT flags held.

// Moves the pointer to the point.
bool MoveMouse(HWND hwnd, LONG x, LONG y, USHORT kc = 0);
// Moves the pointer to the point and presses (releases) button 1, 2 or 3.
bool PressButton(HWND hwnd, LONG x, LONG y, int button = 1, USHORT kc = 0);
bool ReleaseButton(HWND hwnd, LONG x, LONG y, int button = 1, USHORT kc = 0);
// Moves there, presses and releases.
bool Click(HWND hwnd, LONG x, LONG y, int button = 1, USHORT kc = 0);
// Two clicks in a row: the second press becomes the double click.
bool DoubleClick(HWND hwnd, LONG x, LONG y, int button = 1, USHORT kc = 0);
// Turns the wheel at the point by notches (positive away from the user).
bool Wheel(HWND hwnd, LONG x, LONG y, LONG notches, bool horizontal = false, USHORT kc = 0);

// A virtual key (VK_*) goes down and up again, with the shift-key flags in
// kcShift (the shift keys themselves are not pressed). Keys that type a
// character (VK_SPACE, VK_NEWLINE, VK_ENTER, VK_TAB, VK_BACKSPACE, VK_ESC)
// carry it, as a keyboard's do.
void Key(USHORT vk, USHORT kcShift = 0);
void KeyDown(USHORT vk, USHORT kcShift = 0);
void KeyUp(USHORT vk, USHORT kcShift = 0);
// A character key goes down and up, e.g. KeyChar(U'c', KC_CTRL).
void KeyChar(char32_t character, USHORT kcShift = 0);
// Each character of the UTF-8 text as a key that goes down and up; "\n"
// presses VK_NEWLINE and "\t" VK_TAB. False (and nothing typed) when the
// text is not UTF-8.
bool Type(const char* utf8);

// ---- waiting ---------------------------------------------------------------

// True once every message queue has nothing left to do: no calls sent to it,
// nothing posted, no input waiting in the system queue, no paint or timer
// due, and its thread asleep waiting for more; and that holds for two checks
// in a row. A calling thread with a queue of its own dispatches its messages
// while it waits. False when it does not come to that within timeoutMs.
bool WaitIdle(unsigned timeoutMs = 5000);
// Dispatches every message due on the calling thread (which owns hab's queue)
// without waiting; a WM_QUIT stays in the queue. The count dispatched.
int Pump(HAB hab);

// ---- answers ---------------------------------------------------------------

// Answers every modal loop that starts from now on (a dialog, a message box,
// the file dialog, ...): called on the loop's thread before the loop takes
// its first message; it may post messages or give input.
void AnswerModal(std::function<void(HWND dialog, ULONG msgf)> answer);
// The next modal loop gets WM_COMMAND with the result, as if a button with
// that id had been pressed.
void DismissNextDialog(USHORT result);
// The next file chooser answers this native path; nothing cancels it.
void AnswerFileDialog(std::optional<std::string> nativePath);
// Forgets every answer not used yet.
void ClearAnswers();

// ---- message boxes ---------------------------------------------------------

// What a message box showed: its frame (hwnd), the owner the caller gave,
// text, caption, style, window id, its buttons (MBID_ ids, left to right)
// and its default button.
using MessageBoxShown = pm::msgbox::Shown;

// Answers every message box from now on, before AnswerModal's answer: the
// function names the button (MBID_) to press, and the kit clicks it with
// the mouse as a user would (Help shows help and leaves the box open); 0
// leaves the box to the test. An id the box has no button for ends the box
// with MBID_ERROR, so that the test sees the mistake instead of hanging. An
// empty function answers none.
void AnswerMessageBoxes(std::function<USHORT(const MessageBoxShown&)> answer);
// The message boxes shown since the start or ForgetMessageBoxes, oldest first.
std::vector<MessageBoxShown> MessageBoxesShown();
void ForgetMessageBoxes();

// ---- what the desktop shows ------------------------------------------------

// The native window of a top-level window; none when it has none.
std::optional<platform::driver::headless::NativeRecord> Native(HWND hwndTop);
std::optional<std::string> NativeTitle(HWND hwndTop);
bool NativeVisible(HWND hwndTop);
std::optional<RECTL> NativeRect(HWND hwndTop);
// The beeps so far: how many, and the last one's frequency and duration.
platform::driver::headless::BeepRecord Beeps();
std::optional<std::string> ClipboardText();
void SetClipboardText(const std::string& text);

// ---- drag and drop ---------------------------------------------------------
//
// Native files dragged from the desktop, as a file manager drags them, to a
// point of hwnd (its own coordinates); ops are the operations the source
// allows (kDragCopy, kDragMove), suggested the one the user asks for. The
// answer is what the window there said (DragOp::None: no drop there); the
// calls serve the calling thread's own queue while they wait for it, and
// give none when hwnd lies in no top-level window or no answer comes within
// five seconds.
using platform::driver::DragOp;
std::optional<DragOp>
DragFilesOver(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& nativePaths,
              unsigned ops = platform::driver::kDragCopy | platform::driver::kDragMove,
              DragOp suggested = DragOp::None);
std::optional<DragOp>
DropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& nativePaths,
          unsigned ops = platform::driver::kDragCopy | platform::driver::kDragMove,
          DragOp suggested = DragOp::None);
// The pointer left hwnd's top-level window with the files. The windows hear
// of it only when no drop follows at once (WaitIdle waits for that).
bool DragFilesLeave(HWND hwnd);
// The next drag the program starts drops its files on the point of hwnd
// (false: hwnd lies in no top-level window), or outside the program, where
// the target does op (None cancels the drag) and succeeds for the files
// succeeded says (empty: all).
bool AnswerNextDragWithDrop(HWND hwnd, LONG x, LONG y);
void AnswerNextDragOutside(DragOp op, std::vector<bool> succeeded = {});
// The drags the program started, oldest first.
std::vector<platform::driver::headless::DragStart> DragsStarted();

// ---- pictures --------------------------------------------------------------

// Brings the drawing of hwnd's top-level window up to date, then writes the
// part of its backing surface that hwnd covers (device pixels) as a PNG file.
// False for a window without a drawn surface or when the file cannot be
// written.
bool SavePicture(HWND hwnd, const std::string& path);

} // namespace testkit
