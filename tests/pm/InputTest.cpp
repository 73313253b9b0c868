// The input path: the system queue, its routing to the windows and their
// threads, the capture, hit-testing, double clicks and the default handling of
// the input messages.
#include "pm/Input.h"

#include "PmThread.h"
#include "driver/headless/HeadlessState.h"
#include "pm/InputInternal.h"
#include "testing/MessageTrace.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;
using namespace std::chrono_literals;

// Both classes run InputProc and differ only in the CS_HITTEST style given at registration. The
// hit-test cases build their overlapping siblings from the second one, so that gHitAnswers decides
// which of them gets the mouse.
constexpr PCSZ kInputClass = "PmTestInput";
constexpr PCSZ kHitTestClass = "PmTestHitTest";
constexpr ULONG WM_POSTED = WM_USER + 20;
constexpr ULONG WM_SENT = WM_USER + 21;

// What the windows of the input class do.
HWND gTabMovesFocusTo = 0;        // a Tab moves the focus there
std::map<HWND, LONG> gHitAnswers; // WM_HITTEST answers; HT_NORMAL when absent
HPOINTER gOwnerPointer = 0;       // the answer to WM_CONTROLPOINTER
HWND gActiveAtPress = 0;          // the active window when a press arrived
bool gSizedFromDesktop = false;   // ApplyingDesktopChange() during WM_SIZE: never

// The messages that reached windows of other threads: where they ran.
struct Mailbox
{
    struct Letter
    {
        // The thread is the one the window procedure ran on, which is what the cross-thread test
        // compares.
        HWND hwnd;
        ULONG msg;
        std::thread::id thread;
    };

    void Put(HWND hwnd, ULONG msg)
    {
        // Runs inside the window procedure, so get_id() names the thread that took the message.
        // The lock is still held at notify_all(), so a waiter goes on only once Put() has
        // returned.
        std::lock_guard lock(mutex);
        letters.push_back({hwnd, msg, std::this_thread::get_id()});
        arrived.notify_all();
    }
    // The first letter of msg; it waits for it, but not forever.
    std::optional<Letter> Await(ULONG msg)
    {
        // Returns a copy of the earliest matching letter and leaves it in the box, so a second
        // wait for the same message finds the same letter again. The result is empty when the time
        // runs out.
        std::unique_lock lock(mutex);
        std::optional<Letter> found;
        // The predicate runs before the first wait, so a letter that came before the call is found
        // at once. It runs under the lock, which makes reading letters possible while other
        // threads call Put().
        arrived.wait_for(lock, 10s,
                         [&]
                         {
                             for (const Letter& letter : letters)
                             {
                                 if (letter.msg == msg)
                                 {
                                     found = letter;
                                     return true;
                                 }
                             }
                             return false;
                         });
        return found;
    }

    // Guards letters. Window procedures on several threads write there, so SetUp() takes it too
    // before it clears them.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Letter> letters;
};

Mailbox gMailbox;

bool IsMouseMessage(ULONG msg)
{
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSEWHEEL;
}

// Records keys and first-button presses in the mailbox whatever the thread, then answers. Mouse
// messages without a case of their own end here with TRUE; the remaining ones go on to
// WinDefWindowProc.
MRESULT InputProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CHAR || msg == WM_BUTTON1DOWN)
    {
        gMailbox.Put(hwnd, msg);
    }
    switch (msg)
    {
    case WM_CHAR:
        // The high half of mp2 carries the virtual key and the low half the character.
        if (gTabMovesFocusTo != 0 && SHORT2FROMMP(mp2) == VK_TAB)
        {
            // The focus moves while the Tab is being dispatched, so a key typed earlier but still
            // waiting must find the new focus window.
            WinSetFocus(HWND_DESKTOP, gTabMovesFocusTo);
        }
        // TRUE marks the key as taken, which is the answer the owner chain test expects to get
        // back through its senders.
        return MRFROMLONG(TRUE);
    case WM_HITTEST:
    {
        // find() leaves the map as it is, where the index operator would add an entry for each
        // window asked.
        auto it = gHitAnswers.find(hwnd);
        return MRFROMSHORT(static_cast<USHORT>(it != gHitAnswers.end() ? it->second : HT_NORMAL));
    }
    case WM_CONTROLPOINTER:
        return MRFROMLONG(static_cast<LONG>(gOwnerPointer));
    case WM_CLOSE:
        // Answering here keeps the message from the default handling; the desktop test goes on
        // using the window after its close request.
        return nullptr;
    case WM_SIZE:
        // Each WM_SIZE overwrites the flag, so a test reads what the last one saw.
        gSizedFromDesktop = pm::ApplyingDesktopChange();
        return nullptr;
    default:
        if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN)
        {
            // Sampled while the press is being handled, so the value tells whether the activation
            // came before the press and not merely by the end of the test.
            gActiveAtPress = WinQueryActiveWindow(HWND_DESKTOP);
        }
        return IsMouseMessage(msg) ? MRFROMLONG(TRUE) : WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MPARAM Point(SHORT x, SHORT y)
{
    // The casts keep the bit pattern of negative coordinates: Point(-40, 140) packs 0xFFD8 in the
    // low half and 0x008C in the high half.
    return MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(y));
}

// Each test makes its windows with Make(), feeds input through pm::input, lets Pump() dispatch it
// on the test thread and then compares the recorded trace. The recording has to start before the
// input and be taken after the pumping.
class InputTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kInputClass, InputProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kHitTestClass, InputProc, CS_HITTEST, 0));
        // The globals outlive a test, so each one starts from the neutral answers. Handles left in
        // gHitAnswers would name windows that are gone.
        gTabMovesFocusTo = 0;
        gHitAnswers.clear();
        gOwnerPointer = 0;
        gActiveAtPress = 0;
        gSizedFromDesktop = false;
        // Keys go to the focus window, so a test that sets none must find none.
        WinSetFocus(HWND_DESKTOP, 0);
        {
            std::lock_guard lock(gMailbox.mutex);
            gMailbox.letters.clear();
        }
    }
    void TearDown() override
    {
        // Capture and focus are released while their windows still exist. The queue is pumped
        // after the windows are destroyed, and before the base class ends, because Pump() needs
        // hab_.
        WinSetCapture(HWND_DESKTOP, 0);
        WinSetFocus(HWND_DESKTOP, 0);
        for (HWND hwnd : tops_)
        {
            WinDestroyWindow(hwnd);
        }
        Pump();
        PmFixture::TearDown();
    }

    // HWND_TOP puts each new window above its earlier siblings, so where two overlap the one made
    // last is on top. The position is relative to the parent, and nothing here checks the returned
    // handle.
    HWND Make(HWND parent, LONG x, LONG y, LONG cx, LONG cy, PCSZ cls = kInputClass, ULONG id = 0)
    {
        const HWND hwnd = WinCreateWindow(parent, cls, "", WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP,
                                          id, nullptr, nullptr);
        // Only top-level windows are noted for TearDown(); children are destroyed along with their
        // parent.
        if (parent == HWND_DESKTOP)
        {
            tops_.push_back(hwnd);
        }
        return hwnd;
    }

    // Dispatches what is there; the timers go after their first message.
    void Pump()
    {
        // Never blocks: it returns as soon as nothing is waiting, so it handles only the messages
        // of the test thread that are there by then.
        QMSG qmsg{};
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE))
        {
            if (qmsg.msg == WM_TIMER)
            {
                // mp1 carries the timer id. A timer with a short interval could otherwise have a
                // new message ready on each turn and keep the loop from ending.
                WinStopTimer(hab_, qmsg.hwnd, SHORT1FROMMP(qmsg.mp1));
            }
            WinDispatchMsg(hab_, &qmsg);
        }
    }

    std::vector<HWND> tops_;
};

// The dispatched messages of a trace among msgs.
std::vector<tracetest::Step> Dispatched(const std::vector<pmtrace::Entry>& entries,
                                        std::initializer_list<ULONG> msgs)
{
    // Leaves out the posted and sent entries and keeps the order of the trace, so a message that
    // was both posted and dispatched counts once.
    std::vector<tracetest::Step> steps;
    for (const tracetest::Step& step : tracetest::Only(entries, msgs))
    {
        if (step.kind == Kind::Dispatched)
        {
            steps.push_back(step);
        }
    }
    return steps;
}

// ---- keys ------------------------------------------------------------------

TEST_F(InputTest, KeysGoToTheFocusAndFollowItWhenItMoves)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND first = Make(top, 0, 0, 10, 10);
    const HWND second = Make(top, 20, 0, 10, 10);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, first));
    gTabMovesFocusTo = second;
    tracetest::Recording recording;
    // Both keys wait in the system queue before the first is dispatched.
    pm::input::Key(0, VK_TAB, U'\t', 0x0F);
    pm::input::Key(0, 0, U'x', 0x2D);
    // Still pending, so neither key has been routed yet when the focus moves.
    EXPECT_TRUE(pm::input::Pending());
    Pump();
    EXPECT_FALSE(pm::input::Pending());
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, first, WM_CHAR},
        {Kind::Dispatched, second, WM_CHAR},
    };
    EXPECT_TRUE(tracetest::Matches(Dispatched(recording.Take(), {WM_CHAR}), expected));
}

TEST_F(InputTest, KeysThatNoWindowCanTakeAreDropped)
{
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), 0u);
    pm::input::Key(0, 0, U'a', 0);
    // The key is dropped at once and not kept for a window that gets the focus later.
    EXPECT_FALSE(pm::input::Pending());
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, top));
    tracetest::Recording recording;
    // Only this key may show up in the trace; the earlier 'a' must not follow now that there is a
    // focus.
    pm::input::Key(0, 0, U'b', 0);
    Pump();
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, top, WM_CHAR, {}, Point('b', 0)}};
    const auto steps = Dispatched(recording.Take(), {WM_CHAR});
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    // A parameter left empty in the expected step is not compared, so this checks mp2 alone: 'b'
    // in the low half and no virtual key in the high one.
    EXPECT_TRUE(tracetest::SameStep(steps[0], expected[0]));
}

TEST_F(InputTest, KeysBecomeCharMessages)
{
    struct Case
    {
        const char* name;
        USHORT kc;
        USHORT vk;
        char32_t character;
        UCHAR scan;
        std::vector<std::pair<ULONG, ULONG>> expected; // mp1, mp2 of each WM_CHAR
    };
    // mp1 holds the flags in its low 16 bits, the repeat count in the next 8 and the scan code in
    // the top 8. For 'a' with scan code 0x1E the high half is therefore 0x1E01.
    const ULONG once = 1u << 16;
    // The flags follow from the values given: KC_CHAR from a character, KC_VIRTUALKEY from a
    // virtual key, KC_SCANCODE from a scan code other than 0. U+1F600 less 0x10000 is 0xF600; its
    // upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    const std::vector<Case> cases{
        {"character", 0, 0, U'a', 0x1E, {{KC_CHAR | KC_SCANCODE | once | 0x1Eu << 24, U'a'}}},
        {"virtual key with shift",
         KC_SHIFT,
         VK_LEFT,
         0,
         0x4B,
         {{KC_SHIFT | KC_VIRTUALKEY | KC_SCANCODE | once | 0x4Bu << 24, ULONG(VK_LEFT) << 16}}},
        {"release of a key that types",
         KC_KEYUP,
         VK_SPACE,
         U' ',
         0,
         {{KC_KEYUP | KC_CHAR | KC_VIRTUALKEY | once, U' ' | ULONG(VK_SPACE) << 16}}},
        {"the caller's KC_CHAR and KC_VIRTUALKEY are not taken on trust",
         KC_CHAR | KC_VIRTUALKEY,
         0,
         0,
         0x10,
         {{KC_SCANCODE | once | 0x10u << 24, 0}}},
        {"beyond 16 bits: two halves, the high one first",
         0,
         0,
         U'\U0001F600',
         0,
         {{KC_CHAR | once, 0xD83D}, {KC_CHAR | once, 0xDE00}}},
        {"a lone surrogate is no character",
         0,
         VK_F2,
         0xD800,
         0,
         {{KC_VIRTUALKEY | once, ULONG(VK_F2) << 16}}},
    };
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, top));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A recording for each case keeps the messages of one case out of the next.
        tracetest::Recording recording;
        pm::input::Key(c.kc, c.vk, c.character, c.scan);
        Pump();
        const auto steps = Dispatched(recording.Take(), {WM_CHAR});
        // The loop indexes both lists by the same number, so a difference in length has to stop
        // the test first.
        ASSERT_EQ(steps.size(), c.expected.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            EXPECT_EQ(LONGFROMMP(*steps[i].mp1), c.expected[i].first) << i;
            EXPECT_EQ(LONGFROMMP(*steps[i].mp2), c.expected[i].second) << i;
        }
    }
    tracetest::Recording recording;
    pm::input::Text("\xC3");                     // not UTF-8: nothing
    pm::input::Text("\xC3\xA9\xF0\x9F\x98\x80"); // é and U+1F600
    Pump();
    const auto steps = Dispatched(recording.Take(), {WM_CHAR});
    ASSERT_EQ(steps.size(), 3u);
    // The bytes C3 A9 decode to 0xE9, one unit; the four-byte sequence needs two. Text has neither
    // virtual key nor scan code, so mp1 is only KC_CHAR and the count.
    const ULONG units[] = {0xE9, 0xD83D, 0xDE00};
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ(LONGFROMMP(*steps[i].mp1), KC_CHAR | once) << i;
        EXPECT_EQ(LONGFROMMP(*steps[i].mp2), units[i]) << i;
    }
}

// The three windows are siblings under top and linked only by ownership. Since top is missing from
// the expected trace, a climb through the parents would fail the test. The first step is
// dispatched and the further ones are sent by the default handling.
TEST_F(InputTest, CharGoesUpTheOwnerChainByDefault)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND sink = Make(top, 0, 0, 10, 10);
    const HWND middle = Make(top, 20, 0, 10, 10, pmtest::kEchoClass);
    const HWND focus = Make(top, 40, 0, 10, 10, pmtest::kEchoClass);
    ASSERT_TRUE(WinSetOwner(middle, sink));
    ASSERT_TRUE(WinSetOwner(focus, middle));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, focus));
    tracetest::Recording recording;
    pm::input::Key(0, 0, U'q', 0);
    Pump();
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, focus, WM_CHAR},
        {Kind::Sent, middle, WM_CHAR},
        {Kind::Sent, sink, WM_CHAR},
    };
    EXPECT_TRUE(tracetest::Matches(tracetest::Only(recording.Take(), {WM_CHAR}), expected));
    // The answer of sink, the last owner, comes back through both sends to the first caller.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(focus, WM_CHAR, nullptr, nullptr)), ULONG(TRUE));
    const HWND alone = Make(top, 60, 0, 10, 10, pmtest::kEchoClass);
    // With no owner to ask, the default answer is that the key was not taken.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(alone, WM_CHAR, nullptr, nullptr)), ULONG(FALSE));
}

// ---- threads and order -----------------------------------------------------

TEST_F(InputTest, InputForAWindowOfAnotherThreadRunsOnThatThread)
{
    const HWND mine = Make(HWND_DESKTOP, 0, 0, 100, 100);
    // Hands the handles over and orders the threads: otherThread is written before set_value(), so
    // it can be read here once get() has returned.
    std::promise<std::pair<HWND, HWND>> made;
    // Declared before the thread object, as is the promise, so that both outlive it; its callback
    // refers to them.
    std::thread::id otherThread;
    pmtest::WindowThread other(
        [&](HAB, HWND)
        {
            // The windows belong to the thread that creates them, so creating them in this
            // callback is what makes them foreign to the test thread.
            otherThread = std::this_thread::get_id();
            const HWND top = WinCreateWindow(HWND_DESKTOP, kInputClass, "", WS_VISIBLE, 200, 0, 50,
                                             50, 0, HWND_TOP, 0, nullptr, nullptr);
            // A child of this thread's window inside the test thread's one.
            const HWND child = WinCreateWindow(mine, kInputClass, "", WS_VISIBLE, 10, 10, 20, 20, 0,
                                               HWND_TOP, 0, nullptr, nullptr);
            made.set_value({top, child});
            return true;
        });
    const auto [otherTop, otherChild] = made.get_future().get();
    ASSERT_NE(otherTop, 0u);
    ASSERT_NE(otherChild, 0u);

    // A key for its focus window is taken by its own thread.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, otherTop));
    // There is no Pump() here: the letter can arrive only if the other thread takes the key by
    // itself.
    pm::input::Key(0, 0, U'k', 0);
    std::optional<Mailbox::Letter> key = gMailbox.Await(WM_CHAR);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->hwnd, otherTop);
    EXPECT_EQ(key->thread, otherThread);

    // A click on this thread's window lands on the other thread's child: this
    // thread takes it from the system queue and posts it over.
    pm::input::MouseButton(mine, 1, true, 15, 15, 0);
    Pump();
    // The child covers 10 to 30 of the test thread's window in both directions, so the click at
    // 15, 15 falls inside it.
    std::optional<Mailbox::Letter> press = gMailbox.Await(WM_BUTTON1DOWN);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->hwnd, otherChild);
    EXPECT_EQ(press->thread, otherThread);
    // Completes the click, so that no button stays down after the test.
    pm::input::MouseButton(mine, 1, false, 15, 15, 0);
    Pump();
    // Takes the focus away from the other thread's window before that thread is told to end.
    WinSetFocus(HWND_DESKTOP, 0);
    other.Quit();
}

// The messages are set up in the reverse of the expected order, paint first and the sent one last,
// so the order of arrival cannot produce the result by chance.
TEST_F(InputTest, SentThenPostedThenInputThenTimerThenPaint)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, top));
    tracetest::Recording recording;
    WinInvalidateRect(top, nullptr, FALSE);
    ASSERT_TRUE(WinStartTimer(hab_, top, 1, 0));
    pm::input::Key(0, 0, U'z', 0);
    // Posted after the key was typed, and still before it.
    ASSERT_TRUE(WinPostMsg(top, WM_POSTED, nullptr, nullptr));
    // The send needs a thread of its own: sent from the test thread it would call the procedure
    // directly and bypass the queue. The sender stays blocked until the loop below answers it.
    pmtest::WindowThread sender(
        [top](HAB, HWND)
        {
            WinSendMsg(top, WM_SENT, nullptr, nullptr);
            return true;
        });
    // Without this wait the loop could start before the send is there, and WM_SENT could come
    // after the other messages.
    pmtest::AwaitSentCall(hmq_);
    QMSG qmsg{};
    // WinGetMsg blocks when nothing is there, so the loop ends itself at WM_PAINT, the last
    // message expected.
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0))
    {
        if (qmsg.msg == WM_TIMER)
        {
            // One WM_TIMER is enough; a timer left running could add another before the paint.
            WinStopTimer(hab_, top, 1);
        }
        WinDispatchMsg(hab_, &qmsg);
        if (qmsg.msg == WM_PAINT)
        {
            break;
        }
    }
    auto steps =
        tracetest::Only(recording.Take(), {WM_SENT, WM_POSTED, WM_CHAR, WM_TIMER, WM_PAINT});
    // WM_POSTED also leaves an entry from the moment it was posted, which says nothing about the
    // order of dispatching.
    std::erase_if(steps, [](const tracetest::Step& step) { return step.kind == Kind::Posted; });
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, top, WM_SENT},        {Kind::Dispatched, top, WM_POSTED},
        {Kind::Dispatched, top, WM_CHAR},  {Kind::Dispatched, top, WM_TIMER},
        {Kind::Dispatched, top, WM_PAINT},
    };
    EXPECT_TRUE(tracetest::Matches(steps, expected));
}

// ---- the mouse -------------------------------------------------------------

TEST_F(InputTest, TheCaptureGetsTheMouseWhereverThePointerIs)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND child = Make(top, 10, 10, 20, 20);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, child));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), child);
    // The driver holds the capture for the top-level window, while the child is the one that
    // WinQueryCapture names.
    EXPECT_EQ(platform::driver::headless::Pointer().capture, top);
    tracetest::Recording recording;
    pm::input::MouseMove(top, 50, 60, 0);
    // Dispatches the first move before the second is made, because moves waiting together would
    // become one.
    Pump();
    // Outside the window on both axes and still delivered: less the child's origin of 10, 10 the
    // point -30, 150 becomes -40, 140.
    pm::input::MouseMove(top, -30, 150, KC_SHIFT);
    Pump();
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, 0));
    EXPECT_EQ(platform::driver::headless::Pointer().capture, 0u);
    // The same point as the first move. The child ends at 30, so without the capture the parent
    // gets it.
    pm::input::MouseMove(top, 50, 60, 0);
    Pump();
    const auto steps = Dispatched(recording.Take(), {WM_MOUSEMOVE});
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, child, WM_MOUSEMOVE, Point(40, 50), MPFROM2SHORT(HT_NORMAL, 0)},
        {Kind::Dispatched, child, WM_MOUSEMOVE, Point(-40, 140), MPFROM2SHORT(HT_NORMAL, KC_SHIFT)},
        {Kind::Dispatched, top, WM_MOUSEMOVE, Point(50, 60)},
    };
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_TRUE(tracetest::SameStep(steps[i], expected[i])) << i;
    }

    EXPECT_FALSE(WinSetCapture(HWND_DESKTOP, HWND_OBJECT));
    EXPECT_FALSE(WinSetCapture(HWND_DESKTOP, 0x7FFF1234));
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, child));
    // Destroying the window that has the capture must release it both here and in the driver.
    WinDestroyWindow(child);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_EQ(platform::driver::headless::Pointer().capture, 0u);
}

TEST_F(InputTest, HitTestingAndDisabledWindowsChooseTheTarget)
{
    // Names the target by its role, since each case makes its own windows and the table cannot
    // hold their handles.
    enum class Expect
    {
        Above,
        Below,
        Top,
        Nobody
    };
    struct Case
    {
        const char* name;
        LONG aboveAnswer;
        LONG belowAnswer;
        bool aboveDisabled;
        bool pointInInner;
        Expect expect;
    };
    const std::vector<Case> cases{
        {"normal: the topmost window", HT_NORMAL, HT_NORMAL, false, false, Expect::Above},
        {"transparent: the window below", HT_TRANSPARENT, HT_NORMAL, false, false, Expect::Below},
        {"both transparent: their parent", HT_TRANSPARENT, HT_TRANSPARENT, false, false,
         Expect::Top},
        {"discarded", HT_DISCARD, HT_NORMAL, false, false, Expect::Nobody},
        {"error", HT_ERROR, HT_NORMAL, false, false, Expect::Nobody},
        {"disabled: its enabled parent", HT_NORMAL, HT_NORMAL, true, false, Expect::Top},
        {"child of a disabled window: the enabled parent above both", HT_NORMAL, HT_NORMAL, true,
         true, Expect::Top},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
        const HWND below = Make(top, 0, 0, 80, 80, kHitTestClass);
        // Made after its sibling and so on top of it; the point 30, 30 lies in both and outside
        // the inner window, while 10, 10 lies in the inner one.
        const HWND above = Make(top, 0, 0, 50, 50, kHitTestClass);
        const HWND inner = Make(above, 0, 0, 20, 20);
        // Replaces the whole map, so no answers remain for the handles of the previous case.
        gHitAnswers = {{above, c.aboveAnswer}, {below, c.belowAnswer}};
        if (c.aboveDisabled)
        {
            // The window is disabled but still hides the sibling below it: the mouse goes up to
            // the parent and not through to that sibling.
            WinEnableWindow(above, FALSE);
        }
        // The driver's count runs on through the whole program, so only the difference belongs to
        // this case.
        const unsigned long beeps = platform::driver::headless::Beeps().count;
        tracetest::Recording recording;
        const LONG at = c.pointInInner ? 10 : 30;
        pm::input::MouseMove(top, at, at, 0);
        Pump();
        const auto steps = Dispatched(recording.Take(), {WM_MOUSEMOVE});
        const HWND expected = c.expect == Expect::Above   ? above
                              : c.expect == Expect::Below ? below
                              : c.expect == Expect::Top   ? top
                                                          : 0;
        if (expected == 0)
        {
            EXPECT_TRUE(steps.empty());
        }
        else
        {
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0].hwnd, expected);
        }
        // An error answer and a discarding one both drop the message, but only the error beeps.
        EXPECT_EQ(platform::driver::headless::Beeps().count - beeps,
                  c.aboveAnswer == HT_ERROR ? 1u : 0u);
        (void)inner;
        WinDestroyWindow(top);
        // The window is already destroyed, and TearDown() must not destroy it again.
        tops_.clear();
    }
}

// Points are relative to the window asked. The grandchild covers 10 to 15 of top, so 12, 12 hits
// it, or its parent when only direct children are searched. On the desktop the same spot is 300 +
// 12 = 312.
TEST_F(InputTest, WindowFromPointFindsTheDeepestVisibleWindow)
{
    const HWND top = Make(HWND_DESKTOP, 300, 300, 100, 100);
    const HWND child = Make(top, 10, 10, 30, 30);
    const HWND grandchild = Make(child, 0, 0, 5, 5);
    const HWND hidden = Make(top, 50, 50, 10, 10);
    WinShowWindow(hidden, FALSE);
    struct Case
    {
        HWND hwnd;
        POINTL point;
        BOOL children;
        HWND expected;
    };
    const Case cases[] = {
        {top, {12, 12}, TRUE, grandchild}, {top, {12, 12}, FALSE, child},
        {top, {55, 55}, TRUE, top},        {top, {150, 50}, TRUE, 0},
        {top, {-1, 50}, TRUE, 0},          {HWND_DESKTOP, {312, 312}, TRUE, grandchild},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WinWindowFromPoint(c.hwnd, &c.point, c.children), c.expected)
            << c.point.x << "," << c.point.y << " children " << c.children;
    }
    EXPECT_EQ(WinWindowFromPoint(top, nullptr, TRUE), 0u);
}

TEST_F(InputTest, DoubleClicksComeFromTwoPressesCloseInTimeAndPlace)
{
    struct Case
    {
        const char* name;
        int firstButton;
        int secondButton;
        std::chrono::milliseconds gap;
        LONG distance;
        bool otherWindow;
        ULONG expected;
    };
    // Both limits are inclusive: exactly kDoubleClickTime or kDoubleClickDistance still doubles,
    // while one millisecond or one unit more gives a plain press.
    const std::vector<Case> cases{
        {"soon and near", 1, 1, 100ms, 2, false, WM_BUTTON1DBLCLK},
        {"at the limits", 1, 1, pm::kDoubleClickTime, pm::kDoubleClickDistance, false,
         WM_BUTTON1DBLCLK},
        {"too late", 1, 1, pm::kDoubleClickTime + 1ms, 0, false, WM_BUTTON1DOWN},
        {"too far", 1, 1, 100ms, pm::kDoubleClickDistance + 1, false, WM_BUTTON1DOWN},
        {"another button", 1, 2, 100ms, 0, false, WM_BUTTON2DOWN},
        {"another window", 1, 1, 100ms, 0, true, WM_BUTTON1DOWN},
        {"the right button", 2, 2, 100ms, 0, false, WM_BUTTON2DBLCLK},
        {"the middle button", 3, 3, 100ms, 0, false, WM_BUTTON3DBLCLK},
    };
    const HWND first = Make(HWND_DESKTOP, 0, 0, 100, 100);
    // Covers the same area as the first, so the case with another window differs in the window
    // alone and not in the position.
    const HWND second = Make(HWND_DESKTOP, 0, 0, 100, 100);
    // Far from now and from one another, so no case doubles another's press.
    auto base = pm::Clock::now() + 1h;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        base += 1min;
        tracetest::Recording recording;
        // The times are passed in, so each gap is exact and the test does not have to sleep.
        pm::MouseButtonAt(first, c.firstButton, true, 20, 20, 0, base);
        pm::MouseButtonAt(first, c.firstButton, false, 20, 20, 0, base + 10ms);
        pm::MouseButtonAt(c.otherWindow ? second : first, c.secondButton, true, 20 + c.distance, 20,
                          0, base + c.gap);
        Pump();
        const auto steps =
            tracetest::Only(recording.Take(), {WM_BUTTON1DOWN, WM_BUTTON1DBLCLK, WM_BUTTON2DOWN,
                                               WM_BUTTON2DBLCLK, WM_BUTTON3DOWN, WM_BUTTON3DBLCLK});
        ASSERT_FALSE(steps.empty());
        // The filter leaves out releases, so the last step is the second press.
        EXPECT_EQ(steps.back().msg, c.expected);
        // Releases the second press too, so the next case starts with no button down.
        pm::MouseButtonAt(c.otherWindow ? second : first, c.secondButton, false, 20, 20, 0,
                          base + c.gap + 10ms);
        Pump();
    }
    // A third press starts anew.
    base += 1min;
    tracetest::Recording recording;
    // Presses at 0, 100 and 200 ms are each near enough to the one before. The double click uses
    // up the first two, so the third is a plain press again.
    for (int i = 0; i < 3; ++i)
    {
        pm::MouseButtonAt(first, 1, true, 20, 20, 0, base + i * 100ms);
        pm::MouseButtonAt(first, 1, false, 20, 20, 0, base + i * 100ms + 10ms);
    }
    Pump();
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, first, WM_BUTTON1DOWN},
        {Kind::Dispatched, first, WM_BUTTON1DBLCLK},
        {Kind::Dispatched, first, WM_BUTTON1DOWN},
    };
    EXPECT_TRUE(tracetest::Matches(Dispatched(recording.Take(), {WM_BUTTON1DOWN, WM_BUTTON1DBLCLK}),
                                   expected));
}

// Only a move at the very end of the queue is replaced by the next one. Moves 1 to 3 become 3 and
// moves 4 and 5 become 5, but none is merged across the click, so the press is still preceded by
// the move to its own position.
TEST_F(InputTest, MovesWaitingAtTheEndOfTheQueueBecomeOne)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, top));
    tracetest::Recording recording;
    for (SHORT i = 1; i <= 3; ++i)
    {
        pm::input::MouseMove(top, i, i, 0);
    }
    pm::input::MouseButton(top, 1, true, 3, 3, 0);
    pm::input::MouseButton(top, 1, false, 3, 3, 0);
    pm::input::MouseMove(top, 4, 4, 0);
    pm::input::MouseMove(top, 5, 5, 0);
    Pump();
    const auto steps = Dispatched(recording.Take(), {WM_MOUSEMOVE, WM_BUTTON1DOWN, WM_BUTTON1UP});
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, top, WM_MOUSEMOVE, Point(3, 3)},
        {Kind::Dispatched, top, WM_BUTTON1DOWN, Point(3, 3)},
        {Kind::Dispatched, top, WM_BUTTON1UP, Point(3, 3)},
        {Kind::Dispatched, top, WM_MOUSEMOVE, Point(5, 5)},
    };
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_TRUE(tracetest::SameStep(steps[i], expected[i])) << i;
    }
}

TEST_F(InputTest, APressActivatesItsTopLevelWindowFirst)
{
    const HWND first = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND second = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND inside = Make(second, 10, 10, 20, 20);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, first));
    // The point lies in the child, yet the window made active is the top-level one that contains
    // it.
    pm::input::MouseButton(second, 2, true, 15, 15, 0);
    pm::input::MouseButton(second, 2, false, 15, 15, 0);
    Pump();
    EXPECT_EQ(gActiveAtPress, second);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
    (void)inside;
}

TEST_F(InputTest, WheelGoesToTheWindowUnderThePointerAndUpToItsParent)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND child = Make(top, 10, 10, 20, 20, pmtest::kEchoClass);
    tracetest::Recording recording;
    // The child's default handling passes the turn on to the parent, with the position converted
    // for each: 15 less the child's origin of 10 gives 5, and the parent sees 15 again.
    pm::input::MouseWheel(top, 15, 15, -2, true, KC_CTRL);
    Pump();
    // The turn of -2 travels as 0xFFFE in the low half, the key flags and the direction share the
    // high half.
    const MPARAM turn = MPFROM2SHORT(static_cast<USHORT>(-2), KC_CTRL | WHEEL_HORIZONTAL);
    const auto steps = tracetest::Only(recording.Take(), {WM_MOUSEWHEEL});
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, child, WM_MOUSEWHEEL, Point(5, 5), turn},
        {Kind::Sent, top, WM_MOUSEWHEEL, Point(15, 15), turn},
    };
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_TRUE(tracetest::SameStep(steps[i], expected[i])) << i;
    }
}

TEST_F(InputTest, MouseMoveAsksTheOwnerForThePointer)
{
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    gOwnerPointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
    ASSERT_NE(arrow, 0u);
    ASSERT_NE(gOwnerPointer, 0u);
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100, pmtest::kEchoClass);
    // Lies away from the pointer's position, so it can be asked only as the owner and not as the
    // window under the pointer.
    const HWND owner = Make(top, 60, 60, 10, 10);
    const HWND control = Make(top, 0, 0, 50, 50, pmtest::kEchoClass, 7);
    ASSERT_TRUE(WinSetOwner(control, owner));
    tracetest::Recording recording;
    // The default handling sends the owner the control's id, 7, and the arrow as a proposal; the
    // pointer the owner answers with is the one shown.
    pm::input::MouseMove(top, 5, 5, 0);
    Pump();
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, owner, WM_CONTROLPOINTER, MPFROMSHORT(7), MPFROMLONG(LONG(arrow))},
    };
    const auto steps = tracetest::Only(recording.Take(), {WM_CONTROLPOINTER});
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    EXPECT_TRUE(tracetest::SameStep(steps[0], expected[0]));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), gOwnerPointer);
    EXPECT_EQ(platform::driver::headless::Pointer().shape, gOwnerPointer);
    // A window without an owner shows the arrow.
    pm::input::MouseMove(top, 55, 5, 0);
    Pump();
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
    // A handle that names no pointer is refused and leaves the current one in place.
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0x7FFF1234));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
}

TEST_F(InputTest, PointerPositionIsKeptOnTheScreen)
{
    const HWND top = Make(HWND_DESKTOP, 300, 200, 100, 100);
    pm::input::MouseMove(top, 5, 6, 0);
    POINTL pointer{};
    // Asked before any dispatching: the position changes when the input arrives, here to 300 + 5
    // and 200 + 6.
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pointer));
    EXPECT_EQ(pointer.x, 305);
    EXPECT_EQ(pointer.y, 206);
    // Removes the first move, so the recording holds only the one that comes from setting the
    // position.
    Pump();
    tracetest::Recording recording;
    // Moving the pointer from the program also yields a mouse move, in window coordinates: 320 -
    // 300 = 20 and 230 - 200 = 30.
    ASSERT_TRUE(WinSetPointerPos(HWND_DESKTOP, 320, 230));
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pointer));
    EXPECT_EQ(pointer.x, 320);
    EXPECT_EQ(pointer.y, 230);
    EXPECT_EQ(platform::driver::headless::Pointer().position.x, 320);
    Pump();
    const std::vector<tracetest::Step> expected{
        {Kind::Dispatched, top, WM_MOUSEMOVE, Point(20, 30)},
    };
    const auto steps = Dispatched(recording.Take(), {WM_MOUSEMOVE});
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    EXPECT_TRUE(tracetest::SameStep(steps[0], expected[0]));
    EXPECT_FALSE(WinQueryPointerPos(HWND_DESKTOP, nullptr));
}

// ---- what the desktop reports ----------------------------------------------

TEST_F(InputTest, TheDesktopsChangesReachTheWindows)
{
    const HWND first = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND second = Make(HWND_DESKTOP, 0, 0, 100, 100);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, first));

    tracetest::Recording recording;
    // The request is posted and not sent, so the window sees it only when its queue is pumped.
    pm::input::CloseRequested(first);
    Pump();
    const std::vector<tracetest::Step> closed{
        {Kind::Posted, first, WM_CLOSE},
        {Kind::Dispatched, first, WM_CLOSE},
    };
    EXPECT_TRUE(tracetest::Matches(tracetest::Only(recording.Take(), {WM_CLOSE}), closed));

    // The rectangle gives edges, not sizes: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    pm::input::Configured(first, RECTL{10, 20, 110, 70});
    Pump();
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(first, &swp));
    EXPECT_EQ(swp.x, 10);
    EXPECT_EQ(swp.y, 20);
    EXPECT_EQ(swp.cx, 100);
    EXPECT_EQ(swp.cy, 50);
    EXPECT_FALSE(gSizedFromDesktop); // what the procedures change goes to the desktop
    EXPECT_FALSE(pm::ApplyingDesktopChange());

    pm::input::StateChanged(first, SWP_MAXIMIZE);
    Pump();
    EXPECT_NE(WinQueryWindowULong(first, QWL_STYLE) & WS_MAXIMIZED, 0u);

    pm::input::Activated(second, true);
    Pump();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
    pm::input::Activated(first, false); // not the active one: nothing changes
    Pump();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
    // Losing the activation with no successor clears the focus along with the active window.
    pm::input::Activated(second, false);
    Pump();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), 0u);
    // A window disabled (by its modal dialog) is not made active.
    WinEnableWindow(first, FALSE);
    pm::input::Activated(first, true);
    Pump();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);

    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, second));
    // Takes effect at once, with no pumping in between.
    pm::input::CaptureLost();
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

} // namespace
