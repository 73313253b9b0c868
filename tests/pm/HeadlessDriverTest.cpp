// The headless driver, and what the window manager tells it about the
// top-level windows.
#include "PmThread.h"
#include "driver/headless/Headless.h"
#include "driver/headless/HeadlessState.h"
#include "gpi/Surface.h"
#include "pm/InputInternal.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using platform::driver::NativeStyle;
using platform::driver::headless::Native;
using platform::driver::headless::NativeRecord;
using pmtest::PmFixture;

constexpr PCSZ kTopClass = "PmTestHeadlessTop";

// What the window's native window looked like while it heard WM_CREATE.
std::optional<NativeRecord> gNativeAtCreate;

MRESULT TopProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        gNativeAtCreate = Native(hwnd);
        return nullptr;
    case WM_ADJUSTWINDOWPOS: // never narrower than 50
    {
        auto* swp = static_cast<PSWP>(mp1);
        swp->cx = std::max<LONG>(swp->cx, 50);
        return nullptr;
    }
    case WM_PAINT:
    {
        const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL own{};
        WinQueryWindowRect(hwnd, &own);
        WinFillRect(hps, &own, CLR_RED);
        WinEndPaint(hps);
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

bool SameRect(const RECTL& a, const RECTL& b)
{
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

class HeadlessDriverTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kTopClass, TopProc, 0, 0));
        gNativeAtCreate.reset();
        WinSetFocus(HWND_DESKTOP, 0);
    }
    void TearDown() override
    {
        WinSetFocus(HWND_DESKTOP, 0);
        PmFixture::TearDown();
    }

    HWND MakeTop(PCSZ title, ULONG style = 0, HWND owner = 0)
    {
        return WinCreateWindow(HWND_DESKTOP, kTopClass, title, style, 10, 20, 200, 100, owner,
                               HWND_TOP, 0, nullptr, nullptr);
    }
};

TEST_F(HeadlessDriverTest, NativeWindowFollowsTheTopLevelWindowFromCreationToDestruction)
{
    const HWND top = MakeTop("First");
    ASSERT_NE(top, 0u);
    std::optional<NativeRecord> record = Native(top);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "First");
    EXPECT_FALSE(record->visible);
    EXPECT_TRUE(SameRect(record->rect, RECTL{10, 20, 210, 120}));
    EXPECT_EQ(record->style.frameFlags, 0u);
    EXPECT_EQ(record->style.owner, 0u);

    ASSERT_TRUE(WinSetWindowText(top, "Second"));
    EXPECT_EQ(Native(top)->title, "Second");

    ASSERT_TRUE(WinShowWindow(top, TRUE));
    EXPECT_TRUE(Native(top)->visible);

    ASSERT_TRUE(WinSetWindowPos(top, 0, 30, 40, 0, 0, SWP_MOVE));
    EXPECT_TRUE(SameRect(Native(top)->rect, RECTL{30, 40, 230, 140}));

    ASSERT_TRUE(WinSetWindowPos(top, 0, 0, 0, 50, 60, SWP_SIZE));
    EXPECT_TRUE(SameRect(Native(top)->rect, RECTL{30, 40, 80, 100}));

    ASSERT_TRUE(WinShowWindow(top, FALSE));
    EXPECT_FALSE(Native(top)->visible);

    ASSERT_TRUE(WinDestroyWindow(top));
    EXPECT_FALSE(Native(top));
}

TEST_F(HeadlessDriverTest, NativeWindowExistsBeforeWmCreateAndAVisibleOneIsShownAfterIt)
{
    const HWND top = MakeTop("Shown", WS_VISIBLE);
    ASSERT_NE(top, 0u);
    ASSERT_TRUE(gNativeAtCreate);
    EXPECT_EQ(gNativeAtCreate->title, "Shown");
    EXPECT_FALSE(gNativeAtCreate->visible);
    EXPECT_TRUE(Native(top)->visible);
    WinDestroyWindow(top);
}

TEST_F(HeadlessDriverTest, OnlyChildrenOfTheDesktopHaveNativeWindows)
{
    const HWND top = MakeTop("Top");
    const HWND child = WinCreateWindow(top, kTopClass, "Child", WS_VISIBLE, 0, 0, 10, 10, 0,
                                       HWND_TOP, 0, nullptr, nullptr);
    const HWND object = MakeWindow(HWND_OBJECT);
    ASSERT_NE(child, 0u);
    ASSERT_NE(object, 0u);
    EXPECT_TRUE(Native(top));
    EXPECT_FALSE(Native(child));
    EXPECT_FALSE(Native(object));
    // A child's text is no title of the desktop's.
    ASSERT_TRUE(WinSetWindowText(child, "Renamed"));
    EXPECT_EQ(Native(top)->title, "Top");
    WinDestroyWindow(top);
    WinDestroyWindow(object);
}

TEST_F(HeadlessDriverTest, OwnerIsTheOwnersTopLevelWindowAndFollowsWinSetOwner)
{
    const HWND owner = MakeTop("Owner");
    const HWND inner =
        WinCreateWindow(owner, kTopClass, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
    const HWND owned = MakeTop("Owned", 0, inner);
    ASSERT_NE(owned, 0u);
    EXPECT_EQ(Native(owned)->style.owner, owner);

    ASSERT_TRUE(WinSetOwner(owned, 0));
    EXPECT_EQ(Native(owned)->style.owner, 0u);
    ASSERT_TRUE(WinSetOwner(owned, owner));
    EXPECT_EQ(Native(owned)->style.owner, owner);
    WinDestroyWindow(owner);
    EXPECT_FALSE(Native(owned)); // destroyed with its owner
}

TEST_F(HeadlessDriverTest, ParentChangesMakeAndEndTheNativeWindow)
{
    const HWND top = MakeTop("Moving", WS_VISIBLE);
    const HWND holder = MakeTop("Holder");
    ASSERT_TRUE(WinSetParent(top, holder, FALSE));
    EXPECT_FALSE(Native(top));
    ASSERT_TRUE(WinSetParent(top, HWND_DESKTOP, FALSE));
    std::optional<NativeRecord> record = Native(top);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "Moving");
    EXPECT_TRUE(record->visible);
    EXPECT_TRUE(SameRect(record->rect, RECTL{10, 20, 210, 120}));
    WinDestroyWindow(top);
    WinDestroyWindow(holder);
}

TEST_F(HeadlessDriverTest, MinimizeMaximizeAndRestoreReachTheNativeWindow)
{
    const HWND top = MakeTop("States", WS_VISIBLE);
    EXPECT_EQ(Native(top)->state, SWP_RESTORE);
    for (ULONG state : {SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE})
    {
        ASSERT_TRUE(WinSetWindowPos(top, 0, 0, 0, 0, 0, state));
        EXPECT_EQ(Native(top)->state, state);
    }
    WinDestroyWindow(top);
}

TEST_F(HeadlessDriverTest, ActivationReachesTheNativeWindow)
{
    const HWND first = MakeTop("First", WS_VISIBLE);
    const HWND second = MakeTop("Second", WS_VISIBLE);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, first));
    EXPECT_TRUE(Native(first)->active);
    EXPECT_EQ(platform::driver::headless::ActiveNative(), first);
    ASSERT_TRUE(WinSetWindowPos(second, 0, 0, 0, 0, 0, SWP_ACTIVATE));
    EXPECT_FALSE(Native(first)->active);
    EXPECT_TRUE(Native(second)->active);
    WinDestroyWindow(first);
    WinDestroyWindow(second);
    EXPECT_EQ(platform::driver::headless::ActiveNative(), 0u);
}

TEST_F(HeadlessDriverTest, ChangesTheDesktopMadeAreNotHandedBack)
{
    const HWND first = MakeTop("First", WS_VISIBLE);
    const HWND second = MakeTop("Second", WS_VISIBLE);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, first));
    {
        pm::DesktopChangeScope fromDesktop;
        EXPECT_TRUE(pm::ApplyingDesktopChange());
        ASSERT_TRUE(WinSetWindowPos(second, 0, 5, 6, 70, 80, SWP_MOVE | SWP_SIZE | SWP_HIDE));
        ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, second));
    }
    EXPECT_FALSE(pm::ApplyingDesktopChange());
    std::optional<NativeRecord> record = Native(second);
    EXPECT_TRUE(SameRect(record->rect, RECTL{10, 20, 210, 120}));
    EXPECT_TRUE(record->visible);
    EXPECT_FALSE(record->active);
    EXPECT_TRUE(Native(first)->active);
    // The window manager's own state did follow.
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(second, &swp));
    EXPECT_EQ(swp.x, 5);
    EXPECT_EQ(swp.cx, 70);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
    WinDestroyWindow(first);
    WinDestroyWindow(second);
}

TEST_F(HeadlessDriverTest, WhatTheWindowMakesOfADesktopChangeGoesBackToTheDesktop)
{
    const HWND top = MakeTop("Narrow", WS_VISIBLE);
    {
        pm::DesktopChangeScope fromDesktop;
        ASSERT_TRUE(WinSetWindowPos(top, 0, 10, 20, 30, 100, SWP_SIZE));
    }
    EXPECT_TRUE(SameRect(Native(top)->rect, RECTL{10, 20, 60, 120}));
    WinDestroyWindow(top);
}

TEST_F(HeadlessDriverTest, DrawingIsPresented)
{
    const HWND top = MakeTop("Drawn", WS_VISIBLE);
    const HWND child = WinCreateWindow(top, kTopClass, "", WS_VISIBLE, 20, 30, 40, 50, 0, HWND_TOP,
                                       0, nullptr, nullptr);
    ASSERT_TRUE(WinUpdateWindow(top));
    std::optional<NativeRecord> record = Native(top);
    ASSERT_TRUE(record);
    EXPECT_GE(record->presents, 2u); // the top-level window and its child
    EXPECT_TRUE(SameRect(record->presented, RECTL{0, 0, 200, 100}));

    const unsigned long before = record->presents;
    const RECTL part{1, 2, 3, 4};
    ASSERT_TRUE(WinInvalidateRect(child, &part, FALSE));
    ASSERT_TRUE(WinUpdateWindow(child));
    EXPECT_EQ(Native(top)->presents, before + 1);
    WinDestroyWindow(top);
}

TEST_F(HeadlessDriverTest, WindowsOfAThreadThatEndsLoseTheirNativeWindows)
{
    std::atomic<HWND> made{0};
    pmtest::WindowThread thread(
        [&made](HAB, HWND)
        {
            made = WinCreateWindow(HWND_DESKTOP, pmtest::kEchoClass, "Left behind", WS_VISIBLE, 0,
                                   0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
            return false;
        },
        false);
    thread.Join();
    ASSERT_NE(made.load(), 0u);
    EXPECT_FALSE(Native(made.load()));
}

TEST_F(HeadlessDriverTest, BeepsClipboardPointerAndCaptureAreRecorded)
{
    platform::driver::Driver& driver = platform::driver::Current();
    const auto beepsBefore = platform::driver::headless::Beeps().count;
    driver.Beep(440, 120);
    driver.Beep(880, 60);
    const auto beeps = platform::driver::headless::Beeps();
    EXPECT_EQ(beeps.count, beepsBefore + 2);
    EXPECT_EQ(beeps.frequency, 880u);
    EXPECT_EQ(beeps.milliseconds, 60u);

    driver.SetClipboardText("copied \xC3\xA9");
    EXPECT_EQ(driver.ClipboardText(), std::optional<std::string>("copied \xC3\xA9"));

    const HWND top = MakeTop("Pointer");
    driver.SetPointer(0x1234);
    driver.SetCapture(top);
    driver.SetPointerPos(POINTL{7, 8});
    auto pointer = platform::driver::headless::Pointer();
    EXPECT_EQ(pointer.shape, 0x1234u);
    EXPECT_EQ(pointer.capture, top);
    EXPECT_EQ(pointer.position.x, 7);
    EXPECT_EQ(pointer.position.y, 8);
    WinDestroyWindow(top);
    EXPECT_EQ(platform::driver::headless::Pointer().capture, 0u);
}

TEST_F(HeadlessDriverTest, CallsForWindowsWithoutNativeWindowsAreIgnored)
{
    platform::driver::Driver& driver = platform::driver::Current();
    const HWND stale = 0x7FFF1234;
    driver.SetTitle(stale, "nobody");
    driver.Place(stale, RECTL{0, 0, 1, 1});
    driver.Present(stale, RECTL{0, 0, 1, 1});
    driver.Activate(stale);
    driver.DestroyNative(stale);
    EXPECT_FALSE(Native(stale));
}

TEST(HeadlessScale, ScaleComesFromTheEnvironment)
{
    struct Case
    {
        const char* value; // null: unset
        int scale;
    };
    const Case cases[] = {{nullptr, 1}, {"1", 1}, {"2", 2}, {"3", 1}, {"", 1}, {"2x", 1}};
    const int displayScale = platform::gpi::DisplayScale();
    const char* saved = std::getenv("TANDREL_SCALE");
    const std::optional<std::string> keep =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const Case& c : cases)
    {
        if (c.value != nullptr)
        {
            setenv("TANDREL_SCALE", c.value, 1);
        }
        else
        {
            unsetenv("TANDREL_SCALE");
        }
        EXPECT_EQ(platform::driver::headless::Make()->Scale(), c.scale)
            << (c.value ? c.value : "(unset)");
        if (c.scale == 2)
        {
            EXPECT_EQ(platform::gpi::DisplayScale(), 2); // surfaces are made at the same scale
        }
        platform::gpi::SetDisplayScale(displayScale);
    }
    if (keep)
    {
        setenv("TANDREL_SCALE", keep->c_str(), 1);
    }
    else
    {
        unsetenv("TANDREL_SCALE");
    }
}

TEST(HeadlessState, ConcurrentCallsLoseNoPresent)
{
    platform::driver::Driver& driver = platform::driver::Current();
    const HWND hwnd = 0x7FFF4321; // any handle: the driver keeps what it is told
    driver.CreateNative(hwnd, NativeStyle{});
    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&driver, hwnd, t]
            {
                for (int i = 0; i < kCalls; ++i)
                {
                    driver.Present(hwnd, RECTL{t, i, t + 1, i + 1});
                    driver.SetTitle(hwnd, std::to_string(i));
                    (void)Native(hwnd);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    std::optional<NativeRecord> record = Native(hwnd);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->presents, static_cast<unsigned long>(kThreads * kCalls));
    EXPECT_TRUE(SameRect(record->presented, RECTL{0, 0, kThreads, kCalls}));
    driver.DestroyNative(hwnd);
}

} // namespace
