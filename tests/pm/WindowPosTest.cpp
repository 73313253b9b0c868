// Window positions kept in the user profile, and the Window List.
#include "PmThread.h"
#include "driver/headless/HeadlessState.h"
#include "platform/ProfileFixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using platform::driver::headless::Native;

constexpr PCSZ kApp = "WindowPosTest";
constexpr PCSZ kKey = "WNDFrame";

struct Place
{
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    bool operator==(const Place&) const = default;
};

void PrintTo(const Place& place, std::ostream* out)
{
    *out << "(" << place.x << ", " << place.y << ", " << place.cx << ", " << place.cy << ")";
}

// A profile of the test's own and the test's thread as a window thread.
class WindowPosTest : public profiletest::ProfileTest
{
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, 0u);
        hmq_ = WinCreateMsgQueue(hab_, 32);
        ASSERT_NE(hmq_, 0u);
    }
    void TearDown() override
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        {
            WinDestroyWindow(*it);
        }
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
        ProfileTest::TearDown();
    }

    HWND MakeFrame(HWND parent, const Place& place)
    {
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINMAX;
        const HWND hwnd = WinCreateWindow(parent, WC_FRAME, "Frame", WS_VISIBLE, place.x, place.y,
                                          place.cx, place.cy, 0, HWND_TOP, 1, &flags, nullptr);
        made_.push_back(hwnd);
        return hwnd;
    }

    static Place PlaceOf(HWND hwnd)
    {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return {swp.x, swp.y, swp.cx, swp.cy};
    }
    static ULONG StateOf(HWND hwnd)
    {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE);
    }
    static std::string OwnText(HWND hwnd, ULONG id)
    {
        char buffer[64] = {};
        const ULONG size =
            WinQueryPresParam(hwnd, id, 0, nullptr, sizeof buffer, buffer, QPF_NOINHERIT);
        return std::string(buffer, size);
    }
    static LONG OwnColour(HWND hwnd, ULONG id)
    {
        LONG colour = -1;
        WinQueryPresParam(hwnd, id, 0, nullptr, sizeof colour, &colour, QPF_NOINHERIT);
        return colour;
    }
    static void SetColour(HWND hwnd, ULONG id, LONG colour)
    {
        ASSERT_TRUE(WinSetPresParam(hwnd, id, sizeof colour, &colour));
    }
    static std::string Stored()
    {
        return profiletest::Get(HINI_USERPROFILE, kApp, kKey).value_or("");
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::vector<HWND> made_;
};

TEST_F(WindowPosTest, RestoreBringsBackPlaceStateAndPresentationParameters)
{
    const HWND frame = MakeFrame(HWND_DESKTOP, {100, 120, 300, 200});
    const char font[] = "10.Helv";
    ASSERT_TRUE(WinSetPresParam(frame, PP_FONTNAMESIZE, sizeof font, font));
    SetColour(frame, PP_BACKGROUNDCOLOR, 0x336699);
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE));
    ASSERT_TRUE(WinStoreWindowPos(kApp, kKey, frame));

    ASSERT_TRUE(WinSetWindowPos(frame, 0, 10, 20, 50, 60, SWP_MOVE | SWP_SIZE | SWP_RESTORE));
    SetColour(frame, PP_BACKGROUNDCOLOR, 0x000000);
    ASSERT_TRUE(WinRemovePresParam(frame, PP_FONTNAMESIZE));

    ASSERT_TRUE(WinRestoreWindowPos(kApp, kKey, frame));
    EXPECT_EQ(PlaceOf(frame), (Place{100, 120, 300, 200}));
    EXPECT_EQ(StateOf(frame), SWP_MAXIMIZE);
    EXPECT_EQ(OwnText(frame, PP_FONTNAMESIZE), std::string(font, sizeof font));
    EXPECT_EQ(OwnColour(frame, PP_BACKGROUNDCOLOR), 0x336699);
    // The desktop follows.
    const auto native = Native(frame);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->rect.xLeft, 100);
    EXPECT_EQ(native->rect.yBottom, 120);
    EXPECT_EQ(native->rect.xRight, 400);
    EXPECT_EQ(native->rect.yTop, 320);
    EXPECT_EQ(native->state, SWP_MAXIMIZE);
}

TEST_F(WindowPosTest, EachStateComesBack)
{
    struct Case
    {
        ULONG stored; // the state when stored
        ULONG before; // the state before the restore
    };
    const Case cases[] = {
        {0, SWP_MAXIMIZE},
        {0, SWP_MINIMIZE},
        {SWP_MINIMIZE, 0},
        {SWP_MAXIMIZE, SWP_MINIMIZE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " before " << c.before);
        const HWND frame = MakeFrame(HWND_DESKTOP, {40, 50, 200, 100});
        ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, c.stored != 0 ? c.stored : SWP_RESTORE));
        ASSERT_TRUE(WinStoreWindowPos(kApp, kKey, frame));
        ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, c.before != 0 ? c.before : SWP_RESTORE));
        ASSERT_TRUE(WinRestoreWindowPos(kApp, kKey, frame));
        EXPECT_EQ(StateOf(frame), c.stored);
        EXPECT_EQ(PlaceOf(frame), (Place{40, 50, 200, 100}));
    }
}

PFNWP gFrameProc = nullptr;
BOOL gStoredOnDestroy = FALSE;

// Stores its position as it is destroyed, as the program's windows do.
MRESULT StoreOnDestroyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_DESTROY)
    {
        gStoredOnDestroy = WinStoreWindowPos(kApp, kKey, hwnd);
    }
    return gFrameProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowPosTest, WindowStoresItselfAsItIsDestroyed)
{
    const HWND frame = MakeFrame(HWND_DESKTOP, {11, 22, 333, 244});
    made_.pop_back();
    SetColour(frame, PP_BACKGROUNDCOLOR, 0x00FF00);
    gFrameProc = WinSubclassWindow(frame, StoreOnDestroyProc);
    ASSERT_NE(gFrameProc, nullptr);
    ASSERT_TRUE(WinDestroyWindow(frame));
    EXPECT_TRUE(gStoredOnDestroy);

    const HWND again = MakeFrame(HWND_DESKTOP, {0, 0, 10, 10});
    ASSERT_TRUE(WinRestoreWindowPos(kApp, kKey, again));
    EXPECT_EQ(PlaceOf(again), (Place{11, 22, 333, 244}));
    EXPECT_EQ(OwnColour(again, PP_BACKGROUNDCOLOR), 0x00FF00);
}

TEST_F(WindowPosTest, RecordIsVersionedAndHoldsTheWindowsOwnParametersOnly)
{
    const HWND owner = MakeFrame(HWND_DESKTOP, {0, 0, 100, 100});
    SetColour(owner, PP_FOREGROUNDCOLOR, 0x112233);
    const HWND frame = MakeFrame(HWND_DESKTOP, {1, 2, 30, 40});
    ASSERT_TRUE(WinSetOwner(frame, owner));
    ASSERT_TRUE(WinStoreWindowPos(kApp, kKey, frame));
    const std::string record = Stored();
    ASSERT_EQ(record.size(), 28u); // no parameter of its own: an empty list
    EXPECT_EQ(record.substr(0, 4), "TWPS");
    EXPECT_EQ(record[4], 1);
    EXPECT_EQ(record[5], 0);
    EXPECT_EQ(record.substr(24), std::string(4, '\0'));

    // An inherited value is not the window's: restoring gives it none.
    WinSetOwner(frame, 0);
    ASSERT_TRUE(WinRestoreWindowPos(kApp, kKey, frame));
    EXPECT_EQ(OwnColour(frame, PP_FOREGROUNDCOLOR), -1);
}

TEST_F(WindowPosTest, DamagedRecordsChangeNothing)
{
    const HWND frame = MakeFrame(HWND_DESKTOP, {100, 100, 300, 200});
    SetColour(frame, PP_BACKGROUNDCOLOR, 0x445566);
    ASSERT_TRUE(WinStoreWindowPos(kApp, kKey, frame));
    const std::string good = Stored();
    ASSERT_EQ(good.size(), 28u + 12u);

    const auto with = [&good](std::size_t at, char byte)
    {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"one byte", "T"},
        {"the header alone", good.substr(0, 24)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"one byte more", good + '\0'},
        {"another tag", with(0, 'X')},
        {"a later version", with(4, 2)},
        {"an unknown state", with(6, 3)},
        {"a negative width", with(19, '\x80')},
        {"a negative height", with(23, '\x80')},
        {"a parameter count too large", with(24, 13)},
        {"a parameter count too small", with(24, 11)},
        {"a parameter longer than the record", with(32, 5)},
        {"a parameter shorter than its room", with(32, 3)},
    };
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 7, 8, 90, 80, SWP_MOVE | SWP_SIZE));
    SetColour(frame, PP_BACKGROUNDCOLOR, 0x010203);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(profiletest::Put(HINI_USERPROFILE, kApp, kKey, c.bytes));
        EXPECT_FALSE(WinRestoreWindowPos(kApp, kKey, frame));
        EXPECT_EQ(PlaceOf(frame), (Place{7, 8, 90, 80}));
        EXPECT_EQ(StateOf(frame), 0u);
        EXPECT_EQ(OwnColour(frame, PP_BACKGROUNDCOLOR), 0x010203);
    }
    // The good record still works.
    ASSERT_TRUE(profiletest::Put(HINI_USERPROFILE, kApp, kKey, good));
    EXPECT_TRUE(WinRestoreWindowPos(kApp, kKey, frame));
    EXPECT_EQ(PlaceOf(frame), (Place{100, 100, 300, 200}));
    EXPECT_EQ(OwnColour(frame, PP_BACKGROUNDCOLOR), 0x445566);
}

TEST_F(WindowPosTest, PositionOffTheScreenIsMovedOntoIt)
{
    const SIZEL screen = pm::ScreenSize();
    const LONG right = screen.cx - 300;
    const LONG top = screen.cy - 200;
    struct Case
    {
        Place stored;
        Place restored;
    };
    const Case cases[] = {
        {{100, 100, 300, 200}, {100, 100, 300, 200}},              // on the screen: as it was
        {{-5000, 100, 300, 200}, {0, 100, 300, 200}},              // left of it
        {{screen.cx + 10, 100, 300, 200}, {right, 100, 300, 200}}, // right of it
        {{100, -3000, 300, 200}, {100, 0, 300, 200}},              // below it
        {{100, screen.cy, 300, 200}, {100, top, 300, 200}},        // above it
        {{right + 1, top + 1, 300, 200}, {right, top, 300, 200}},  // a pixel out each way
        // Larger than the screen: its top left corner stays on it.
        {{-50, -50, screen.cx + 100, screen.cy + 100}, {0, -100, screen.cx + 100, screen.cy + 100}},
    };
    const HWND frame = MakeFrame(HWND_DESKTOP, {0, 0, 10, 10});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored at " << c.stored.x << ", " << c.stored.y);
        ASSERT_TRUE(WinSetWindowPos(frame, 0, c.stored.x, c.stored.y, c.stored.cx, c.stored.cy,
                                    SWP_MOVE | SWP_SIZE));
        ASSERT_TRUE(WinStoreWindowPos(kApp, kKey, frame));
        ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 10, 10, SWP_MOVE | SWP_SIZE));
        ASSERT_TRUE(WinRestoreWindowPos(kApp, kKey, frame));
        EXPECT_EQ(PlaceOf(frame), c.restored);
    }
}

TEST_F(WindowPosTest, WindowInsideAnotherKeepsItsPlaceInTheParent)
{
    const HWND outer = MakeFrame(HWND_DESKTOP, {0, 0, 400, 300});
    const HWND page = MakeFrame(outer, {-20, 5000, 50, 60});
    ASSERT_TRUE(WinStoreWindowPos(kApp, kKey, page));
    ASSERT_TRUE(WinSetWindowPos(page, 0, 0, 0, 1, 1, SWP_MOVE | SWP_SIZE));
    ASSERT_TRUE(WinRestoreWindowPos(kApp, kKey, page));
    EXPECT_EQ(PlaceOf(page), (Place{-20, 5000, 50, 60}));
}

TEST_F(WindowPosTest, BadArgumentsFail)
{
    const HWND frame = MakeFrame(HWND_DESKTOP, {0, 0, 100, 100});
    ASSERT_TRUE(WinStoreWindowPos(kApp, kKey, frame));
    const HWND gone = MakeFrame(HWND_DESKTOP, {0, 0, 100, 100});
    WinDestroyWindow(gone);
    made_.pop_back();

    using Call = std::function<BOOL(PCSZ, PCSZ, HWND)>;
    for (const Call& call : {Call(WinStoreWindowPos), Call(WinRestoreWindowPos)})
    {
        EXPECT_FALSE(call(nullptr, kKey, frame));
        EXPECT_FALSE(call(kApp, nullptr, frame));
        EXPECT_FALSE(call("", kKey, frame));
        EXPECT_FALSE(call(kApp, "", frame));
        EXPECT_FALSE(call(kApp, kKey, 0));
        EXPECT_FALSE(call(kApp, kKey, gone));
        EXPECT_FALSE(call(kApp, kKey, HWND_DESKTOP));
        EXPECT_FALSE(call(kApp, kKey, HWND_OBJECT));
        EXPECT_FALSE(call(kApp, kKey, 0x12345678));
    }
    EXPECT_FALSE(WinRestoreWindowPos(kApp, "NoSuchKey", frame));
    EXPECT_FALSE(WinRestoreWindowPos("NoSuchApp", kKey, frame));
    // Nothing was written for the failed stores.
    EXPECT_EQ(profiletest::Get(HINI_USERPROFILE, kApp, nullptr), std::string("WNDFrame\0\0", 10));
}

// ---- the Window List -------------------------------------------------------

SWCNTRL Control(HWND hwnd, const char* title, ULONG visibility = SWL_VISIBLE)
{
    SWCNTRL control{};
    control.hwnd = hwnd;
    control.uchVisibility = visibility;
    control.fbJump = SWL_JUMPABLE;
    std::strncpy(control.szSwtitle, title, sizeof control.szSwtitle - 1);
    return control;
}

std::string ShownEntry(HWND top)
{
    const auto native = Native(top);
    return native ? native->switchEntry : "(no native window)";
}

using SwitchListTest = pmtest::PmFixture;

TEST_F(SwitchListTest, EntriesShowTheNewestVisibleTitleOfTheirTopLevelWindow)
{
    ULONG flags = FCF_TITLEBAR;
    const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Frame", 0, 0, 0, 100, 100, 0,
                                       HWND_TOP, 1, &flags, nullptr);
    const HWND child = MakeWindow(frame);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(ShownEntry(frame), "");

    const SWCNTRL first = Control(child, "Tandrel 1.3"); // a child names its top-level window
    const HSWITCH one = WinAddSwitchEntry(&first);
    ASSERT_NE(one, 0u);
    EXPECT_EQ(ShownEntry(frame), "Tandrel 1.3");

    const SWCNTRL second = Control(frame, "Second");
    const HSWITCH two = WinAddSwitchEntry(&second);
    ASSERT_NE(two, 0u);
    EXPECT_NE(two, one);
    EXPECT_EQ(ShownEntry(frame), "Second");

    const SWCNTRL hidden = Control(frame, "Hidden", SWL_INVISIBLE);
    const HSWITCH three = WinAddSwitchEntry(&hidden);
    ASSERT_NE(three, 0u);
    EXPECT_EQ(ShownEntry(frame), "Second");

    EXPECT_EQ(WinRemoveSwitchEntry(two), 0u);
    EXPECT_EQ(ShownEntry(frame), "Tandrel 1.3");
    EXPECT_EQ(WinRemoveSwitchEntry(one), 0u);
    EXPECT_EQ(ShownEntry(frame), "");
    EXPECT_EQ(WinRemoveSwitchEntry(three), 0u);

    // Each handle is removed once.
    EXPECT_NE(WinRemoveSwitchEntry(one), 0u);
    EXPECT_NE(WinRemoveSwitchEntry(0), 0u);
    EXPECT_NE(WinRemoveSwitchEntry(0x12345678), 0u);
    WinDestroyWindow(frame);
}

TEST_F(SwitchListTest, TitleStopsAtItsFieldAndAtAWholeCharacter)
{
    ULONG flags = FCF_TITLEBAR;
    const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Frame", 0, 0, 0, 100, 100, 0,
                                       HWND_TOP, 1, &flags, nullptr);
    SWCNTRL control = Control(frame, "");
    std::memset(control.szSwtitle, 'a', sizeof control.szSwtitle); // no zero byte at all
    const HSWITCH full = WinAddSwitchEntry(&control);
    ASSERT_NE(full, 0u);
    EXPECT_EQ(ShownEntry(frame), std::string(MAXNAMEL, 'a'));

    // "ä" (two bytes) across the limit is left out whole.
    std::memset(control.szSwtitle, 0, sizeof control.szSwtitle);
    std::memset(control.szSwtitle, 'b', MAXNAMEL - 1);
    std::memcpy(control.szSwtitle + MAXNAMEL - 1, "\xC3\xA4", 2);
    const HSWITCH cut = WinAddSwitchEntry(&control);
    ASSERT_NE(cut, 0u);
    EXPECT_EQ(ShownEntry(frame), std::string(MAXNAMEL - 1, 'b'));
    WinRemoveSwitchEntry(cut);
    WinRemoveSwitchEntry(full);
    WinDestroyWindow(frame);
}

TEST_F(SwitchListTest, EntryNeedsAControlBlockAndAWindow)
{
    EXPECT_EQ(WinAddSwitchEntry(nullptr), 0u);
    const SWCNTRL none = Control(0, "None");
    EXPECT_EQ(WinAddSwitchEntry(&none), 0u);
    const SWCNTRL desktop = Control(HWND_DESKTOP, "Desktop");
    EXPECT_EQ(WinAddSwitchEntry(&desktop), 0u);
    const HWND gone = MakeWindow(HWND_DESKTOP);
    WinDestroyWindow(gone);
    const SWCNTRL stale = Control(gone, "Gone");
    EXPECT_EQ(WinAddSwitchEntry(&stale), 0u);
}

} // namespace
