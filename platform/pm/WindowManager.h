// The window manager's own records: anchor blocks, queues, classes and
// windows, and what the later parts of the window system (painting, input,
// dialogs, the driver) build on.
//
// Locking: the tree lock guards the window tree, every window's fields and the
// class list; each queue has its own lock for its lists. The tree lock may be
// taken before a queue lock, never after one. No lock is held while a window
// procedure or a hook runs.
#pragma once

#include "common/HandleTable.h"
#include "platform/win.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pm
{

using Clock = std::chrono::steady_clock;

struct Queue;

// A WinSendMsg waiting for another thread. It lives on the sender's stack; the
// receiver sets done last and then wakes the sender through replyTo.
struct SentCall
{
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    MRESULT result = nullptr;
    std::shared_ptr<Queue> replyTo;
    std::atomic<bool> done{false};
};

struct Timer
{
    HWND hwnd = 0;
    ULONG id = 0;
    Clock::duration interval{};
    Clock::time_point due{};
};

struct MsgHook
{
    LONG kind = 0;
    PFNMSGHOOK msgProc = nullptr;
    PFNSENDHOOK sendProc = nullptr;
};

// A thread's message queue. Threads without a queue of their own get an
// unregistered one to wait on when they send across threads.
struct Queue
{
    HMQ handle = 0;
    HAB hab = 0;
    TID tid = 0;

    std::mutex mutex;
    std::condition_variable wake;
    bool parked = false;            // the owner sleeps on wake
    std::atomic<ULONG> arrivals{0}; // bumped on every change a waiter looks for
    std::atomic<bool> alive{true};  // false once the queue is destroyed
    std::deque<SentCall*> sent;     // calls of other threads, in order
    std::deque<QMSG> posted;        // in order
    std::vector<Timer> timers;
    bool cancelShutdownAlways = false; // never receives a shutdown's WM_QUIT
    bool shutdownPending = false;      // a shutdown's WM_QUIT is queued
    ULONG nextQueueTimer = TID_USERMAX + 1;

    std::vector<MsgHook> hooks; // guarded by the hook lock
};

struct AnchorBlock
{
    HAB handle = 0;
    TID tid = 0;
    std::atomic<ERRORID> lastError{PMERR_OK};
};

struct WindowClass
{
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

struct Window
{
    HWND handle = 0;
    std::shared_ptr<const WindowClass> windowClass;
    PFNWP proc = nullptr;
    // The queue of the thread that runs the procedure. The desktop and the
    // object window have none: their procedure runs on the caller.
    std::shared_ptr<Queue> queue;
    TID tid = 0;

    HWND parent = 0;
    HWND owner = 0;
    std::vector<HWND> children; // topmost first

    ULONG style = 0;
    USHORT id = 0;
    USHORT flags = 0;
    USHORT result = 0;
    HWND focusSave = 0;
    std::uintptr_t user = 0;
    std::string text;
    std::vector<BYTE> words;

    // Parent coordinates.
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;

    bool updateDisabled = false; // WinEnableWindowUpdate(FALSE)
    std::vector<RECTL> update;   // what needs painting, in the window's coordinates
    // Presentation parameters set on the window itself: id and value.
    std::vector<std::pair<ULONG, std::vector<BYTE>>> presParams;
    Clock::time_point lastPaint{};
    bool destroying = false;
    bool popup = false; // as a child of the desktop, a popup (see NativeWindows.h)
};

// ---- shared state ----------------------------------------------------------

std::mutex& TreeLock();
platform::HandleTable<Window>& Windows();

// The calling thread's queue, or null.
std::shared_ptr<Queue> CurrentQueue();
std::shared_ptr<Queue> FindQueue(HMQ hmq);
// Every message queue that exists now.
std::vector<std::shared_ptr<Queue>> AllQueues();
// Records the error for the calling thread's anchor block, if it has one.
void SetError(ERRORID error);
bool IsAnchorBlock(HAB hab);

// HWND_DESKTOP and HWND_OBJECT become the real handles; others stay.
HWND Resolve(HWND hwnd);
std::shared_ptr<Window> FindWindow(HWND hwnd);
HWND DesktopHandle();
HWND ObjectHandle();

// Children snapshot (topmost first) under the tree lock.
std::vector<HWND> ChildrenOf(HWND hwnd);

// Asks a window's own thread to destroy it (WinDestroyWindow from another
// thread); never reaches a window procedure.
inline constexpr ULONG kMsgDestroyWindow = WM_USER - 1;

// Runs the window's procedure on the calling thread (which must be its own).
MRESULT CallProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Serves the calls other threads sent to this queue; true when it served one.
bool ServeSentCalls(Queue& queue);

// Windows of a queue's thread, for the queue's destruction.
std::vector<HWND> WindowsOfQueue(const Queue& queue);
// Takes a window out of the table without calling it (its thread has gone).
void DropWindow(HWND hwnd);
void DropTimersOf(HWND hwnd);

// Registers a class of the window system; its name starts with '#'.
bool RegisterSystemClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData);

// Posts a system shutdown's WM_QUIT to every queue that has not cancelled it.
void RequestShutdown();

// ---- what later parts plug in ----------------------------------------------

// Asked when a queue holds nothing else and no timer is due: fills qmsg with a
// WM_PAINT for a window of the queue that matches the filter. A paint that is
// not due yet brings nextDue forward to when it is. None by default.
using PaintSource = bool (*)(Queue& queue, HWND hwndFilter, ULONG first, ULONG last, bool remove,
                             QMSG& qmsg, Clock::time_point& nextDue);
void SetPaintSource(PaintSource source);
// Asked after the posted messages and before the timers: fills qmsg with the
// input message at the head of the system queue when it is for a window of
// this queue and matches the filter (taking it when remove is set). None by
// default.
using InputSource = bool (*)(Queue& queue, HWND hwndFilter, ULONG first, ULONG last, bool remove,
                             QMSG& qmsg);
void SetInputSource(InputSource source);
// Wakes the queue's owner to look at its paint source again.
void WakeQueue(Queue& queue);

// The modal message loop that WinProcessDlg, WinMessageBox and the other modal
// operations run: it gets and dispatches the thread's messages until done(context)
// answers true, and offers every message to the HK_MSGFILTER hooks (msgf says
// whose loop it is) before it acts on it. A WM_QUIT that the hooks let pass ends
// the loop and is posted again for the loops outside; the result is then false.
bool RunModalLoop(HAB hab, ULONG msgf, bool (*done)(void* context), void* context);

// The screen's size in logical pixels, which the driver sets; 1920 × 1080
// until it does.
void SetScreenSize(LONG cx, LONG cy);
SIZEL ScreenSize();

// The entries of a presentation-parameter block (a 32-bit byte count, then
// for each entry a 32-bit id, a 32-bit length and the value); the entries
// that do not fit the count are left out.
std::vector<std::pair<ULONG, std::vector<BYTE>>> ParsePresParams(const void* block);
// The block of those entries, as many whole ones as fit in maxBytes (at least
// the 4 bytes of the count).
std::vector<BYTE> PresParamBlock(const std::vector<std::pair<ULONG, std::vector<BYTE>>>& entries,
                                 std::size_t maxBytes = SIZE_MAX);

// Before a window is destroyed, and when it is hidden or disabled: when it or
// one of its descendants has the focus, the focus moves to its parent (none
// when that is the desktop).
void MoveFocusOutOf(HWND hwnd);

// The top-level window (child of the desktop or the object window) that is
// hwnd or holds it; 0 for none.
HWND TopLevelOf(HWND hwnd);

} // namespace pm
