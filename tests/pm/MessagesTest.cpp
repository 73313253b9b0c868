// Sending, posting, the order of a queue, timers, WM_QUIT and the hooks.
#include "PmThread.h"
#include "testing/MessageTrace.h"

#include <chrono>
#include <thread>
#include <vector>

using namespace pmtest;
using pmtrace::Kind;
using tracetest::Only;

namespace
{

class MessagesTest : public PmFixture
{
};

TEST_F(MessagesTest, SendToOwnWindowCallsProcedureDirectly)
{
    const HWND hwnd = MakeWindow();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_ADDONE, MPFROMLONG(41), nullptr)), 42u);
}

TEST_F(MessagesTest, SendToOtherThreadRunsOnThatThread)
{
    WindowThread other;
    const TID mine = LONGFROMMR(WinSendMsg(MakeWindow(), WM_WHOAMI, nullptr, nullptr));
    const TID theirs = LONGFROMMR(WinSendMsg(other.Window(), WM_WHOAMI, nullptr, nullptr));
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(other.Window(), WM_ADDONE, MPFROMLONG(-2), nullptr)),
              static_cast<ULONG>(-1));
}

// Each thread sends to the other's window while the other sends to its own:
// a waiting sender serves the calls made to it, so neither can block the other.
TEST_F(MessagesTest, CrossThreadSendsBothWaysAtOnceNeverDeadlock)
{
    constexpr int kRounds = 3000;
    const HWND mainWindow = MakeWindow();
    std::atomic<int> workerErrors{0};
    WindowThread other(
        [&](HAB, HWND hwnd)
        {
            for (int i = 0; i < kRounds; ++i)
            {
                if (LONGFROMMR(WinSendMsg(mainWindow, WM_ADDONE, MPFROMLONG(i), nullptr)) !=
                    ULONG(i + 1))
                {
                    ++workerErrors;
                }
            }
            WinPostMsg(mainWindow, WM_FINISHED, nullptr, MPFROMHWND(hwnd));
            return true;
        });
    int errors = 0;
    for (int i = 0; i < kRounds; ++i)
    {
        if (LONGFROMMR(WinSendMsg(other.Window(), WM_ADDONE, MPFROMLONG(i), nullptr)) !=
            ULONG(i + 1))
        {
            ++errors;
        }
    }
    QMSG qmsg{};
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0) && qmsg.msg != WM_FINISHED)
    {
        WinDispatchMsg(hab_, &qmsg);
    }
    EXPECT_EQ(qmsg.msg, WM_FINISHED);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(workerErrors.load(), 0);
}

// The other thread's procedure sends back to this thread, which is blocked in
// its own WinSendMsg: the call is served while it waits.
TEST_F(MessagesTest, SendBackToBlockedSenderIsServed)
{
    const HWND mainWindow = MakeWindow();
    WindowThread other;
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(
            LONGFROMMR(WinSendMsg(other.Window(), WM_RELAY, MPFROMLONG(i), MPFROMHWND(mainWindow))),
            ULONG(i + 1));
    }
}

TEST_F(MessagesTest, ThreadWithoutQueueCanSend)
{
    const HWND hwnd = MakeWindow();
    std::atomic<ULONG> answer{0};
    std::thread plain(
        [&] { answer = LONGFROMMR(WinSendMsg(hwnd, WM_ADDONE, MPFROMLONG(6), nullptr)); });
    AwaitSentCall(hmq_);
    QMSG qmsg{};
    WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_NOREMOVE); // serves the call
    plain.join();
    EXPECT_EQ(answer.load(), 7u);
}

TEST_F(MessagesTest, PostedMessagesKeepTheirOrderAndSentOnesComeFirst)
{
    const HWND hwnd = MakeWindow();
    tracetest::Recording recording(hwnd);
    for (ULONG i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(WinPostMsg(hwnd, WM_USER + 10 + i, MPFROMLONG(i), nullptr));
    }
    std::thread sender([hwnd] { WinSendMsg(hwnd, WM_USER + 20, nullptr, nullptr); });
    AwaitSentCall(hmq_);
    QMSG qmsg{};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
        WinDispatchMsg(hab_, &qmsg);
    }
    sender.join();
    std::vector<tracetest::Step> expected;
    for (ULONG i = 0; i < 5; ++i)
    {
        expected.push_back({Kind::Posted, hwnd, WM_USER + 10 + i, MPFROMLONG(i), nullptr});
    }
    expected.push_back({Kind::Sent, hwnd, WM_USER + 20});
    for (ULONG i = 0; i < 5; ++i)
    {
        expected.push_back({Kind::Dispatched, hwnd, WM_USER + 10 + i});
    }
    EXPECT_TRUE(tracetest::Matches(tracetest::Steps(recording.Take()), expected));
}

TEST_F(MessagesTest, FiltersPickWindowAndRange)
{
    const HWND a = MakeWindow();
    const HWND b = MakeWindow();
    const HWND child = MakeWindow(a);
    WinPostMsg(b, WM_USER + 1, nullptr, nullptr);
    WinPostMsg(child, WM_USER + 2, nullptr, nullptr);
    WinPostMsg(a, WM_USER + 3, nullptr, nullptr);
    WinPostMsg(b, WM_USER + 4, nullptr, nullptr);
    QMSG qmsg{};
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.hwnd, child); // a window filter takes its descendants too
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_USER + 3, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_USER + 3);
    // first > last: everything outside the range
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_USER + 3, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_USER + 4);
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_USER + 1);
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, QuitEndsGetMsgAndCanBePeekedAlone)
{
    const HWND hwnd = MakeWindow();
    WinPostMsg(hwnd, WM_USER + 1, nullptr, nullptr);
    ASSERT_TRUE(WinPostMsg(0, WM_QUIT, nullptr, nullptr));
    QMSG qmsg{};
    EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    EXPECT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_USER + 1);
    EXPECT_FALSE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(MessagesTest, WmCloseByDefaultQuitsTheQueue)
{
    const HWND hwnd = MakeWindow();
    WinSendMsg(hwnd, WM_CLOSE, nullptr, nullptr);
    QMSG qmsg{};
    EXPECT_FALSE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
}

TEST_F(MessagesTest, TimerComesOnlyWhenNothingElseWaitsAndNeverPilesUp)
{
    const HWND hwnd = MakeWindow();
    ASSERT_NE(WinStartTimer(hab_, hwnd, 7, 200), 0u);
    // Long enough for several intervals to pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    WinPostMsg(hwnd, WM_USER + 1, nullptr, nullptr);
    QMSG qmsg{};
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_USER + 1);
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_TIMER);
    EXPECT_EQ(qmsg.hwnd, hwnd);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), 7);
    // The missed intervals left no WM_TIMER behind.
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(WinStopTimer(hab_, hwnd, 7));
    EXPECT_FALSE(WinStopTimer(hab_, hwnd, 7));
}

TEST_F(MessagesTest, BlockedGetMsgWakesForTimer)
{
    const HWND hwnd = MakeWindow();
    ASSERT_NE(WinStartTimer(hab_, hwnd, 1, 5), 0u);
    QMSG qmsg{};
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_TIMER);
    WinDestroyWindow(hwnd);
    EXPECT_FALSE(WinStopTimer(hab_, hwnd, 1)); // went with its window
}

TEST_F(MessagesTest, QueueTimerGetsItsOwnId)
{
    const ULONG id = WinStartTimer(hab_, 0, 0, 1);
    ASSERT_NE(id, 0u);
    QMSG qmsg{};
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_TIMER);
    EXPECT_EQ(qmsg.hwnd, 0u);
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), id);
    EXPECT_TRUE(WinStopTimer(hab_, 0, id));
}

// ---- the message filter hook and the modal loop ----------------------------

struct HookLog
{
    std::vector<std::pair<ULONG, ULONG>> seen; // message, msgf
    ULONG swallow = 0;
};
HookLog gHookLog;

BOOL RecordingHook(HAB, PQMSG pqmsg, ULONG msgf)
{
    gHookLog.seen.emplace_back(pqmsg->msg, msgf);
    return pqmsg->msg == gHookLog.swallow ? TRUE : FALSE;
}

std::vector<ULONG> gDelivered;

MRESULT LoopProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg >= WM_USER)
    {
        gDelivered.push_back(msg);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool DeliveredFinished(void*)
{
    return !gDelivered.empty() && gDelivered.back() == WM_FINISHED;
}

class ModalLoopTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        gHookLog = {};
        gDelivered.clear();
        ASSERT_TRUE(WinRegisterClass(hab_, "PmTestLoop", LoopProc, 0, 0));
        ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, RecordingHook, 0));
    }
    void TearDown() override
    {
        EXPECT_TRUE(WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, RecordingHook, 0));
        PmFixture::TearDown();
    }
};

TEST_F(ModalLoopTest, HookSeesEveryMessageOfTheLoopAndMaySwallowIt)
{
    const HWND hwnd = MakeWindow(HWND_OBJECT, 0, "PmTestLoop");
    gHookLog.swallow = WM_USER + 11;
    WinPostMsg(hwnd, WM_USER + 10, nullptr, nullptr);
    WinPostMsg(hwnd, WM_USER + 11, nullptr, nullptr);
    WinPostMsg(hwnd, WM_FINISHED, nullptr, nullptr);
    EXPECT_TRUE(pm::RunModalLoop(hab_, MSGF_DIALOGBOX, DeliveredFinished, nullptr));
    const std::vector<std::pair<ULONG, ULONG>> expectedSeen{{WM_USER + 10, MSGF_DIALOGBOX},
                                                            {WM_USER + 11, MSGF_DIALOGBOX},
                                                            {WM_FINISHED, MSGF_DIALOGBOX}};
    EXPECT_EQ(gHookLog.seen, expectedSeen);
    EXPECT_EQ(gDelivered, (std::vector<ULONG>{WM_USER + 10, WM_FINISHED}));
}

TEST_F(ModalLoopTest, QuitPassingTheHookEndsTheLoopAndStaysQueued)
{
    MakeWindow(HWND_OBJECT, 0, "PmTestLoop");
    WinPostMsg(0, WM_QUIT, nullptr, nullptr);
    EXPECT_FALSE(pm::RunModalLoop(hab_, MSGF_DIALOGBOX, DeliveredFinished, nullptr));
    ASSERT_EQ(gHookLog.seen.size(), 1u);
    EXPECT_EQ(gHookLog.seen[0].first, WM_QUIT);
    QMSG qmsg{};
    EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(ModalLoopTest, QuitSwallowedByTheHookKeepsTheLoopRunning)
{
    const HWND hwnd = MakeWindow(HWND_OBJECT, 0, "PmTestLoop");
    gHookLog.swallow = WM_QUIT;
    WinPostMsg(0, WM_QUIT, nullptr, nullptr);
    WinPostMsg(hwnd, WM_FINISHED, nullptr, nullptr);
    EXPECT_TRUE(pm::RunModalLoop(hab_, MSGF_MESSAGEBOX, DeliveredFinished, nullptr));
    QMSG qmsg{};
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(ModalLoopTest, ReleasedHookSeesNothing)
{
    EXPECT_TRUE(WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, RecordingHook, 0));
    EXPECT_FALSE(WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, RecordingHook, 0));
    QMSG qmsg{};
    qmsg.msg = WM_USER;
    EXPECT_FALSE(WinCallMsgFilter(hab_, &qmsg, MSGF_DIALOGBOX));
    EXPECT_TRUE(gHookLog.seen.empty());
    EXPECT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, RecordingHook, 0));
}

// ---- threads that end ------------------------------------------------------

TEST_F(MessagesTest, SendToWindowOfEndedThreadFailsAtOnce)
{
    WindowThread ended([](HAB, HWND) { return false; }, /*destroyQueue=*/false);
    ended.Join();
    EXPECT_EQ(WinSendMsg(ended.Window(), WM_ADDONE, MPFROMLONG(1), nullptr), nullptr);
    EXPECT_FALSE(WinIsWindow(hab_, ended.Window()));
    EXPECT_FALSE(WinPostMsg(ended.Window(), WM_USER, nullptr, nullptr));
}

TEST_F(MessagesTest, SendPendingWhenReceiverEndsReturnsZero)
{
    WindowThread ending(
        [](HAB, HWND)
        {
            AwaitSentCall(HMQ_CURRENT);
            return false; // ends without serving the call
        },
        /*destroyQueue=*/false);
    EXPECT_EQ(WinSendMsg(ending.Window(), WM_ADDONE, MPFROMLONG(1), nullptr), nullptr);
    ending.Join();
}

TEST_F(MessagesTest, DestroyingAQueueDestroysItsWindows)
{
    WindowThread other;
    const HWND hwnd = other.Window();
    other.Quit();
    EXPECT_FALSE(WinIsWindow(hab_, hwnd));
    EXPECT_EQ(WinSendMsg(hwnd, WM_ADDONE, nullptr, nullptr), nullptr);
}

TEST_F(MessagesTest, DestroyFromAnotherThreadRunsOnTheOwner)
{
    WindowThread other;
    tracetest::Recording recording(other.Window());
    EXPECT_TRUE(WinDestroyWindow(other.Window()));
    EXPECT_FALSE(WinIsWindow(hab_, other.Window()));
    EXPECT_TRUE(tracetest::Matches(Only(recording.Take(), {WM_DESTROY}),
                                   {{Kind::Sent, other.Window(), WM_DESTROY}}));
}

// ---- shutdown --------------------------------------------------------------

TEST_F(MessagesTest, CancelShutdownKeepsTheShutdownQuitAway)
{
    WindowThread plain;
    QMSG qmsg{};
    ASSERT_TRUE(WinCancelShutdown(hmq_, TRUE));
    pm::RequestShutdown();
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    plain.Join(); // the other queue got the WM_QUIT and its loop ended
}

TEST_F(MessagesTest, CancelShutdownOnceTakesThePendingQuit)
{
    pm::RequestShutdown();
    QMSG qmsg{};
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    ASSERT_TRUE(WinCancelShutdown(hmq_, FALSE));
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    pm::RequestShutdown(); // not cancelled for good
    EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// ---- broadcasting ----------------------------------------------------------

TEST_F(MessagesTest, BroadcastReachesChildrenOrDescendants)
{
    const HWND parent = MakeWindow();
    const HWND child = MakeWindow(parent);
    const HWND grandchild = MakeWindow(child);
    {
        tracetest::Recording recording;
        WinBroadcastMsg(parent, WM_USER + 5, nullptr, nullptr, BMSG_SEND);
        EXPECT_TRUE(tracetest::Matches(Only(recording.Take(), {WM_USER + 5}),
                                       {{Kind::Sent, child, WM_USER + 5}}));
    }
    {
        tracetest::Recording recording;
        WinBroadcastMsg(parent, WM_USER + 5, nullptr, nullptr, BMSG_SEND | BMSG_DESCENDANTS);
        EXPECT_TRUE(tracetest::Matches(
            Only(recording.Take(), {WM_USER + 5}),
            {{Kind::Sent, child, WM_USER + 5}, {Kind::Sent, grandchild, WM_USER + 5}}));
    }
    {
        tracetest::Recording recording;
        ASSERT_TRUE(WinRegisterClass(hab_, "PmTestFrame", EchoProc, CS_FRAME, 0));
        const HWND frame = MakeWindow(child, 0, "PmTestFrame");
        WinBroadcastMsg(parent, WM_USER + 7, nullptr, nullptr,
                        BMSG_SEND | BMSG_DESCENDANTS | BMSG_FRAMEONLY);
        EXPECT_TRUE(tracetest::Matches(Only(recording.Take(), {WM_USER + 7}),
                                       {{Kind::Sent, frame, WM_USER + 7}}));
        WinDestroyWindow(frame);
    }
    {
        // Every queue gets the message for no window; this thread's too.
        EXPECT_TRUE(WinBroadcastMsg(parent, WM_USER + 8, nullptr, nullptr, BMSG_POSTQUEUE));
        QMSG qmsg{};
        ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_USER + 8, WM_USER + 8, PM_REMOVE));
        EXPECT_EQ(qmsg.hwnd, 0u);
    }
    {
        tracetest::Recording recording;
        WinBroadcastMsg(parent, WM_USER + 6, nullptr, nullptr, BMSG_POST | BMSG_DESCENDANTS);
        EXPECT_TRUE(tracetest::Matches(
            Only(recording.Take(), {WM_USER + 6}),
            {{Kind::Posted, child, WM_USER + 6}, {Kind::Posted, grandchild, WM_USER + 6}}));
    }
}

} // namespace

namespace
{

std::vector<std::pair<ULONG, BOOL>> gSendHookSeen;

void SendHook(HAB, PSMHSTRUCT psmh, BOOL fInterTask)
{
    gSendHookSeen.emplace_back(psmh->msg, fInterTask);
}

BOOL DropSecondInput(HAB, PQMSG pqmsg, ULONG)
{
    return pqmsg->msg == WM_USER + 2 ? TRUE : FALSE;
}

TEST_F(MessagesTest, SendHookSeesSendsAndInputHookMayDropPostedMessages)
{
    const HWND hwnd = MakeWindow();
    gSendHookSeen.clear();
    ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_SENDMSG, SendHook, 0));
    WinSendMsg(hwnd, WM_USER + 1, nullptr, nullptr);
    ASSERT_TRUE(WinReleaseHook(hab_, HMQ_CURRENT, HK_SENDMSG, SendHook, 0));
    WinSendMsg(hwnd, WM_USER + 2, nullptr, nullptr);
    EXPECT_EQ(gSendHookSeen, (std::vector<std::pair<ULONG, BOOL>>{{WM_USER + 1, FALSE}}));

    ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_INPUT, DropSecondInput, 0));
    for (ULONG msg : {WM_USER + 1, WM_USER + 2, WM_USER + 3})
    {
        WinPostMsg(hwnd, msg, nullptr, nullptr);
    }
    QMSG qmsg{};
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_USER + 1);
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_USER + 3);
    EXPECT_TRUE(WinReleaseHook(hab_, HMQ_CURRENT, HK_INPUT, DropSecondInput, 0));
    EXPECT_FALSE(WinSetHook(hab_, HMQ_CURRENT, HK_SENDMSG, DropSecondInput, 0));
}

} // namespace
