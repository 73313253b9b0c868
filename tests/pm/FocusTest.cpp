// The focus window, the active window and their messages.
#include "PmThread.h"
#include "testing/MessageTrace.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

constexpr PCSZ kFocusClass = "PmTestFocus";

// What the focus was while the window heard of its deactivation.
std::atomic<HWND> gFocusAtDeactivation{0};

MRESULT FocusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_ACTIVATE && SHORT1FROMMP(mp1) == FALSE)
    {
        gFocusAtDeactivation = WinQueryFocus(HWND_DESKTOP);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class FocusTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kFocusClass, FocusProc, 0, 0));
        WinSetFocus(HWND_DESKTOP, 0);
        gFocusAtDeactivation = 0;
    }
    void TearDown() override
    {
        WinSetFocus(HWND_DESKTOP, 0);
        for (HWND hwnd : made_)
        {
            WinDestroyWindow(hwnd);
        }
        PmFixture::TearDown();
    }

    HWND Make(HWND parent)
    {
        const HWND hwnd = WinCreateWindow(parent, kFocusClass, "", WS_VISIBLE, 0, 0, 10, 10, 0,
                                          HWND_TOP, 0, nullptr, nullptr);
        if (parent == HWND_DESKTOP)
        {
            made_.push_back(hwnd);
        }
        return hwnd;
    }

    std::vector<HWND> made_;
};

TEST_F(FocusTest, FocusWithinOneWindowSendsOnlySetFocus)
{
    const HWND top = Make(HWND_DESKTOP);
    const HWND a = Make(top);
    const HWND b = Make(top);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    tracetest::Recording recording;
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b));
    const auto steps = tracetest::Only(recording.Take(), {WM_SETFOCUS, WM_ACTIVATE});
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, a, WM_SETFOCUS},
        {Kind::Sent, b, WM_SETFOCUS},
    };
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    EXPECT_EQ(steps[0].mp1, MPFROMHWND(b));
    EXPECT_EQ(steps[0].mp2, MPFROMSHORT(FALSE));
    EXPECT_EQ(steps[1].mp1, MPFROMHWND(a));
    EXPECT_EQ(steps[1].mp2, MPFROMSHORT(TRUE));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
}

TEST_F(FocusTest, FocusToAnotherTopLevelWindowActivatesIt)
{
    const HWND first = Make(HWND_DESKTOP);
    const HWND firstChild = Make(first);
    const HWND second = Make(HWND_DESKTOP);
    const HWND secondChild = Make(second);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, firstChild));
    EXPECT_NE(WinQueryWindowUShort(first, QWS_FLAGS) & FF_ACTIVE, 0);

    tracetest::Recording recording;
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, secondChild));
    const auto steps = tracetest::Only(recording.Take(), {WM_SETFOCUS, WM_ACTIVATE});
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, first, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(second)},
        {Kind::Sent, firstChild, WM_SETFOCUS, MPFROMHWND(secondChild), MPFROMSHORT(FALSE)},
        {Kind::Sent, second, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(first)},
        {Kind::Sent, secondChild, WM_SETFOCUS, MPFROMHWND(firstChild), MPFROMSHORT(TRUE)},
    };
    ASSERT_TRUE(tracetest::Matches(steps, expected));
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_TRUE(tracetest::SameStep(steps[i], expected[i])) << "step " << i;
    }
    EXPECT_EQ(gFocusAtDeactivation.load(), firstChild);
    EXPECT_EQ(WinQueryWindowULong(first, QWL_HWNDFOCUSSAVE), firstChild);
    EXPECT_EQ(WinQueryWindowUShort(first, QWS_FLAGS) & FF_ACTIVE, 0);
    EXPECT_NE(WinQueryWindowUShort(second, QWS_FLAGS) & FF_ACTIVE, 0);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
}

TEST_F(FocusTest, ActivatingAWindowGivesTheFocusToTheOneItSaved)
{
    const HWND first = Make(HWND_DESKTOP);
    const HWND firstChild = Make(first);
    const HWND second = Make(HWND_DESKTOP);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, firstChild));
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, second));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), second);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, first));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), firstChild);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), first);
}

TEST_F(FocusTest, DestroyingTheFocusWindowGivesTheFocusToItsParent)
{
    const HWND top = Make(HWND_DESKTOP);
    const HWND child = Make(top);
    const HWND grandchild = Make(child);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, grandchild));
    tracetest::Recording recording;
    ASSERT_TRUE(WinDestroyWindow(child));
    const auto steps = tracetest::Only(recording.Take(), {WM_SETFOCUS, WM_DESTROY});
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, grandchild, WM_SETFOCUS},
        {Kind::Sent, top, WM_SETFOCUS},
        {Kind::Sent, child, WM_DESTROY},
        {Kind::Sent, grandchild, WM_DESTROY},
    };
    EXPECT_TRUE(tracetest::Matches(steps, expected));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), top);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
    EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, child));
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);

    // A top-level window leaves no focus behind.
    ASSERT_TRUE(WinDestroyWindow(top));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), 0u);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);
}

TEST_F(FocusTest, HidingOrDisablingTheFocusWindowGivesTheFocusToItsParent)
{
    struct Case
    {
        const char* name;
        void (*change)(HWND hwnd);
    };
    const Case cases[] = {
        {"hidden", [](HWND hwnd) { WinShowWindow(hwnd, FALSE); }},
        {"disabled", [](HWND hwnd) { WinEnableWindow(hwnd, FALSE); }},
    };
    for (const Case& c : cases)
    {
        const HWND top = Make(HWND_DESKTOP);
        const HWND child = Make(top);
        const HWND grandchild = Make(child);
        const HWND sibling = Make(top);
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, sibling));
        c.change(child); // the focus lies elsewhere: it stays
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), sibling) << c.name;
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, grandchild));
        WinShowWindow(child, TRUE);
        WinEnableWindow(child, TRUE);
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, grandchild));
        c.change(child);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), top) << c.name;
    }
}

TEST_F(FocusTest, FocusToAWindowOfAnotherThreadIsDeliveredOnThatThread)
{
    static std::atomic<std::thread::id> setFocusThread{};
    static std::atomic<std::thread::id> addOneThread{};
    static PFNWP echo = nullptr;
    pmtest::WindowThread thread;
    const HWND remote = thread.Window();
    echo = WinSubclassWindow(remote,
                             [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
                             {
                                 if (msg == WM_SETFOCUS && SHORT1FROMMP(mp2) == TRUE)
                                 {
                                     setFocusThread = std::this_thread::get_id();
                                 }
                                 if (msg == pmtest::WM_ADDONE)
                                 {
                                     addOneThread = std::this_thread::get_id();
                                 }
                                 return echo(hwnd, msg, mp1, mp2);
                             });
    ASSERT_NE(echo, nullptr);
    const HWND local = Make(HWND_DESKTOP);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, local));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, remote));
    WinSendMsg(remote, pmtest::WM_ADDONE, nullptr, nullptr);
    EXPECT_EQ(setFocusThread.load(), addOneThread.load());
    EXPECT_NE(setFocusThread.load(), std::this_thread::get_id());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), remote);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), remote);
    EXPECT_EQ(WinQueryWindowULong(local, QWL_HWNDFOCUSSAVE), local);
    WinSetFocus(HWND_DESKTOP, 0);
    thread.Quit();
}

} // namespace
