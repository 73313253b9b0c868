// The spin button (WC_SPINBUTTON): its inner entry field, limits and values,
// what typed texts count for under each query mode, array values, wrapping,
// the arrows by mouse with their repeat, the keys, masters and servants, what
// the owner is told, and pictures of its states.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Tests the spin button through its messages, its inner entry field and synthetic input, checking
// both the text shown and the codes its owner is told. OwnerProc records each WM_CONTROL in the
// shared notes_ and, when gOwnersStep is not 0, moves the value itself. Tests that hold an arrow
// call Press, Tick and Release in that order: HoldTimers keeps putting the real repeat an hour
// off, so the ticks a test sends are the ones that count. Field and Shown look at the inner field,
// where the visible text lives.
constexpr PCSZ kOwnerClass = "SpinTestOwner";
constexpr USHORT kSpinId = 77;
constexpr LONG kSpinCx = 80;
constexpr LONG kSpinCy = 20;
// Points on the arrows of a spin button of kSpinCx by kSpinCy.
constexpr POINTL kUpArrow{kSpinCx - 6, kSpinCy - 5};
// Heights count from the bottom edge, so of the 20 pixels 15 lies in the upper half and 4 in the
// lower. Both points are 6 pixels from the right edge.
constexpr POINTL kDownArrow{kSpinCx - 6, 4};

// One WM_CONTROL as the owner got it. Equality takes in all three members, so a test can compare a
// whole list including who sent what.
struct Note
{
    HWND from;
    USHORT id;
    USHORT code;
    bool operator==(const Note&) const = default;
};

using Fixture = pmtest::ControlFixture<Note>;

// When set, the owner answers an arrow by moving the value itself by this much.
LONG gOwnersStep = 0;

// Runs while the owner handles the arrow's notification, so the new value is set before that
// notification returns. With a step of 1024, a value of 2048 becomes 3072 on an up arrow and 1024
// on a down arrow.
void StepByTheOwner(HWND spin, USHORT code)
{
    LONG value = 0;
    // The low half of mp2 is the buffer length, and 0 asks for the number instead of the text. The
    // mode in the high half leaves the field and the value kept as they are.
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    const LONG step = code == SPBN_UPARROW ? gOwnersStep : -gOwnersStep;
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(value + step), nullptr);
}

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
        // Recorded before the owner steps, so a code that the step itself might cause would come
        // later in the list.
        Fixture::notes_.push_back({HWNDFROMMP(mp2), SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
        if (gOwnersStep != 0 &&
            (SHORT2FROMMP(mp1) == SPBN_UPARROW || SHORT2FROMMP(mp1) == SPBN_DOWNARROW))
        {
            StepByTheOwner(HWNDFROMMP(mp2), SHORT2FROMMP(mp1));
        }
        return nullptr;
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

class SpinButtonTest : public Fixture
{
protected:
    SpinButtonTest() : Fixture({kOwnerClass, OwnerProc, 100, 100, 300, 120}) {}

    void SetUp() override
    {
        Fixture::SetUp();
        gOwnersStep = 0;
    }
    void TearDown() override
    {
        // Cleared here as well as in SetUp, because a test that stops at a failed ASSERT never
        // reaches its own reset.
        gOwnersStep = 0;
        Fixture::TearDown();
    }

    // By default a master of 80 by 20 pixels at x 20. It ends at 100, so tests that need a second
    // one beside it place that at 120.
    HWND MakeSpin(ULONG style = SPBS_MASTER | SPBS_NUMERICONLY, LONG x = 20, USHORT id = kSpinId,
                  LONG cx = kSpinCx)
    {
        return WinCreateWindow(owner_, WC_SPINBUTTON, "", WS_VISIBLE | style, x, 20, cx, kSpinCy,
                               owner_, HWND_TOP, id, nullptr, nullptr);
    }

    // The field is the child that carries the spin button's own id. The lookup asks for that id
    // each time, so it works for whatever id a test gave.
    static HWND Field(HWND spin)
    {
        return WinWindowFromID(spin, WinQueryWindowUShort(spin, QWS_ID));
    }
    static std::string Shown(HWND spin) { return Text(Field(spin)); }

    // The message takes the upper limit first, the reverse of the order used here; swapping the
    // two would turn a good pair into a refused one.
    static bool SetLimits(HWND spin, LONG lower, LONG upper)
    {
        return LONGFROMMR(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(upper), MPFROMLONG(lower))) !=
               FALSE;
    }
    static bool SetValue(HWND spin, LONG value)
    {
        return LONGFROMMR(WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(value), nullptr)) !=
               FALSE;
    }
    // The value has a meaning even when valid is false: it is then the value the spin button kept,
    // not the text in the field.
    struct Answer
    {
        bool valid;
        LONG value;
    };
    static Answer Query(HWND spin, USHORT mode)
    {
        // A number no test expects, so that a message which writes nothing shows up as a wrong
        // answer.
        LONG value = -999;
        const bool valid = LONGFROMMR(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value),
                                                 MPFROM2SHORT(0, mode))) != FALSE;
        return {valid, value};
    }

    // The repeat timers of a window are put off, so that only the test's
    // ticks count; the answer is what they were.
    std::vector<pm::Timer> HoldTimers(HWND hwnd)
    {
        std::vector<pm::Timer> held;
        std::shared_ptr<pm::Queue> queue = pm::FindQueue(hmq_);
        // The timers belong to the queue, so they are walked and changed under the queue's own
        // mutex.
        std::lock_guard lock(queue->mutex);
        for (pm::Timer& timer : queue->timers)
        {
            if (timer.hwnd == hwnd)
            {
                // The timer is copied and left in the queue. An empty answer therefore means that
                // the window has no timer at all, which tests use to prove that the repeat has
                // stopped.
                held.push_back(timer);
                // Only the due time moves. The interval stays as the spin button set it, so tests
                // can still compare the first delay with the later ones.
                timer.due = pm::Clock::now() + std::chrono::hours(1);
            }
        }
        return held;
    }

    // Button 1 goes down at the point and stays down; the press is handled.
    void Press(HWND hwnd, POINTL at)
    {
        ASSERT_TRUE(testkit::PressButton(hwnd, at.x, at.y));
        // Handling the press starts the repeat timer, so this has to come before the timer can be
        // put off.
        testkit::Pump(hab_);
        HoldTimers(hwnd);
    }

    // The repeat timer of the window ticks n times.
    void Tick(HWND hwnd, int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            // The first hold gives the id for the message. The second, after the tick, is needed
            // because handling a tick can set the timer anew with another interval, and that one
            // would be due soon.
            const std::vector<pm::Timer> held = HoldTimers(hwnd);
            ASSERT_EQ(held.size(), 1u) << "one repeat timer runs while an arrow is held";
            WinSendMsg(hwnd, WM_TIMER, MPFROMLONG(LONG(held[0].id)), nullptr);
            HoldTimers(hwnd);
        }
    }

    void Release(HWND hwnd, POINTL at)
    {
        ASSERT_TRUE(testkit::ReleaseButton(hwnd, at.x, at.y));
        // Waiting here lets the end of the spin reach the owner before a test reads the notes.
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // Keeps the order of arrival and drops the other senders, so a master and its servant can be
    // checked separately.
    std::vector<USHORT> Codes(HWND from)
    {
        std::vector<USHORT> codes;
        for (const Note& note : notes_)
        {
            if (note.from == from)
            {
                codes.push_back(note.code);
            }
        }
        return codes;
    }
};

TEST_F(SpinButtonTest, InnerFieldHasTheSpinButtonsId)
{
    const HWND master = MakeSpin();
    const HWND servant = MakeSpin(SPBS_SERVANT, 120, 78);
    for (HWND spin : {master, servant})
    {
        const HWND field = Field(spin);
        ASSERT_NE(field, 0u);
        EXPECT_EQ(WinQueryWindow(field, QW_PARENT), spin);
        EXPECT_EQ(WinQueryWindow(field, QW_OWNER), spin) << "the field tells the spin button";
        char name[32] = {};
        WinQueryClassName(field, sizeof(name), name);
        EXPECT_STREQ(name, WC_ENTRYFIELD);
    }
    // The positions are relative to the spin button, 80 pixels wide: a master's field must end
    // before 72, while a servant's must reach at least 78.
    SWP masterField{};
    SWP servantField{};
    WinQueryWindowPos(Field(master), &masterField);
    WinQueryWindowPos(Field(servant), &servantField);
    EXPECT_LT(masterField.x + masterField.cx, kSpinCx - 8) << "room for the arrows";
    EXPECT_GE(servantField.x + servantField.cx, kSpinCx - 2) << "a servant has no arrows";
    EXPECT_EQ(LONGFROMMR(WinSendMsg(master, WM_QUERYDLGCODE, nullptr, nullptr)),
              LONG(DLGC_ENTRYFIELD));

    // The field follows the spin button's size.
    ASSERT_TRUE(WinSetWindowPos(master, 0, 0, 0, 120, 30, SWP_SIZE));
    // At 120 by 30 the field must be wider than the whole button was before, and may fall at most
    // 4 pixels short of the new height.
    WinQueryWindowPos(Field(master), &masterField);
    EXPECT_GT(masterField.cx, kSpinCx);
    EXPECT_GE(masterField.cy, 26);
}

TEST_F(SpinButtonTest, LimitsAndCurrentValue)
{
    const HWND spin = MakeSpin();
    EXPECT_EQ(Shown(spin), "0");
    ASSERT_TRUE(SetLimits(spin, 0, 59));
    // Both start at numbers that differ from the expected answers, so a query that fills in
    // nothing fails the checks.
    LONG upper = 0;
    LONG lower = -1;
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower))));
    EXPECT_EQ(upper, 59);
    EXPECT_EQ(lower, 0);

    EXPECT_TRUE(SetValue(spin, 12));
    EXPECT_EQ(Shown(spin), "12");
    EXPECT_EQ(Text(spin), "12") << "the spin button's text is its field's";
    EXPECT_FALSE(SetValue(spin, 60)) << "outside the limits";
    EXPECT_FALSE(SetValue(spin, -1));
    EXPECT_EQ(Shown(spin), "12");

    EXPECT_FALSE(SetLimits(spin, 10, 5)) << "upper below lower";
    // The refused pair must not be taken in part: the upper limit is still 59 and not the 5 just
    // offered.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower))));
    EXPECT_EQ(upper, 59);

    // New limits pull the value in; overriding limits leaves it as it is.
    ASSERT_TRUE(SetLimits(spin, 0, 9));
    // 12 is above the new upper limit, so it comes down to 9.
    EXPECT_EQ(Shown(spin), "9");
    // 9 lies above the new upper limit of 5 and stays shown; this message changes the limits
    // alone.
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_OVERRIDESETLIMITS, MPFROMLONG(5), MPFROMLONG(1))));
    EXPECT_EQ(Shown(spin), "9");
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower))));
    EXPECT_EQ(upper, 5);
    EXPECT_EQ(lower, 1);

    // Limits as wide as a signed 32-bit number.
    ASSERT_TRUE(SetLimits(spin, -2147483647 - 1, 2147483647));
    // The lower limit is written as a subtraction because 2147483648 does not fit an int before
    // the minus applies. Between these limits even the difference of the two overflows a LONG, and
    // one step up from the top must still wrap to the bottom.
    EXPECT_TRUE(SetValue(spin, 2147483647));
    EXPECT_EQ(Shown(spin), "2147483647");
    WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(1), nullptr);
    EXPECT_EQ(Shown(spin), "-2147483648");
}

// A text in the field (as typed) against limits 0..59 and the value 12: what
// the query answers, what the field shows then and which value stays.
TEST_F(SpinButtonTest, TypedTextByQueryMode)
{
    struct Case
    {
        const char* typed;
        USHORT mode;
        bool valid;
        LONG answer;
        const char* shownAfter;
        LONG kept;
    };
    // A good text is answered in each mode. It is kept and rewritten, "007" as "7", unless the
    // mode forbids an update, and then 12 is kept. A bad text answers 12 and stays in the field,
    // except that SPBQ_ALWAYSUPDATE puts "12" in its place. Blanks around a number are accepted
    // but not within it, and a number too long for 32 bits is bad rather than wrapped.
    const std::vector<Case> cases{
        {"30", SPBQ_UPDATEIFVALID, true, 30, "30", 30},
        {"30", SPBQ_ALWAYSUPDATE, true, 30, "30", 30},
        {"30", SPBQ_DONOTUPDATE, true, 30, "30", 12},
        {"007", SPBQ_UPDATEIFVALID, true, 7, "7", 7},
        {" 8 ", SPBQ_ALWAYSUPDATE, true, 8, "8", 8},
        {"007", SPBQ_DONOTUPDATE, true, 7, "007", 12},
        {"75", SPBQ_UPDATEIFVALID, false, 12, "75", 12},
        {"75", SPBQ_ALWAYSUPDATE, false, 12, "12", 12},
        {"75", SPBQ_DONOTUPDATE, false, 12, "75", 12},
        {"-1", SPBQ_UPDATEIFVALID, false, 12, "-1", 12},
        {"abc", SPBQ_UPDATEIFVALID, false, 12, "abc", 12},
        {"abc", SPBQ_ALWAYSUPDATE, false, 12, "12", 12},
        {"", SPBQ_UPDATEIFVALID, false, 12, "", 12},
        {"99999999999", SPBQ_UPDATEIFVALID, false, 12, "99999999999", 12},
        {"1 2", SPBQ_UPDATEIFVALID, false, 12, "1 2", 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.typed + "\" mode " + std::to_string(c.mode));
        // A new spin button for each case, since a query may change the value kept and the next
        // case has to start from 12.
        const HWND spin = MakeSpin(SPBS_MASTER | SPBS_ALLCHARACTERS);
        ASSERT_TRUE(SetLimits(spin, 0, 59));
        ASSERT_TRUE(SetValue(spin, 12));
        // Written into the field behind the spin button's back, as typing would be, so the value
        // kept is still 12 when the query comes.
        ASSERT_TRUE(WinSetWindowText(Field(spin), c.typed));
        const Answer answer = Query(spin, c.mode);
        EXPECT_EQ(answer.valid, c.valid);
        EXPECT_EQ(answer.value, c.answer);
        EXPECT_EQ(Shown(spin), c.shownAfter);
        // The value kept shows through a text that counts for nothing.
        ASSERT_TRUE(WinSetWindowText(Field(spin), "x"));
        // "x" is no number, so this mode falls back on the value kept and writes it into the
        // field. The query has to come before the next check, which would otherwise still find
        // "x".
        EXPECT_EQ(Query(spin, SPBQ_ALWAYSUPDATE).value, c.kept);
        EXPECT_EQ(Shown(spin), std::to_string(c.kept));
        WinDestroyWindow(spin);
    }
}

TEST_F(SpinButtonTest, QueryIntoABufferGivesTheText)
{
    const HWND spin = MakeSpin();
    ASSERT_TRUE(SetLimits(spin, 0, 99999));
    ASSERT_TRUE(SetValue(spin, 12345));
    char buffer[16] = {};
    // A length other than 0 makes the message write text to the address instead of a LONG, so the
    // length must match what the pointer leads to.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(buffer),
                                      MPFROM2SHORT(sizeof(buffer), SPBQ_UPDATEIFVALID))));
    EXPECT_STREQ(buffer, "12345");
    // Room for three characters and the null, so "12345" is cut to "123" and still ends properly.
    char small[4] = {};
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(small),
               MPFROM2SHORT(sizeof(small), SPBQ_DONOTUPDATE));
    EXPECT_STREQ(small, "123") << "cut to the buffer";
    // With neither pointer nor length the message only tells whether the text is valid.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_QUERYVALUE, nullptr, MPFROM2SHORT(0, 0))))
        << "no buffer, no harm";
}

TEST_F(SpinButtonTest, SpinningWrapsAtTheLimits)
{
    struct Case
    {
        LONG lower;
        LONG upper;
        LONG start;
        ULONG msg;
        LONG steps;
        const char* shown;
    };
    // Steps run round the whole range. From 58 up by 61 within 0 to 59 is 119, less 60 values
    // gives 59. From -5 down by 2 goes to 5 and then 4. A range of one value returns to itself,
    // and 0 steps leave the value alone.
    const std::vector<Case> cases{
        {0, 59, 58, SPBM_SPINUP, 1, "59"},  {0, 59, 59, SPBM_SPINUP, 1, "0"},
        {0, 59, 0, SPBM_SPINDOWN, 1, "59"}, {0, 59, 58, SPBM_SPINUP, 61, "59"},
        {1, 12, 12, SPBM_SPINUP, 1, "1"},   {-5, 5, -5, SPBM_SPINDOWN, 2, "4"},
        {-5, 5, 0, SPBM_SPINDOWN, 3, "-3"}, {7, 7, 7, SPBM_SPINUP, 1, "7"},
        {0, 59, 10, SPBM_SPINUP, 0, "10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.lower) + ".." + std::to_string(c.upper) + " from " +
                     std::to_string(c.start) + " by " + std::to_string(c.steps));
        const HWND spin = MakeSpin();
        ASSERT_TRUE(SetLimits(spin, c.lower, c.upper));
        ASSERT_TRUE(SetValue(spin, c.start));
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(spin, c.msg, MPFROMLONG(c.steps), nullptr)));
        EXPECT_EQ(Shown(spin), c.shown);
        WinDestroyWindow(spin);
    }
}

TEST_F(SpinButtonTest, ArrayOfTexts)
{
    const HWND spin = MakeSpin(SPBS_MASTER | SPBS_ALLCHARACTERS);
    const PCSZ days[] = {"Mon", "Tue", "Wed"};
    // The array replaces the limits with 0 to count - 1 and starts at the first text; from here on
    // the value is an index into the array.
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(days), MPFROMLONG(3))));
    EXPECT_EQ(Shown(spin), "Mon");
    LONG upper = 0;
    LONG lower = -1;
    WinSendMsg(spin, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
    EXPECT_EQ(upper, 2);
    EXPECT_EQ(lower, 0);

    WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(1), nullptr);
    EXPECT_EQ(Shown(spin), "Tue");
    EXPECT_EQ(Query(spin, SPBQ_DONOTUPDATE).value, 1);
    char buffer[8] = {};
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(buffer), MPFROM2SHORT(sizeof(buffer), 0));
    EXPECT_STREQ(buffer, "Tue");

    // A typed text counts when it is one of the array's, in any case.
    ASSERT_TRUE(WinSetWindowText(Field(spin), "wed"));
    // A match is written back in the array's own spelling, and its index, 2, becomes the value
    // kept.
    EXPECT_TRUE(Query(spin, SPBQ_UPDATEIFVALID).valid);
    EXPECT_EQ(Shown(spin), "Wed");
    ASSERT_TRUE(WinSetWindowText(Field(spin), "Sun"));
    EXPECT_FALSE(Query(spin, SPBQ_UPDATEIFVALID).valid);
    // "Sun" was not taken, so the value kept is still 2, and one step up from there goes round to
    // 0.
    WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(1), nullptr);
    EXPECT_EQ(Shown(spin), "Mon") << "up from the last wraps";
    EXPECT_TRUE(SetValue(spin, 2));
    EXPECT_EQ(Shown(spin), "Wed");
    EXPECT_FALSE(SetValue(spin, 3));

    // Limits make it numeric again.
    ASSERT_TRUE(SetLimits(spin, 10, 20));
    // The value left over from the array was 2, which lies below the new lower limit and is raised
    // to 10.
    EXPECT_EQ(Shown(spin), "10");

    // An empty array shows nothing and spins nowhere.
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_SETARRAY, nullptr, MPFROMLONG(0))));
    EXPECT_EQ(Shown(spin), "");
    WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(1), nullptr);
    EXPECT_EQ(Shown(spin), "");
}

TEST_F(SpinButtonTest, StylesShapeTheField)
{
    struct Case
    {
        ULONG style;
        ULONG fieldStyle; // of ES_CENTER | ES_RIGHT | ES_READONLY
    };
    const std::vector<Case> cases{
        {SPBS_JUSTDEFAULT, ES_LEFT},
        {SPBS_JUSTLEFT, ES_LEFT},
        {SPBS_JUSTRIGHT, ES_RIGHT},
        {SPBS_JUSTCENTER, ES_CENTER},
        {SPBS_READONLY | SPBS_JUSTRIGHT, ES_RIGHT | ES_READONLY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        const HWND spin = MakeSpin(SPBS_MASTER | c.style);
        // Only alignment and read-only are compared, as the field may have other styles. ES_LEFT
        // sets none of these bits, so the default and the left style both expect zero.
        EXPECT_EQ(WinQueryWindowULong(Field(spin), QWL_STYLE) &
                      (ES_CENTER | ES_RIGHT | ES_READONLY),
                  c.fieldStyle);
        WinDestroyWindow(spin);
    }

    const HWND padded = MakeSpin(SPBS_MASTER | SPBS_PADWITHZEROS);
    ASSERT_TRUE(SetLimits(padded, 0, 59));
    ASSERT_TRUE(SetValue(padded, 7));
    // The padding follows the longest limit. 59 has two digits, so 7 becomes "07"; 100 has three,
    // so -5 becomes "-005", with the minus in front and not counted.
    EXPECT_EQ(Shown(padded), "07");
    ASSERT_TRUE(SetLimits(padded, -5, 100));
    ASSERT_TRUE(SetValue(padded, -5));
    EXPECT_EQ(Shown(padded), "-005");

    // Without a border the field takes the whole height.
    const HWND bare = MakeSpin(SPBS_MASTER | SPBS_NOBORDER, 120);
    SWP field{};
    WinQueryWindowPos(Field(bare), &field);
    EXPECT_EQ(field.y, 0);
    EXPECT_EQ(field.cy, kSpinCy);
}

TEST_F(SpinButtonTest, HeldArrowRepeatsAfterAFirstDelay)
{
    const HWND spin = MakeSpin();
    ASSERT_TRUE(SetLimits(spin, 0, 100));
    ASSERT_TRUE(SetValue(spin, 10));
    // Cleared after the limits and value are set, so that the list compared at the end begins with
    // the press.
    notes_.clear();
    Press(spin, kUpArrow);
    EXPECT_EQ(Shown(spin), "11") << "the press spins at once";
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), spin);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(spin));
    std::vector<pm::Timer> timers = HoldTimers(spin);
    ASSERT_EQ(timers.size(), 1u);
    // The interval while waiting for the first repeat; after one tick a shorter one must have
    // replaced it.
    const auto firstDelay = timers[0].interval;

    Tick(spin);
    EXPECT_EQ(Shown(spin), "12");
    timers = HoldTimers(spin);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_LT(timers[0].interval, firstDelay) << "then faster";
    Tick(spin, 5);
    EXPECT_EQ(Shown(spin), "17");

    // Off the arrow the spinning pauses; back on it goes on.
    testkit::MoveMouse(spin, kUpArrow.x, kUpArrow.y + 40);
    // 40 pixels above the arrow is outside the window, but the capture keeps the press alive. Tick
    // insists on a running timer, so the pause means ticks without effect, not a stopped timer.
    testkit::Pump(hab_);
    Tick(spin, 3);
    EXPECT_EQ(Shown(spin), "17");
    testkit::MoveMouse(spin, kUpArrow.x, kUpArrow.y);
    testkit::Pump(hab_);
    Tick(spin);
    EXPECT_EQ(Shown(spin), "18");

    Release(spin, kUpArrow);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_TRUE(HoldTimers(spin).empty()) << "the repeat stops with the release";
    std::vector<USHORT> expected;
    // Eight spins from 10 to 18: the press, one tick, five ticks and the one after coming back.
    // The three ticks off the arrow tell the owner nothing.
    for (int spun = 0; spun < 8; ++spun)
    {
        // The arrow is told before the change, which gives an owner the chance to set the value
        // itself in between.
        expected.push_back(SPBN_UPARROW);
        expected.push_back(SPBN_CHANGE);
    }
    expected.push_back(SPBN_ENDSPIN);
    // The press gives the field the focus before the first spin, so this code comes ahead of the
    // others.
    expected.insert(expected.begin(), SPBN_SETFOCUS);
    EXPECT_EQ(Codes(spin), expected);
    for (const Note& note : notes_)
    {
        EXPECT_EQ(note.id, kSpinId);
    }

    // The down arrow, and a plain click spins exactly once.
    notes_.clear();
    ASSERT_TRUE(testkit::Click(spin, kDownArrow.x, kDownArrow.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "17");
    // No SPBN_SETFOCUS this time, because the field has kept the focus since the first press.
    EXPECT_EQ(Codes(spin), (std::vector<USHORT>{SPBN_DOWNARROW, SPBN_CHANGE, SPBN_ENDSPIN}));
}

TEST_F(SpinButtonTest, FastSpinTakesBiggerStepsTheLongerItIsHeld)
{
    struct Case
    {
        ULONG style;
        LONG after40Ticks;
    };
    // Ticks 1-9 one step each, 10-19 two, 20-29 four, 30-39 eight, 40 sixteen;
    // the press itself one.
    const std::vector<Case> cases{
        {0, 41},
        {SPBS_FASTSPIN, 1 + 9 + 20 + 40 + 80 + 16},
    };
    // The plain button makes 1 + 40 = 41. The fast one makes 1 for the press, 9 x 1, 10 x 2, 10 x
    // 4, 10 x 8 and one step of 16, 166 in all.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        const HWND spin = MakeSpin(SPBS_MASTER | c.style);
        // The upper limit is far above both totals, so no wrap can hide a wrong count.
        ASSERT_TRUE(SetLimits(spin, 0, 100000));
        Press(spin, kUpArrow);
        Tick(spin, 40);
        Release(spin, kUpArrow);
        EXPECT_EQ(Shown(spin), std::to_string(c.after40Ticks));
        WinDestroyWindow(spin);
    }
}

TEST_F(SpinButtonTest, KeysSpinTheFocusedField)
{
    const HWND spin = MakeSpin();
    ASSERT_TRUE(SetLimits(spin, 0, 59));
    ASSERT_TRUE(SetValue(spin, 30));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, spin));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(spin)) << "the focus goes on to the field";
    struct Case
    {
        USHORT vk;
        const char* shown;
    };
    // The cases share one spin button, and each starts from the value the last one left. The arrow
    // keys move by one and the page keys by ten, so the order of the cases matters.
    const std::vector<Case> cases{
        {VK_UP, "31"}, {VK_DOWN, "30"}, {VK_PAGEUP, "40"}, {VK_PAGEDOWN, "30"}, {VK_DOWN, "29"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vk);
        notes_.clear();
        testkit::Key(c.vk);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Shown(spin), c.shown);
        // The page keys have no codes of their own: the owner hears the same arrow code, once,
        // however far the value moves.
        const USHORT arrow = c.vk == VK_UP || c.vk == VK_PAGEUP ? SPBN_UPARROW : SPBN_DOWNARROW;
        EXPECT_EQ(Codes(spin), (std::vector<USHORT>{arrow, SPBN_CHANGE, SPBN_ENDSPIN}));
    }
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(spin));
}

// A size field that steps by 1024 sets the value itself when it hears of an
// arrow; the spin button's own step of one is then left out.
TEST_F(SpinButtonTest, AnOwnerThatSetsTheValueOnAnArrowMakesTheStep)
{
    const HWND spin = MakeSpin(SPBS_MASTER | SPBS_NUMERICONLY | SPBS_JUSTRIGHT);
    ASSERT_TRUE(SetLimits(spin, 0, 1000000));
    ASSERT_TRUE(SetValue(spin, 2048));
    gOwnersStep = 1024;
    WinSetFocus(HWND_DESKTOP, spin);
    ASSERT_TRUE(testkit::WaitIdle());
    testkit::Key(VK_UP);
    ASSERT_TRUE(testkit::WaitIdle());
    // The button's own step alone would give 2049, and both steps together 3073; 3072 shows that
    // the owner's step replaced it.
    EXPECT_EQ(Shown(spin), "3072");
    ASSERT_TRUE(testkit::Click(spin, kDownArrow.x, kDownArrow.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "2048");
    // From here the owner only records, so the same key moves the value by one again.
    gOwnersStep = 0;
    testkit::Key(VK_UP);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "2049") << "an owner that only listens leaves the step to the field";
}

TEST_F(SpinButtonTest, WheelSpinsWhatItTurnsOver)
{
    const HWND spin = MakeSpin();
    ASSERT_TRUE(SetLimits(spin, 0, 59));
    ASSERT_TRUE(SetValue(spin, 30));
    // Two notches make two steps, from 30 to 32.
    ASSERT_TRUE(testkit::Wheel(spin, 10, 10, 2));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "32") << "over the field";
    notes_.clear();
    ASSERT_TRUE(testkit::Wheel(spin, kUpArrow.x, kUpArrow.y, -1));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "31") << "over the arrows";
    // A single notch downwards is told like a click on the down arrow, with the end of the spin
    // included.
    EXPECT_EQ(Codes(spin), (std::vector<USHORT>{SPBN_DOWNARROW, SPBN_CHANGE, SPBN_ENDSPIN}));
    ASSERT_TRUE(WinEnableWindow(spin, FALSE));
    testkit::Wheel(spin, 10, 10, 1);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "31");
}

TEST_F(SpinButtonTest, TypingIntoTheField)
{
    struct Case
    {
        ULONG style;
        const char* typed;
        const char* shown; // the field held "5" and had everything selected
    };
    const std::vector<Case> cases{
        {SPBS_NUMERICONLY, "4a2", "42"},
        {SPBS_NUMERICONLY, "-3", "3"}, // no minus while the lower limit is 0
        {SPBS_ALLCHARACTERS, "4a2", "4a2"},
        {SPBS_READONLY, "42", "5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const HWND spin = MakeSpin(SPBS_MASTER | c.style);
        ASSERT_TRUE(SetLimits(spin, 0, 59));
        ASSERT_TRUE(SetValue(spin, 5));
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, spin));
        // Selects the one character "5", so that the first character the field accepts replaces it
        // instead of joining it.
        WinSendMsg(Field(spin), EM_SETSEL, MPFROM2SHORT(0, 1), nullptr);
        // Setting the focus was told to the owner as well; only what the typing causes may be in
        // the list.
        notes_.clear();
        ASSERT_TRUE(testkit::Type(c.typed));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Shown(spin), c.shown);
        // Only the read-only case still shows "5", and there the owner must hear nothing at all.
        const bool changed = std::string(c.shown) != "5";
        EXPECT_EQ(!Codes(spin).empty(), changed) << "SPBN_CHANGE while typing";
        // Typing is a change and not a spin, so no arrow code and no SPBN_ENDSPIN may appear.
        for (USHORT code : Codes(spin))
        {
            EXPECT_EQ(code, SPBN_CHANGE);
        }
        WinDestroyWindow(spin);
    }

    // Negative limits let a minus through.
    const HWND spin = MakeSpin();
    ASSERT_TRUE(SetLimits(spin, -10, 10));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, spin));
    WinSendMsg(Field(spin), EM_SETSEL, MPFROM2SHORT(0, 1), nullptr);
    ASSERT_TRUE(testkit::Type("-7"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "-7");
    // An up arrow starts from what was typed.
    testkit::Key(VK_UP);
    ASSERT_TRUE(testkit::WaitIdle());
    // -7 was never queried or set, yet the step counts from it and not from the 0 the spin button
    // held before.
    EXPECT_EQ(Shown(spin), "-6");
}

TEST_F(SpinButtonTest, MastersArrowsServeTheFocusedServant)
{
    const HWND master = MakeSpin(SPBS_MASTER, 120, 80);
    const HWND servant = MakeSpin(SPBS_SERVANT, 20, 81, 40);
    ASSERT_TRUE(SetLimits(master, 0, 59));
    ASSERT_TRUE(SetLimits(servant, 0, 23));
    ASSERT_TRUE(SetValue(master, 30));
    ASSERT_TRUE(SetValue(servant, 23));
    // From here on the master's arrows act on the servant, but only while the servant's field has
    // the focus.
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(servant, SPBM_SETMASTER, MPFROMHWND(master), nullptr)));

    // A servant's right end is field, not arrows.
    ASSERT_TRUE(testkit::Click(servant, 36, kSpinCy - 5));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(servant), "23");
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, servant));
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), Field(servant));

    notes_.clear();
    Press(master, kUpArrow);
    // The master took the press, so the capture and the repeat timer are its own even while the
    // servant's value moves.
    Tick(master, 2);
    Release(master, kUpArrow);
    EXPECT_EQ(Shown(servant), "2") << "23, wrapped to 0, then 1 and 2";
    EXPECT_EQ(Shown(master), "30");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(servant)) << "the servant keeps the focus";
    const std::vector<USHORT> spun{SPBN_UPARROW, SPBN_CHANGE, SPBN_UPARROW, SPBN_CHANGE,
                                   SPBN_UPARROW, SPBN_CHANGE, SPBN_ENDSPIN};
    // The owner hears of the spin from the servant, whose value changed, and nothing from the
    // master that was pressed.
    EXPECT_EQ(Codes(servant), spun);
    EXPECT_TRUE(Codes(master).empty());

    // With the focus elsewhere the master spins itself and takes the focus.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, owner_));
    ASSERT_TRUE(testkit::Click(master, kDownArrow.x, kDownArrow.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(master), "29");
    EXPECT_EQ(Shown(servant), "2");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(master));

    // A servant set free is no longer served.
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(servant, SPBM_SETMASTER, MPFROMHWND(0), nullptr)));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, servant));
    // The servant has the focus again, but without the link the click moves the master, from 29
    // back to 30.
    ASSERT_TRUE(testkit::Click(master, kUpArrow.x, kUpArrow.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(servant), "2");
    EXPECT_EQ(Shown(master), "30");

    // Keys spin a servant of its own.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, servant));
    testkit::Key(VK_DOWN);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(servant), "1");
    // A spin button cannot be its own master; the message answers FALSE.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(servant, SPBM_SETMASTER, MPFROMHWND(servant), nullptr)));
}

TEST_F(SpinButtonTest, FocusIsToldToTheOwner)
{
    const HWND first = MakeSpin();
    const HWND second = MakeSpin(SPBS_MASTER, 120, 78);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, first));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, second));
    ASSERT_TRUE(testkit::WaitIdle());
    // The first one's loss is told before the second one's gain. The whole list is compared, not
    // Codes, because the order across two senders is what counts.
    const std::vector<Note> expected{{first, kSpinId, SPBN_SETFOCUS},
                                     {first, kSpinId, SPBN_KILLFOCUS},
                                     {second, 78, SPBN_SETFOCUS}};
    EXPECT_EQ(notes_, expected);
}

TEST_F(SpinButtonTest, DisabledSpinButtonDoesNotSpin)
{
    const HWND spin = MakeSpin();
    ASSERT_TRUE(SetValue(spin, 3));
    ASSERT_TRUE(WinEnableWindow(spin, FALSE));
    // Disabling the spin button reaches the inner field too, so it cannot be typed into either.
    EXPECT_FALSE(WinIsWindowEnabled(Field(spin)));
    ASSERT_TRUE(testkit::Click(spin, kUpArrow.x, kUpArrow.y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "3");
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);

    // Disabled while an arrow is held: the press ends.
    ASSERT_TRUE(WinEnableWindow(spin, TRUE));
    Press(spin, kUpArrow);
    ASSERT_EQ(WinQueryCapture(HWND_DESKTOP), spin);
    ASSERT_TRUE(WinEnableWindow(spin, FALSE));
    // Disabling must give up the capture and the timer without waiting for the release. The step
    // the press had made, from 3 to 4, remains.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_TRUE(HoldTimers(spin).empty());
    EXPECT_EQ(Shown(spin), "4");
}

TEST_F(SpinButtonTest, WindowTextIsTheFields)
{
    const HWND spin = MakeSpin(SPBS_MASTER | SPBS_ALLCHARACTERS);
    ASSERT_TRUE(WinSetWindowText(spin, "17"));
    EXPECT_EQ(Shown(spin), "17");
    EXPECT_EQ(WinQueryWindowTextLength(spin), 2);
    // No limits were set, so the ones a new spin button starts with must already admit 17.
    EXPECT_TRUE(Query(spin, SPBQ_UPDATEIFVALID).valid);
    EXPECT_EQ(Query(spin, SPBQ_DONOTUPDATE).value, 17);
}

TEST_F(SpinButtonTest, DestroyedWhileHeld)
{
    const HWND spin = MakeSpin();
    Press(spin, kUpArrow);
    ASSERT_TRUE(WinDestroyWindow(spin));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    // The button is still down from the press, so it is let go over the owner; the window that was
    // pressed no longer exists to receive it.
    ASSERT_TRUE(testkit::ReleaseButton(owner_, 10, 10));
    EXPECT_TRUE(testkit::WaitIdle());
    // The handle is dead by now, and a message sent to it just answers null.
    EXPECT_EQ(WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(1), nullptr), nullptr);
}

// The dialog manager's keys: Tab reaches the field, Up spins instead of
// moving on.
TEST_F(SpinButtonTest, InADialog)
{
    // The dialog resource 630 supplies both controls: the push button is 631 and the spin button
    // 632.
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, owner_, WinDefDlgProc, 0, 630, nullptr);
    ASSERT_NE(dialog, 0u);
    const HWND spin = WinWindowFromID(dialog, 632);
    const HWND button = WinWindowFromID(dialog, 631);
    ASSERT_NE(spin, 0u);
    ASSERT_TRUE(SetLimits(spin, 0, 23));
    ASSERT_TRUE(SetValue(spin, 5));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, button));
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(spin));
    testkit::Key(VK_UP);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(spin), "6");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(spin));
    // The next Tab leads back to the button, so the spin button and its inner field count as one
    // stop between them.
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), button);
    WinDestroyWindow(dialog);
}

TEST_F(SpinButtonTest, LooksOfTheStates)
{
    // The colours are asked of the system rather than written down, so the checks hold for
    // whatever scheme is set.
    const LONG border = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
    const LONG face = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0);
    const LONG hilite = WinQuerySysColor(HWND_DESKTOP, SYSCLR_HILITEBACKGROUND, 0);
    const HWND spin = MakeSpin();
    const LONG middle = kSpinCy / 2;
    EXPECT_EQ(Pixel(spin, 0, middle), border);
    EXPECT_EQ(Pixel(spin, kSpinCx - 14, kSpinCy - 3), face) << "the up arrow's face";
    EXPECT_EQ(Pixel(spin, kSpinCx - 14, 2), face) << "the down arrow's face";
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, spin));
    EXPECT_EQ(Pixel(spin, 0, middle), hilite) << "the frame shows the focus";

    // Held down, the arrow's face darkens.
    Press(spin, kUpArrow);
    const LONG pressed = Pixel(spin, kSpinCx - 13, kSpinCy - 3);
    // Only the low byte is compared, so the pressed shade may be altered as long as it stays
    // darker. The other arrow must keep its normal face.
    EXPECT_LT(pressed & 0xFF, face & 0xFF);
    EXPECT_EQ(Pixel(spin, kSpinCx - 14, 2), face);
    Release(spin, kUpArrow);
    EXPECT_EQ(Pixel(spin, kSpinCx - 14, kSpinCy - 3), face);

    // Without a border, the field's colour reaches the edge.
    const HWND bare = MakeSpin(SPBS_MASTER | SPBS_NOBORDER, 120);
    EXPECT_EQ(Pixel(bare, 0, middle), WinQuerySysColor(HWND_DESKTOP, SYSCLR_ENTRYFIELD, 0));
}

// Spin buttons in their states, at scale 1 and 2, for a person to look at.
TEST_F(SpinButtonTest, PictureOfTheStates)
{
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 480,
                                             40, 0, HWND_TOP, 0, nullptr, nullptr);
            auto make = [top](LONG x, LONG cx, ULONG style, USHORT id, LONG value)
            {
                const HWND spin = WinCreateWindow(top, WC_SPINBUTTON, "", WS_VISIBLE | style, x, 10,
                                                  cx, 20, top, HWND_TOP, id, nullptr, nullptr);
                // The limits come before the value, which might otherwise be refused; they also
                // make the padded button four digits wide.
                WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(9999), MPFROMLONG(0));
                WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(value), nullptr);
                return spin;
            };
            make(10, 60, SPBS_MASTER | SPBS_NUMERICONLY, 1, 42);
            const HWND focused =
                make(80, 60, SPBS_MASTER | SPBS_READONLY | SPBS_JUSTRIGHT, 2, 2026);
            const HWND pressed = make(150, 60, SPBS_MASTER | SPBS_PADWITHZEROS, 3, 7);
            make(220, 60, SPBS_MASTER | WS_DISABLED, 4, 13);
            make(290, 60, SPBS_MASTER | SPBS_NOBORDER | SPBS_JUSTCENTER, 5, 5);
            const HWND servant = make(360, 30, SPBS_SERVANT | SPBS_JUSTRIGHT, 6, 12);
            const HWND master = make(392, 44, SPBS_MASTER | SPBS_JUSTRIGHT, 7, 30);
            WinSendMsg(servant, SPBM_SETMASTER, MPFROMHWND(master), nullptr);
            // The same distance from the right edge as kUpArrow, on a button 60 pixels wide. The
            // press spins at once, so the picture shows 0008 and not 0007.
            Press(pressed, POINTL{54, 15});
            // The press took the focus to the pressed button, so it is moved only afterwards, to
            // let the read-only one show the focus frame.
            WinSetFocus(HWND_DESKTOP, focused);
            const std::string path = PicturePath("spinbuttons", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            // The arrow stays down until the picture is saved, and is let go while its window
            // still exists, so the next scale starts with no button held.
            Release(pressed, POINTL{54, 15});
            WinDestroyWindow(top);
        });
}

} // namespace
