// Framework threads: their start, their end message, EndThread, the counted
// references and the misuse boxes.
#include "foundation/Thread.h"

#include "dos/Threads.h"
#include "framework/FrameworkMessages.h"
#include "framework/WindowDesc.h"
#include "pm/WindowManager.h"
#include "pm/controls/MessageBox.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr PCSZ kNotifyClass = "ThreadTestNotify";

// ---- what the notify window saw ---------------------------------------------

struct EndSeen
{
    Thread* thread;
    LONG code;
    bool wasExpected;   // SameThread with gExpected
    LONG objectsInside; // ThreadObjectCount while the message was handled
};

std::vector<EndSeen> gEnds;
ThreadRef gExpected;

MRESULT NotifyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_GUITHREADENDED)
    {
        ThreadRef ended(static_cast<Thread*>(PVOIDFROMMP(mp1)));
        gEnds.push_back({ended.Get(), static_cast<LONG>(LONGFROMMP(mp2)),
                         SameThread(ended, gExpected), ThreadObjectCount()});
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ---- the message boxes ---------------------------------------------------------

struct BoxSeen
{
    std::string caption;
    std::string text;
};

std::mutex gBoxLock;
std::vector<BoxSeen> gBoxes;

// Every message box is recorded and answered with OK.
void AnswerBox(const pm::msgbox::Shown& box)
{
    {
        std::lock_guard lock(gBoxLock);
        gBoxes.push_back({box.caption, box.text});
    }
    WinPostMsg(box.hwnd, WM_COMMAND, MPFROMSHORT(MBID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

std::vector<BoxSeen> TakeBoxes()
{
    std::lock_guard lock(gBoxLock);
    return std::exchange(gBoxes, {});
}

// ---- thread functions ------------------------------------------------------------
//
// They take no argument: what they share with the test is global. A function
// that ends itself waits for the test to hand it its own ThreadRef.

ThreadRef gSelf;
std::counting_semaphore<8> gGo(0);
std::atomic<bool> gRan{false};
std::atomic<bool> gAfterEnd{false};
std::atomic<bool> gUnwound{false};
std::atomic<bool> gHadQueue{false};
std::atomic<HWND> gDescWindow{0};
std::atomic<bool> gDescListed{false};
// The heap descriptor of ListDescriptorsThenEnd, which never returns to free it.
std::atomic<WindowDesc*> gHeapDesc{nullptr};

std::binary_semaphore gReady(0);
std::atomic<bool> gSawQuit{false};

struct UnwindMark
{
    ~UnwindMark() { gUnwound = true; }
};

void JustReturn()
{
    gRan = true;
}

void WaitThenReturn()
{
    gGo.acquire();
    gRan = true;
}

void CheckPmThenReturn()
{
    // A window thread: it can make windows of its own.
    const HWND hwnd =
        WinCreateWindow(HWND_OBJECT, WC_FRAME, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
    gHadQueue = hwnd != 0;
    WinDestroyWindow(hwnd);
}

// Tells the test it runs, waits, and looks for a WM_QUIT in its queue.
void LookForQuit()
{
    gReady.release();
    gGo.acquire();
    QMSG qmsg{};
    gSawQuit = WinPeekMsg(WinQueryAnchorBlock(HWND_DESKTOP), &qmsg, 0, WM_QUIT, WM_QUIT,
                          PM_REMOVE) != FALSE;
}

void EndWithThree()
{
    UnwindMark mark;
    gGo.acquire();
    EndThread(gSelf, 3);
    gAfterEnd = true;
}

// Lists a descriptor on the heap and one on the stack, then ends by itself.
void ListDescriptorsThenEnd()
{
    auto* onHeap = new WindowDesc;
    onHeap->hwnd = gDescWindow.load();
    gHeapDesc = onHeap;
    WindowDesc onStack;
    onStack.hwnd = gDescWindow.load();
    gDescListed = FindDescByWindow(gDescWindow.load()) != nullptr;
    gGo.acquire();
    EndThread(gSelf, 0);
}

// ---- the fixture ---------------------------------------------------------------------

class ThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, 0u);
        hmq_ = WinCreateMsgQueue(hab_, 32);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinRegisterClass(hab_, kNotifyClass, NotifyProc, 0, 0));
        notify_ = WinCreateWindow(HWND_OBJECT, kNotifyClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                  nullptr, nullptr);
        ASSERT_NE(notify_, 0u);
        desc_.hwnd = notify_;
        desc_.client = notify_;
        pm::msgbox::SetObserver(AnswerBox);
        gEnds.clear();
        TakeBoxes();
        gRan = false;
        gAfterEnd = false;
        gUnwound = false;
        baseline_ = ThreadObjectCount();
    }
    void TearDown() override
    {
        gSelf = ThreadRef();
        gExpected = ThreadRef();
        pm::msgbox::SetObserver(nullptr);
        WinDestroyWindow(notify_);
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }

    void Pump()
    {
        QMSG qmsg{};
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE))
        {
            WinDispatchMsg(hab_, &qmsg);
        }
    }
    // Dispatches the test thread's messages until done() holds; false when it
    // does not come to that in a long while (a hang, not a slow machine).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            Pump();
            if (done())
            {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The thread has gone altogether, and what it posted is dispatched.
    bool EndOfThread(TID tid)
    {
        dosthread::ThreadFacts facts;
        const bool gone = PumpUntil([&] { return !dosthread::Find(tid, facts); });
        Pump();
        return gone;
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND notify_ = 0;
    WindowDesc desc_;
    LONG baseline_ = 0;
};

TEST_F(ThreadTest, ReturningFunctionEndsWithCodeZeroOnce)
{
    gExpected = StartThread(JustReturn, 0, desc_);
    Thread* thread = gExpected.Get();
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(thread->threadId, kNoThread);
    EXPECT_EQ(thread->notifyWindow, notify_);
    ASSERT_TRUE(EndOfThread(thread->threadId));
    EXPECT_TRUE(gRan);
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(gEnds[0].thread, thread);
    EXPECT_EQ(gEnds[0].code, 0);
    EXPECT_TRUE(gEnds[0].wasExpected);
    EXPECT_FALSE(IsRunning(thread));
    EXPECT_TRUE(thread->ended);
    EXPECT_EQ(thread->refCount, 1); // gExpected's alone
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ThreadTest, ThreadCanUseWindows)
{
    gExpected = StartThread(CheckPmThenReturn, 0, desc_);
    ASSERT_TRUE(EndOfThread(gExpected.Get()->threadId));
    EXPECT_TRUE(gHadQueue);
    ASSERT_EQ(gEnds.size(), 1u);
}

TEST_F(ThreadTest, SystemShutdownDoesNotQuitTheThread)
{
    gSawQuit = true;
    gExpected = StartThread(LookForQuit, 0, desc_);
    gReady.acquire();
    pm::RequestShutdown();
    gGo.release();
    ASSERT_TRUE(EndOfThread(gExpected.Get()->threadId));
    EXPECT_FALSE(gSawQuit);
    ASSERT_EQ(gEnds.size(), 1u);
}

TEST_F(ThreadTest, EndThreadGivesItsCodeAndDoesNotReturn)
{
    gSelf = StartThread(EndWithThree, 0, desc_);
    gExpected = gSelf;
    Thread* thread = gSelf.Get();
    ASSERT_TRUE(IsRunning(thread));
    gGo.release();
    ASSERT_TRUE(EndOfThread(thread->threadId));
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(gEnds[0].code, 3);
    EXPECT_TRUE(gEnds[0].wasExpected);
    EXPECT_FALSE(gAfterEnd);
    EXPECT_TRUE(gUnwound); // the thread's stack was unwound
    EXPECT_FALSE(IsRunning(thread));
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ThreadTest, EndCodesKeepTheir32Bits)
{
    // The code travels in a pointer-sized parameter and comes back signed.
    for (LONG code : {LONG(-1), LONG(1), LONG(0x7FFFFFFF), LONG(-0x7FFFFFFF - 1)})
    {
        static LONG sCode;
        sCode = code;
        gEnds.clear();
        gSelf = StartThread(
            []
            {
                gGo.acquire();
                EndThread(gSelf, sCode);
            },
            0, desc_);
        const TID tid = gSelf.Get()->threadId;
        gGo.release();
        ASSERT_TRUE(EndOfThread(tid));
        ASSERT_EQ(gEnds.size(), 1u);
        EXPECT_EQ(gEnds[0].code, code);
    }
}

TEST_F(ThreadTest, StartOnAHandleInUseShowsTheBoxAndKeepsTheOldThread)
{
    ThreadRef handle = StartThread(WaitThenReturn, 0, desc_);
    Thread* old = handle.Get();
    const TID tid = old->threadId;
    const LONG refs = old->refCount;
    const LONG objects = ThreadObjectCount();

    EXPECT_EQ(Start(handle, JustReturn, 0, notify_), 0);
    const std::vector<BoxSeen> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Runtime Error");
    EXPECT_EQ(boxes[0].text,
              "ErrCode: 00000006\nSubCode: 00000000 \nCause: Thread already started.");
    EXPECT_EQ(handle.Get(), old);
    EXPECT_EQ(old->threadId, tid);
    EXPECT_EQ(old->refCount, refs);
    EXPECT_EQ(old->notifyWindow, notify_);
    EXPECT_TRUE(IsRunning(old));
    EXPECT_EQ(ThreadObjectCount(), objects);

    gGo.release();
    ASSERT_TRUE(EndOfThread(tid));
    EXPECT_EQ(gEnds.size(), 1u);
}

TEST_F(ThreadTest, EndThreadWithoutItsRunningThreadShowsTheBoxAndReturns)
{
    ThreadRef running = StartThread(WaitThenReturn, 0, desc_);
    ThreadRef ended = StartThread(JustReturn, 0, desc_);
    ASSERT_TRUE(EndOfThread(ended.Get()->threadId));
    gEnds.clear();

    struct Case
    {
        const char* what;
        ThreadRef handle;
    };
    const Case cases[] = {
        {"an empty handle", ThreadRef()},
        {"a thread that has ended", ended},
        // Another thread's end would take this thread's queue with it.
        {"a thread running elsewhere", running},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EndThread(c.handle, 5);
        const std::vector<BoxSeen> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Runtime Error");
        EXPECT_EQ(boxes[0].text,
                  "ErrCode: 00000007\nSubCode: 00000000 \nCause: Thread not started.");
    }
    // Nothing ended, and this thread's queue still works.
    EXPECT_TRUE(IsRunning(running.Get()));
    EXPECT_TRUE(WinPostMsg(notify_, WM_NULL, nullptr, nullptr));
    gGo.release();
    ASSERT_TRUE(EndOfThread(running.Get()->threadId));
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(gEnds[0].code, 0);
}

TEST_F(ThreadTest, SameThreadComparesThreadIds)
{
    ThreadRef first = StartThread(WaitThenReturn, 0, desc_);
    ThreadRef second = StartThread(WaitThenReturn, 0, desc_);
    const ThreadRef copy = first;
    const ThreadRef empty;
    const ThreadRef alsoEmpty;
    struct Case
    {
        const char* what;
        const ThreadRef& a;
        const ThreadRef& b;
        bool same;
    };
    const Case cases[] = {
        {"two empty handles", empty, alsoEmpty, true}, {"empty and a thread", empty, first, false},
        {"a thread and empty", first, empty, false},   {"a handle and its copy", first, copy, true},
        {"two threads", first, second, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SameThread(c.a, c.b), c.same);
    }
    gGo.release(2);
    ASSERT_TRUE(EndOfThread(first.Get()->threadId));
    ASSERT_TRUE(EndOfThread(second.Get()->threadId));
    // Ended, they keep their ids.
    EXPECT_TRUE(SameThread(first, copy));
    EXPECT_FALSE(SameThread(first, second));
}

TEST_F(ThreadTest, ObjectIsFreedWithItsLastReference)
{
    ThreadRef page = StartThread(WaitThenReturn, 0, desc_);
    Thread* thread = page.Get();
    EXPECT_EQ(ThreadObjectCount(), baseline_ + 1);
    EXPECT_EQ(thread->refCount, 2); // the handle's and the running thread's
    {
        ThreadRef copy = page;
        ThreadRef assigned;
        assigned = copy;
        EXPECT_EQ(thread->refCount, 4);
        assigned = assigned;
        assigned = copy;
        EXPECT_EQ(thread->refCount, 4);
    }
    EXPECT_EQ(thread->refCount, 2);
    gExpected = page;
    gGo.release();
    ASSERT_TRUE(EndOfThread(thread->threadId));
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(thread->refCount, 2); // page and gExpected
    gExpected = ThreadRef();
    EXPECT_EQ(ThreadObjectCount(), baseline_ + 1);

    // A new search replaces the page's handle: the old object goes.
    ThreadRef next = StartThread(WaitThenReturn, 0, desc_);
    EXPECT_FALSE(SameThread(page, next));
    page = next;
    EXPECT_EQ(ThreadObjectCount(), baseline_ + 1);
    gGo.release();
    ASSERT_TRUE(EndOfThread(next.Get()->threadId));
    page = ThreadRef();
    next = ThreadRef();
    EXPECT_EQ(ThreadObjectCount(), baseline_);
}

TEST_F(ThreadTest, EndMessageKeepsTheObjectWhenEveryHandleHasGone)
{
    // The page's handle is replaced (a new search after Stop) before the old
    // thread's end message is handled: the message still names a live object.
    ThreadRef page = StartThread(WaitThenReturn, 0, desc_);
    const TID tid = page.Get()->threadId;
    gGo.release();
    dosthread::ThreadFacts facts;
    while (dosthread::Find(tid, facts))
    {
        std::this_thread::yield(); // not dispatching: the message waits
    }
    page = ThreadRef();
    EXPECT_EQ(ThreadObjectCount(), baseline_ + 1);
    ASSERT_TRUE(PumpUntil([] { return !gEnds.empty(); }));
    ASSERT_EQ(gEnds.size(), 1u);
    EXPECT_EQ(gEnds[0].code, 0);
    EXPECT_EQ(gEnds[0].objectsInside, baseline_ + 1);
    EXPECT_EQ(ThreadObjectCount(), baseline_); // freed with the handler's handle
}

TEST_F(ThreadTest, NotifyWindowDestroyedBeforeTheEndGetsNoMessage)
{
    const HWND other = WinCreateWindow(HWND_OBJECT, kNotifyClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                       nullptr, nullptr);
    WindowDesc desc;
    desc.client = other;
    ThreadRef handle = StartThread(WaitThenReturn, 0, desc);
    WinDestroyWindow(other);
    gGo.release();
    ASSERT_TRUE(EndOfThread(handle.Get()->threadId));
    EXPECT_TRUE(gEnds.empty());
    EXPECT_FALSE(IsRunning(handle.Get()));
    EXPECT_EQ(handle.Get()->refCount, 1);
    handle = ThreadRef();
    EXPECT_EQ(ThreadObjectCount(), baseline_);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ThreadTest, NoNotifyWindowEndsQuietly)
{
    WindowDesc none; // no client
    ThreadRef handle = StartThread(JustReturn, 0, none);
    ASSERT_TRUE(EndOfThread(handle.Get()->threadId));
    EXPECT_TRUE(gEnds.empty());
    handle = ThreadRef();
    EXPECT_EQ(ThreadObjectCount(), baseline_);
}

TEST_F(ThreadTest, DescriptorsOfTheThreadGoWithItsEnd)
{
    const HWND named = WinCreateWindow(HWND_OBJECT, kNotifyClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                       nullptr, nullptr);
    gDescWindow = named;
    gDescListed = false;
    gSelf = StartThread(ListDescriptorsThenEnd, 0, desc_);
    const TID tid = gSelf.Get()->threadId;
    // The test's own descriptor of the notify window stays.
    ASSERT_NE(FindDescByWindow(notify_), nullptr);
    gGo.release();
    ASSERT_TRUE(EndOfThread(tid));
    EXPECT_TRUE(gDescListed);
    EXPECT_EQ(FindDescByWindow(named), nullptr);
    EXPECT_NE(FindDescByWindow(notify_), nullptr);
    ASSERT_EQ(gEnds.size(), 1u);
    delete gHeapDesc.exchange(nullptr);
    WinDestroyWindow(named);
}

} // namespace
