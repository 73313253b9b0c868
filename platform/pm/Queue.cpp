// Anchor blocks, message queues, sending and posting, timers and hooks.
#include "dos/Threads.h"
#include "pm/Trace.h"
#include "pm/WindowManager.h"
#include "pm/controls/Controls.h"

#include <algorithm>
#include <exception>

namespace pm
{
namespace
{

using platform::HandleKind;
using platform::HandleTable;

// How long a thread that runs out of work keeps looking before it sleeps. A
// reply or a message that comes within it costs no scheduler wake-up.
constexpr auto kSpinTime = std::chrono::microseconds(50);

HandleTable<AnchorBlock>& AnchorBlocks()
{
    // Allocated with new and not deleted, so a thread that ends while the process is destroying
    // its statics can still remove its handle from the table.
    static auto* table = new HandleTable<AnchorBlock>(HandleKind::AnchorBlock);
    return *table;
}

HandleTable<Queue>& Queues()
{
    static auto* table = new HandleTable<Queue>(HandleKind::MessageQueue);
    return *table;
}

std::mutex& HookLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// Hooks set with hmq 0: they see the messages of every queue.
std::vector<MsgHook>& SystemHooks()
{
    static auto* hooks = new std::vector<MsgHook>;
    return *hooks;
}

// SetHook raises it and ReleaseHook lowers it for HK_SENDMSG. While it is 0, CallSendHooks returns
// without taking the hook lock or copying a list.
std::atomic<int> gSendHooks{0};
// Null until SetPaintSource or SetInputSource stores a function; Retrieve skips a source that is
// null.
std::atomic<PaintSource> gPaintSource{nullptr};
std::atomic<InputSource> gInputSource{nullptr};

void AbandonQueue(Queue& queue);

// What the calling thread owns. The queue is shared, so a sender that still holds a reference can
// lock it and find it no longer alive after its thread has ended.
struct ThreadState
{
    std::shared_ptr<AnchorBlock> anchor;
    std::shared_ptr<Queue> queue;
    std::shared_ptr<Queue> waitOnly; // for sends from a thread without a queue

    ~ThreadState()
    {
        // The thread ends without having destroyed its queue: its windows
        // can no longer be served, so senders must not wait for them.
        if (queue)
        {
            // Must come before the windows are dropped: it refuses new calls and answers the
            // waiting ones, so no sender is left blocked while the rest is torn down.
            AbandonQueue(*queue);
            for (HWND hwnd : WindowsOfQueue(*queue))
            {
                DropWindow(hwnd);
            }
            Queues().Remove(queue->handle);
        }
        if (anchor)
        {
            AnchorBlocks().Remove(anchor->handle);
        }
    }
};

thread_local ThreadState tThread;

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Called with the queue's lock held, after a change its owner waits for.
void Signal(Queue& queue)
{
    // The count changes under the lock although it is atomic. A waiter tests it under the same
    // lock before sleeping, so the change cannot fall between that test and the sleep.
    queue.arrivals.fetch_add(1, std::memory_order_release);
    // An owner that is not parked is running or spinning and will see the new count by itself, so
    // the notify can be skipped.
    if (queue.parked)
    {
        queue.wake.notify_one();
    }
}

// Returns when the queue's arrival count moves past seen, or at the deadline.
void WaitForArrival(Queue& queue, ULONG seen, Clock::time_point deadline)
{
    // The spin never outlasts the deadline: with a timer due in 20 microseconds it stops after
    // about 20, not 50.
    const auto spinEnd = std::min(Clock::now() + kSpinTime, deadline);
    for (unsigned round = 0;; ++round)
    {
        if (queue.arrivals.load(std::memory_order_acquire) != seen)
        {
            return;
        }
        Relax();
        // The clock is read on rounds 63, 127, 191 and so on, once in 64, which keeps the loop
        // mostly to cheap loads of the count.
        if ((round & 63) == 63 && Clock::now() >= spinEnd)
        {
            break;
        }
    }
    std::unique_lock lock(queue.mutex);
    queue.parked = true;
    // The count has to be tested again under the lock: a Signal between the end of the spin and
    // this point saw parked as false and notified nobody. The loop also absorbs spurious wake-ups.
    while (queue.arrivals.load(std::memory_order_acquire) == seen)
    {
        // The maximum time point stands for no deadline, so it goes to the untimed wait.
        if (deadline == Clock::time_point::max())
        {
            queue.wake.wait(lock);
        }
        else if (queue.wake.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            break;
        }
    }
    queue.parked = false;
}

// Hands the result to the sender. The result is written before done is stored with release order,
// so a sender that loads done with acquire order also sees the result.
void Complete(SentCall& call, MRESULT result)
{
    // The call lives on the sender's stack and may vanish as soon as done is true. This copy keeps
    // the reply queue alive for the Signal and the unlock, and call must not be touched after the
    // store.
    std::shared_ptr<Queue> reply = call.replyTo;
    call.result = result;
    std::lock_guard lock(reply->mutex);
    call.done.store(true, std::memory_order_release);
    Signal(*reply);
}

// Answers a call with 0 if its procedure never returns (the thread ended
// inside it).
struct CompletionGuard
{
    // Null means the call is already being answered elsewhere, and the destructor then does
    // nothing.
    SentCall* call;
    ~CompletionGuard()
    {
        if (call != nullptr)
        {
            Complete(*call, nullptr);
        }
    }
};

// Closes a queue for good. Clearing alive and taking the pending calls happen under one lock, so a
// concurrent send is either refused or is among the calls answered here.
void AbandonQueue(Queue& queue)
{
    std::deque<SentCall*> waiting;
    {
        std::lock_guard lock(queue.mutex);
        queue.alive.store(false, std::memory_order_release);
        waiting.swap(queue.sent);
        queue.posted.clear();
        queue.timers.clear();
    }
    // Complete locks the sender's queue, so it runs after this queue's lock is released. Holding
    // both could deadlock two threads that abandon their queues while each has a call waiting from
    // the other.
    for (SentCall* call : waiting)
    {
        Complete(*call, nullptr);
    }
    // Hook lists are guarded by the hook lock, not by the queue's own mutex.
    std::lock_guard lock(HookLock());
    queue.hooks.clear();
}

// Fails only when the queue has been abandoned. The check shares the lock with AbandonQueue, so
// nothing is added after its posted messages were cleared.
bool PostTo(Queue& queue, const QMSG& qmsg)
{
    std::lock_guard lock(queue.mutex);
    if (!queue.alive.load(std::memory_order_relaxed))
    {
        return false;
    }
    queue.posted.push_back(qmsg);
    Signal(queue);
    return true;
}

ULONG Milliseconds()
{
    // The count is cut to the width of ULONG, so these times are useful for differences rather
    // than as absolute values.
    return static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
}

QMSG MakeMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The reserved field stays 0, which tells an ordinary WM_QUIT from the one RequestShutdown
    // marks with 1.
    return QMSG{hwnd, msg, mp1, mp2, Milliseconds(), {0, 0}, 0};
}

struct Filter
{
    bool anyWindow = true;
    std::vector<HWND> windows; // the filter window and its descendants
    ULONG first = 0;
    ULONG last = 0;

    bool Matches(HWND hwnd, ULONG msg) const
    {
        // The window test comes first and applies to every kind of message, so a message in the
        // right range is still refused if its window is outside the subtree.
        if (!anyWindow && std::find(windows.begin(), windows.end(), hwnd) == windows.end())
        {
            return false;
        }
        // Both bounds 0 means no range at all, not a range holding just message 0.
        if (first == 0 && last == 0)
        {
            return true;
        }
        if (first <= last)
        {
            return msg >= first && msg <= last;
        }
        // A reversed range selects what lies outside it. With first 20 and last 10, messages 9 and
        // 21 match, while 10, 15 and 20 do not.
        return msg < last || msg > first;
    }
};

void CollectDescendants(HWND hwnd, std::vector<HWND>& out)
{
    out.push_back(hwnd);
    for (HWND child : ChildrenOf(hwnd))
    {
        CollectDescendants(child, out);
    }
}

Filter MakeFilter(HWND hwndFilter, ULONG first, ULONG last)
{
    Filter filter;
    filter.first = first;
    filter.last = last;
    if (hwndFilter != 0)
    {
        filter.anyWindow = false;
        CollectDescendants(Resolve(hwndFilter), filter.windows);
    }
    return filter;
}

// Takes the oldest match and leaves the messages it passes over in their order. Without remove the
// message stays, so the next call finds it again.
bool TakePosted(Queue& queue, const Filter& filter, bool remove, QMSG& out)
{
    std::lock_guard lock(queue.mutex);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it)
    {
        if (filter.Matches(it->hwnd, it->msg))
        {
            out = *it;
            if (remove)
            {
                // Once the shutdown's WM_QUIT has been taken, RequestShutdown may post another to
                // this queue. The entry has to be inspected before erase invalidates the iterator.
                if (it->msg == WM_QUIT && it->reserved != 0)
                {
                    queue.shutdownPending = false;
                }
                queue.posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

// A WM_TIMER of the timer that is most overdue; the next one of that timer
// comes a whole interval after this one is taken, however late it is.
bool TakeTimer(Queue& queue, const Filter& filter, bool remove, QMSG& out,
               Clock::time_point& nextDue)
{
    std::lock_guard lock(queue.mutex);
    const auto now = Clock::now();
    Timer* chosen = nullptr;
    for (Timer& timer : queue.timers)
    {
        if (!filter.Matches(timer.hwnd, WM_TIMER))
        {
            continue;
        }
        // With now at 1000 and timers due at 970, 990 and 1030, the one due at 970 is chosen and
        // nextDue drops to 1030 at most.
        if (timer.due <= now)
        {
            if (chosen == nullptr || timer.due < chosen->due)
            {
                chosen = &timer;
            }
        }
        else
        {
            nextDue = std::min(nextDue, timer.due);
        }
    }
    if (chosen == nullptr)
    {
        return false;
    }
    out = MakeMsg(chosen->hwnd, WM_TIMER, MPFROMSHORT(static_cast<USHORT>(chosen->id)), nullptr);
    if (remove)
    {
        // With an interval of 100, a timer due at 1000 but taken at 1250 is next due at 1350, so
        // missed ticks are not made up. A peek without remove leaves due alone and the timer is
        // reported again.
        chosen->due = now + chosen->interval;
    }
    nextDue = Clock::time_point::min();
    return true;
}

// Returns copies so that the hook procedures run without the hook lock and may set or release
// hooks themselves. A hook released meanwhile can still be called from a copy already made. The
// queue's hooks come before the system's.
std::vector<MsgHook> HooksFor(const Queue* queue, LONG kind)
{
    std::vector<MsgHook> hooks;
    std::lock_guard lock(HookLock());
    // The latest hook is asked first.
    if (queue != nullptr)
    {
        for (auto it = queue->hooks.rbegin(); it != queue->hooks.rend(); ++it)
        {
            if (it->kind == kind)
            {
                hooks.push_back(*it);
            }
        }
    }
    for (auto it = SystemHooks().rbegin(); it != SystemHooks().rend(); ++it)
    {
        if (it->kind == kind)
        {
            hooks.push_back(*it);
        }
    }
    return hooks;
}

// The first hook that returns nonzero swallows the message and ends the chain. The hooks share one
// qmsg, so a change made by one is seen by the later ones and by the caller.
bool CallMsgHooks(HAB hab, const Queue* queue, LONG kind, QMSG& qmsg, ULONG flags)
{
    for (const MsgHook& hook : HooksFor(queue, kind))
    {
        if (hook.msgProc != nullptr && hook.msgProc(hab, &qmsg, flags) != FALSE)
        {
            return true;
        }
    }
    return false;
}

// Uses the hooks of the sending thread's queue, not the receiver's, plus the system's. Their
// results are not used, so they can watch a send but not stop it.
void CallSendHooks(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool interThread)
{
    if (gSendHooks.load(std::memory_order_relaxed) == 0)
    {
        return;
    }
    const Queue* queue = tThread.queue.get();
    // The fields run in the reverse of the parameter order, with mp2 first.
    SMHSTRUCT smh{mp2, mp1, msg, hwnd, 0};
    for (const MsgHook& hook : HooksFor(queue, HK_SENDMSG))
    {
        if (hook.sendProc != nullptr)
        {
            hook.sendProc(queue != nullptr ? queue->hab : 0, &smh, interThread ? TRUE : FALSE);
        }
    }
}

// One message for the queue's owner: a posted one, else a due timer, else a
// paint. Sent calls are served on the way.
bool Retrieve(Queue& queue, HWND hwndFilter, ULONG first, ULONG last, bool remove, bool wait,
              QMSG& out)
{
    const Filter filter = MakeFilter(hwndFilter, first, last);
    for (;;)
    {
        // Must be read before any source is examined. If seen is 7 and a message is posted just
        // after TakePosted looked, the count is 8 and WaitForArrival returns at once instead of
        // sleeping on it.
        const ULONG seen = queue.arrivals.load(std::memory_order_acquire);
        // Calls from other threads go first on every round, whatever the filter is, and even for a
        // peek that then finds nothing.
        ServeSentCalls(queue);
        if (TakePosted(queue, filter, remove, out))
        {
            return true;
        }
        // Input ranks below posted messages and above timers. The source is called without the
        // queue's lock held.
        if (InputSource input = gInputSource.load(std::memory_order_acquire);
            input != nullptr && input(queue, hwndFilter, first, last, remove, out))
        {
            return true;
        }
        // TakeTimer lowers this to the earliest matching timer still to come; if there is none,
        // the wait has no deadline from timers.
        Clock::time_point nextDue = Clock::time_point::max();
        if (TakeTimer(queue, filter, remove, out, nextDue))
        {
            return true;
        }
        if (PaintSource source = gPaintSource.load(std::memory_order_acquire);
            source != nullptr && source(queue, hwndFilter, first, last, remove, out, nextDue))
        {
            return true;
        }
        if (!wait)
        {
            return false;
        }
        // Waking is only a hint. The arrival may be a sent call or a message the filter refuses,
        // so the loop examines everything again.
        WaitForArrival(queue, seen, nextDue);
    }
}

// A thread without a queue gets a private one just to be woken through. It is not entered in the
// table, so no handle leads to it.
Queue& WaitQueue()
{
    if (tThread.queue)
    {
        return *tThread.queue;
    }
    if (!tThread.waitOnly)
    {
        tThread.waitOnly = std::make_shared<Queue>();
    }
    return *tThread.waitOnly;
}

std::shared_ptr<Queue> WaitQueuePtr()
{
    // Called for its side effect: it creates the private queue when the thread has none, so the
    // pointer returned below is not null.
    WaitQueue();
    return tThread.queue ? tThread.queue : tThread.waitOnly;
}

// Queues a call to another thread and blocks until it is answered. The target holds a plain
// pointer to this stack object, so the function must not return between the push and done becoming
// true.
MRESULT SendAcross(Queue& target, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    SentCall call;
    call.hwnd = hwnd;
    call.msg = msg;
    call.mp1 = mp1;
    call.mp2 = mp2;
    // This reference also keeps me and own valid if a call served during the wait destroys this
    // thread's queue.
    call.replyTo = WaitQueuePtr();
    {
        std::lock_guard lock(target.mutex);
        // Tested under the lock AbandonQueue uses; without that, a call could be added after the
        // last pending ones were answered and would wait forever.
        if (!target.alive.load(std::memory_order_relaxed))
        {
            SetError(PMERR_RECEIVER_GONE);
            return nullptr;
        }
        target.sent.push_back(&call);
        Signal(target);
    }
    Queue& me = *call.replyTo;
    Queue* own = tThread.queue.get();
    for (;;)
    {
        const ULONG seen = me.arrivals.load(std::memory_order_acquire);
        if (call.done.load(std::memory_order_acquire))
        {
            break;
        }
        // While this thread waits, the calls sent to its own windows run.
        if (own != nullptr && ServeSentCalls(*own))
        {
            continue;
        }
        // No deadline is needed to avoid a mutual wait. If A sends to B and B's procedure sends
        // back to A, that call signals A's queue, A serves it here, B goes on and then answers A.
        WaitForArrival(me, seen, Clock::time_point::max());
    }
    return call.result;
}

std::shared_ptr<AnchorBlock> CallerAnchor(HAB hab)
{
    // Accepts any anchor block in the table; it does not compare hab with the calling thread's
    // own.
    std::shared_ptr<AnchorBlock> anchor = AnchorBlocks().Find(hab);
    if (!anchor)
    {
        SetError(PMERR_INVALID_HAB);
    }
    return anchor;
}

} // namespace

// ---- shared with the rest of the window manager ----------------------------

std::shared_ptr<Queue> CurrentQueue()
{
    return tThread.queue;
}

// HMQ_CURRENT gives the calling thread's queue, which is null if it has none; any other value is
// looked up and may name another thread's queue.
std::shared_ptr<Queue> FindQueue(HMQ hmq)
{
    if (hmq == HMQ_CURRENT)
    {
        return tThread.queue;
    }
    return Queues().Find(hmq);
}

std::vector<std::shared_ptr<Queue>> AllQueues()
{
    return Queues().Snapshot();
}

bool IsAnchorBlock(HAB hab)
{
    return AnchorBlocks().Contains(hab);
}

void SetError(ERRORID error)
{
    // The error is kept per anchor block, so one raised on a thread that has none is dropped.
    if (tThread.anchor)
    {
        tThread.anchor->lastError.store(error, std::memory_order_relaxed);
    }
}

// Runs the pending calls in order of arrival until none is left and tells whether there was at
// least one. It has to run on the owner's thread, since the window procedures are called right
// here.
bool ServeSentCalls(Queue& queue)
{
    bool served = false;
    for (;;)
    {
        SentCall* call = nullptr;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.sent.empty())
            {
                return served;
            }
            call = queue.sent.front();
            // Removed before it runs and with the lock released afterwards: the procedure may
            // send, wait and enter this function again without running the same call twice or
            // blocking on the mutex.
            queue.sent.pop_front();
        }
        served = true;
        CompletionGuard guard{call};
        // This message does not reach the window procedure. It carries a request to destroy the
        // window over to the thread that owns it.
        MRESULT result = call->msg == kMsgDestroyWindow
                             ? MRFROMLONG(static_cast<LONG>(WinDestroyWindow(call->hwnd)))
                             : CallProcedure(call->hwnd, call->msg, call->mp1, call->mp2);
        // Disarm the guard before answering, or its destructor would use the call again after the
        // sender may have left with it.
        guard.call = nullptr;
        Complete(*call, result);
    }
}

// Finds the queue through the window, so it has to be called while the window can still be looked
// up.
void DropTimersOf(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window || !window->queue)
    {
        return;
    }
    Queue& queue = *window->queue;
    std::lock_guard lock(queue.mutex);
    std::erase_if(queue.timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

void RequestShutdown()
{
    for (const std::shared_ptr<Queue>& queue : Queues().Snapshot())
    {
        std::lock_guard lock(queue->mutex);
        // The pending flag limits each queue to one shutdown WM_QUIT at a time; it falls when that
        // message is taken or cancelled.
        if (!queue->alive.load(std::memory_order_relaxed) || queue->cancelShutdownAlways ||
            queue->shutdownPending)
        {
            continue;
        }
        QMSG quit = MakeMsg(0, WM_QUIT, nullptr, nullptr);
        quit.reserved = 1; // marks the shutdown's WM_QUIT for WinCancelShutdown
        queue->posted.push_back(quit);
        queue->shutdownPending = true;
        Signal(*queue);
    }
}

// Sends a waiting owner round Retrieve's loop again with nothing queued, so that it asks the input
// and paint sources anew.
void WakeQueue(Queue& queue)
{
    std::lock_guard lock(queue.mutex);
    Signal(queue);
}

void SetPaintSource(PaintSource source)
{
    gPaintSource.store(source, std::memory_order_release);
}

void SetInputSource(InputSource source)
{
    gInputSource.store(source, std::memory_order_release);
}

// Pumps messages until done says so. The test is made only between messages, so a state change
// elsewhere goes unnoticed until some message arrives.
bool RunModalLoop(HAB hab, ULONG msgf, bool (*done)(void* context), void* context)
{
    if (!tThread.queue || tThread.queue->hab != hab || done == nullptr)
    {
        SetError(PMERR_NO_MSG_QUEUE);
        return false;
    }
    QMSG qmsg{};
    while (!done(context))
    {
        const BOOL more = WinGetMsg(hab, &qmsg, 0, 0, 0);
        // The filter also sees WM_QUIT, before more is examined; if it swallows the message, the
        // loop carries on.
        if (WinCallMsgFilter(hab, &qmsg, msgf) != FALSE)
        {
            continue;
        }
        if (more == FALSE)
        {
            // Puts the WM_QUIT back for the enclosing message loop, which would otherwise not
            // learn that it has to end.
            WinPostMsg(0, WM_QUIT, qmsg.mp1, qmsg.mp2);
            return false;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    return true;
}

} // namespace pm

using namespace pm;

// ---- anchor blocks and queues ----------------------------------------------

HAB WinInitialize(ULONG /*flOptions*/)
{
    // Repeated calls on a thread return the same handle and are not counted, so a single
    // WinTerminate ends them all.
    if (tThread.anchor)
    {
        return tThread.anchor->handle;
    }
    controls::RegisterClasses();
    auto anchor = std::make_shared<AnchorBlock>();
    anchor->tid = dosthread::CurrentId();
    anchor->handle = AnchorBlocks().Add(anchor);
    if (anchor->handle == 0)
    {
        return 0;
    }
    tThread.anchor = anchor;
    return anchor->handle;
}

BOOL WinTerminate(HAB hab)
{
    if (!tThread.anchor || tThread.anchor->handle != hab)
    {
        return FALSE;
    }
    // The queue goes first, while the anchor block still exists for the window procedures that run
    // and for SetError.
    if (tThread.queue)
    {
        WinDestroyMsgQueue(tThread.queue->handle);
    }
    AnchorBlocks().Remove(hab);
    tThread.anchor.reset();
    return TRUE;
}

ERRORID WinGetLastError(HAB hab)
{
    std::shared_ptr<AnchorBlock> anchor = AnchorBlocks().Find(hab);
    if (!anchor)
    {
        return PMERR_INVALID_HAB;
    }
    // Reading resets the error: a second call with nothing in between returns PMERR_OK.
    return anchor->lastError.exchange(PMERR_OK, std::memory_order_relaxed);
}

HMQ WinCreateMsgQueue(HAB hab, LONG /*cmsg*/)
{
    if (!tThread.anchor || tThread.anchor->handle != hab)
    {
        SetError(PMERR_INVALID_HAB);
        return 0;
    }
    if (tThread.queue)
    {
        SetError(PMERR_MSG_QUEUE_ALREADY_EXISTS);
        return 0;
    }
    auto queue = std::make_shared<Queue>();
    queue->hab = hab;
    queue->tid = tThread.anchor->tid;
    queue->handle = Queues().Add(queue);
    if (queue->handle == 0)
    {
        return 0;
    }
    tThread.queue = queue;
    return queue->handle;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    // Only the calling thread's own queue can be destroyed, as the handle is compared with it
    // rather than looked up. The local copy keeps the queue alive after the reset below.
    std::shared_ptr<Queue> queue = tThread.queue;
    if (!queue || (hmq != queue->handle && hmq != HMQ_CURRENT))
    {
        SetError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    // Top-level windows first: each takes its children and owned windows along.
    for (HWND hwnd : WindowsOfQueue(*queue))
    {
        // Windows are destroyed while the queue is still alive, so their procedures can post and
        // send as usual; only then is the queue abandoned.
        WinDestroyWindow(hwnd);
    }
    AbandonQueue(*queue);
    Queues().Remove(queue->handle);
    tThread.queue.reset();
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        return 0;
    }
    // A window without a queue belongs to no particular thread here, so the caller's own anchor
    // block is the answer.
    if (!window->queue)
    {
        return tThread.anchor ? tThread.anchor->handle : 0;
    }
    return window->queue->hab;
}

// ---- messages --------------------------------------------------------------

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast)
{
    // The local reference keeps the queue alive if a sent call or hook destroys it during the
    // retrieval.
    std::shared_ptr<Queue> queue = tThread.queue;
    if (pqmsg == nullptr || !queue || queue->hab != hab)
    {
        SetError(queue ? PMERR_INVALID_PARAMETER : PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    for (;;)
    {
        // The result can be ignored: with wait set, Retrieve returns only once it has a message.
        Retrieve(*queue, hwndFilter, msgFirst, msgLast, true, true, *pqmsg);
        if (!CallMsgHooks(hab, queue.get(), HK_INPUT, *pqmsg, PM_REMOVE))
        {
            break;
        }
    }
    return pqmsg->msg == WM_QUIT ? FALSE : TRUE;
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl)
{
    std::shared_ptr<Queue> queue = tThread.queue;
    if (pqmsg == nullptr || !queue || queue->hab != hab || (fl & ~PM_REMOVE) != 0)
    {
        SetError(queue ? PMERR_INVALID_PARAMETER : PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    const bool remove = (fl & PM_REMOVE) != 0;
    for (;;)
    {
        if (!Retrieve(*queue, hwndFilter, msgFirst, msgLast, remove, false, *pqmsg))
        {
            return FALSE;
        }
        // Hooks are asked only about removed messages. A swallowed message that stayed in the
        // queue would be found again at once and the loop would not end.
        if (!remove || !CallMsgHooks(hab, queue.get(), HK_INPUT, *pqmsg, PM_REMOVE))
        {
            return TRUE;
        }
    }
}

MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg)
{
    std::shared_ptr<Queue> queue = tThread.queue;
    if (pqmsg == nullptr || !queue || queue->hab != hab)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Window> window = FindWindow(pqmsg->hwnd);
    // Only the owning thread may run a window's procedure; windows without a queue are open to
    // every thread that has one.
    if (!window || (window->queue && window->queue != queue))
    {
        SetError(PMERR_INVALID_HWND);
        return nullptr;
    }
    if (pmtrace::Active())
    {
        pmtrace::Record(pmtrace::Kind::Dispatched, window->handle, pqmsg->msg, pqmsg->mp1,
                        pqmsg->mp2);
    }
    std::shared_ptr<Window> keep = window;
    PFNWP proc;
    {
        // The lock covers just the read of the pointer. The procedure is called after it is
        // released, so it does not run with the tree locked.
        std::lock_guard lock(TreeLock());
        proc = window->proc;
    }
    return proc != nullptr ? proc(window->handle, pqmsg->msg, pqmsg->mp1, pqmsg->mp2) : nullptr;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (hwnd == 0)
    {
        std::shared_ptr<Queue> queue = tThread.queue;
        if (!queue)
        {
            SetError(PMERR_NO_MSG_QUEUE);
            return FALSE;
        }
        return PostTo(*queue, MakeMsg(0, msg, mp1, mp2)) ? TRUE : FALSE;
    }
    std::shared_ptr<Window> window = FindWindow(hwnd);
    // Posting needs a queue to hold the message, so a window without one is refused, although
    // WinSendMsg can call it directly.
    if (!window || !window->queue)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (pmtrace::Active())
    {
        pmtrace::Record(pmtrace::Kind::Posted, window->handle, msg, mp1, mp2);
    }
    return PostTo(*window->queue, MakeMsg(window->handle, msg, mp1, mp2)) ? TRUE : FALSE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    std::shared_ptr<Queue> queue = FindQueue(hmq);
    if (!queue)
    {
        SetError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    return PostTo(*queue, MakeMsg(0, msg, mp1, mp2)) ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return nullptr;
    }
    // A window without a queue counts as local, and its procedure runs on whichever thread sends.
    const bool sameThread = !window->queue || window->queue == tThread.queue;
    // Hooks run on the sender's thread before the message takes either route.
    CallSendHooks(window->handle, msg, mp1, mp2, !sameThread);
    if (sameThread)
    {
        return CallProcedure(window->handle, msg, mp1, mp2);
    }
    return SendAcross(*window->queue, window->handle, msg, mp1, mp2);
}

BOOL WinCancelShutdown(HMQ hmq, BOOL fCancelAlways)
{
    std::shared_ptr<Queue> queue = FindQueue(hmq);
    if (!queue)
    {
        SetError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    std::lock_guard lock(queue->mutex);
    if (fCancelAlways != FALSE)
    {
        queue->cancelShutdownAlways = true;
    }
    // Removes only the marked WM_QUIT; one the program posted itself has reserved 0 and stays. The
    // call succeeds even if no shutdown was pending.
    std::erase_if(queue->posted,
                  [](const QMSG& qmsg) { return qmsg.msg == WM_QUIT && qmsg.reserved != 0; });
    queue->shutdownPending = false;
    return TRUE;
}

BOOL WinQueryQueueStatus(HWND /*hwndDesktop*/)
{
    std::shared_ptr<Queue> queue = tThread.queue;
    if (!queue)
    {
        return FALSE;
    }
    std::lock_guard lock(queue->mutex);
    const auto now = Clock::now();
    const bool timerDue = std::any_of(queue->timers.begin(), queue->timers.end(),
                                      [now](const Timer& timer) { return timer.due <= now; });
    // Covers sent calls, posted messages and due timers; the input and paint sources are not
    // asked.
    return (!queue->sent.empty() || !queue->posted.empty() || timerDue) ? TRUE : FALSE;
}

// ---- timers ----------------------------------------------------------------

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    if (!CallerAnchor(hab))
    {
        return 0;
    }
    // A window's timer goes into the queue of the window, which may belong to another thread; with
    // hwnd 0 it goes into the caller's.
    std::shared_ptr<Queue> queue;
    HWND target = 0;
    if (hwnd == 0)
    {
        queue = tThread.queue;
    }
    else if (std::shared_ptr<Window> window = FindWindow(hwnd))
    {
        queue = window->queue;
        target = window->handle;
    }
    if (!queue)
    {
        SetError(hwnd == 0 ? PMERR_NO_MSG_QUEUE : PMERR_INVALID_HWND);
        return 0;
    }
    std::lock_guard lock(queue->mutex);
    if (!queue->alive.load(std::memory_order_relaxed))
    {
        return 0;
    }
    if (target == 0)
    {
        // Without a window the caller's id is ignored and the queue's counter supplies one, which
        // is returned for use with WinStopTimer.
        idTimer = queue->nextQueueTimer++;
    }
    const auto interval = std::chrono::milliseconds(dtTimeout);
    auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const Timer& timer)
                           { return timer.hwnd == target && timer.id == idTimer; });
    // Starting a window's timer again under the same id replaces its interval and restarts the
    // countdown rather than adding a second timer.
    if (it == queue->timers.end())
    {
        queue->timers.push_back(Timer{target, idTimer, interval, Clock::now() + interval});
    }
    else
    {
        it->interval = interval;
        it->due = Clock::now() + interval;
    }
    // The owner may be asleep until a later deadline. If it waits until 5000 and the new timer is
    // due at 1100, it must wake to work out the shorter wait.
    Signal(*queue);
    // A window timer may have id 0, but a return of 0 means failure, so TRUE is returned for it.
    return target == 0 || idTimer != 0 ? idTimer : TRUE;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer)
{
    if (!CallerAnchor(hab))
    {
        return FALSE;
    }
    std::shared_ptr<Queue> queue;
    HWND target = 0;
    if (hwnd == 0)
    {
        queue = tThread.queue;
    }
    else if (std::shared_ptr<Window> window = FindWindow(hwnd))
    {
        queue = window->queue;
        target = window->handle;
    }
    if (!queue)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    std::lock_guard lock(queue->mutex);
    // WM_TIMER messages are made on demand and not stored in posted, so removing the timer leaves
    // none behind in the queue.
    const auto removed = std::erase_if(queue->timers, [&](const Timer& timer)
                                       { return timer.hwnd == target && timer.id == idTimer; });
    if (removed == 0)
    {
        SetError(PMERR_TIMER_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// ---- hooks -----------------------------------------------------------------

namespace
{

// The hook list hmq names: 0 the system's, otherwise the queue's.
std::vector<MsgHook>* HookList(HMQ hmq, std::shared_ptr<Queue>& keep)
{
    if (hmq == 0)
    {
        return &SystemHooks();
    }
    // The caller's keep holds the queue, and with it the returned list, alive while the list is in
    // use.
    keep = FindQueue(hmq);
    return keep ? &keep->hooks : nullptr;
}

// Runs change on the hook list of the queue (or the system's) under the hook
// lock; FALSE when the anchor block or queue is not valid.
template <typename Change>
BOOL ChangeHooks(HAB hab, HMQ hmq, Change change)
{
    if (!CallerAnchor(hab))
    {
        return FALSE;
    }
    std::shared_ptr<Queue> keep;
    std::lock_guard lock(HookLock());
    std::vector<MsgHook>* hooks = HookList(hmq, keep);
    if (hooks == nullptr)
    {
        SetError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    // Runs with the hook lock held, so change must not call HooksFor or anything else that takes
    // that lock, which is not recursive.
    return change(*hooks);
}

BOOL SetHook(HAB hab, HMQ hmq, const MsgHook& hook)
{
    return ChangeHooks(hab, hmq,
                       [&](std::vector<MsgHook>& hooks) -> BOOL
                       {
                           // Appended at the end, which HooksFor reaches first. The same hook set
                           // twice is called twice and needs two releases.
                           hooks.push_back(hook);
                           if (hook.kind == HK_SENDMSG)
                           {
                               gSendHooks.fetch_add(1, std::memory_order_relaxed);
                           }
                           return TRUE;
                       });
}

BOOL ReleaseHook(HAB hab, HMQ hmq, const MsgHook& hook)
{
    return ChangeHooks(hab, hmq,
                       [&](std::vector<MsgHook>& hooks) -> BOOL
                       {
                           // Searches from the back, so of several equal entries the latest is
                           // removed.
                           auto it = std::find_if(hooks.rbegin(), hooks.rend(),
                                                  [&](const MsgHook& entry)
                                                  {
                                                      return entry.kind == hook.kind &&
                                                             entry.msgProc == hook.msgProc &&
                                                             entry.sendProc == hook.sendProc;
                                                  });
                           if (it == hooks.rend())
                           {
                               SetError(PMERR_INVALID_HOOK);
                               return FALSE;
                           }
                           // The base of a reverse iterator points one element further on. In a
                           // list A, B, C with it at B, it.base() is C and std::next(it).base() is
                           // B, the one to erase.
                           hooks.erase(std::next(it).base());
                           if (hook.kind == HK_SENDMSG)
                           {
                               gSendHooks.fetch_sub(1, std::memory_order_relaxed);
                           }
                           return TRUE;
                       });
}

bool IsMsgHookKind(LONG iHook)
{
    return iHook == HK_MSGFILTER || iHook == HK_INPUT;
}

} // namespace

BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFNMSGHOOK pfnHook, HMODULE /*hmod*/)
{
    // The kind has to fit the procedure type: an HK_SENDMSG entry with only msgProc set would be
    // skipped by CallSendHooks.
    if (pfnHook == nullptr || !IsMsgHookKind(iHook))
    {
        SetError(PMERR_INVALID_HOOK);
        return FALSE;
    }
    return SetHook(hab, hmq, MsgHook{iHook, pfnHook, nullptr});
}

BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFNSENDHOOK pfnHook, HMODULE /*hmod*/)
{
    if (pfnHook == nullptr || iHook != HK_SENDMSG)
    {
        SetError(PMERR_INVALID_HOOK);
        return FALSE;
    }
    return SetHook(hab, hmq, MsgHook{iHook, nullptr, pfnHook});
}

BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFNMSGHOOK pfnHook, HMODULE /*hmod*/)
{
    // The kind is not checked here; one that does not fit the procedure matches no entry set
    // through WinSetHook and ends in PMERR_INVALID_HOOK.
    return ReleaseHook(hab, hmq, MsgHook{iHook, pfnHook, nullptr});
}

BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFNSENDHOOK pfnHook, HMODULE /*hmod*/)
{
    return ReleaseHook(hab, hmq, MsgHook{iHook, nullptr, pfnHook});
}

BOOL WinCallMsgFilter(HAB hab, PQMSG pqmsg, ULONG msgf)
{
    if (pqmsg == nullptr || !CallerAnchor(hab))
    {
        return FALSE;
    }
    // A thread without a queue still gets the system's hooks. TRUE means a hook took the message,
    // and RunModalLoop then does not dispatch it.
    return CallMsgHooks(hab, tThread.queue.get(), HK_MSGFILTER, *pqmsg, msgf) ? TRUE : FALSE;
}
