// The push button (WC_BUTTON, BS_PUSHBUTTON): clicks by mouse, keyboard and
// BM_CLICK, what its owner is told, mnemonics, the dialog codes, the default
// and disabled looks, and pictures of its states.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr PCSZ kOwnerClass = "BtnTestOwner";
constexpr USHORT kButtonId = 42;
constexpr LONG kButtonX = 20;
constexpr LONG kButtonY = 20;
constexpr LONG kButtonCx = 80;
constexpr LONG kButtonCy = 26;

using Note = pmtest::OwnerNote;
using Fixture = pmtest::ControlFixture<Note>;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_COMMAND:
    case WM_HELP:
    case WM_SYSCOMMAND:
    case WM_CONTROL:
        Fixture::notes_.push_back({msg, mp1, mp2});
        return nullptr;
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

MPARAM Source(bool pointer)
{
    return MPFROM2SHORT(CMDSRC_PUSHBUTTON, pointer ? TRUE : FALSE);
}

class ButtonTest : public Fixture
{
protected:
    ButtonTest() : Fixture({kOwnerClass, OwnerProc, 100, 100, 240, 120}) {}

    HWND MakeButton(ULONG style = 0, PCSZ text = "~Push", LONG x = kButtonX, USHORT id = kButtonId)
    {
        return WinCreateWindow(owner_, WC_BUTTON, text, BS_PUSHBUTTON | WS_VISIBLE | style, x,
                               kButtonY, kButtonCx, kButtonCy, owner_, HWND_TOP, id, nullptr,
                               nullptr);
    }

    static bool Hilited(HWND button)
    {
        return LONGFROMMR(WinSendMsg(button, BM_QUERYHILITE, nullptr, nullptr)) != FALSE;
    }
};

TEST_F(ButtonTest, TheClassIsRegisteredForEveryThread)
{
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_BUTTON, &info));
    EXPECT_NE(info.pfnWindowProc, nullptr);
    EXPECT_GE(info.cbWindowData, 4u);
}

// Where the pointer goes after pressing button 1 inside, and whether the
// owner hears of a click.
TEST_F(ButtonTest, PointerClicksOnlyWhenReleasedInside)
{
    struct Case
    {
        const char* name;
        std::vector<POINTL> moves; // after the press, before the release
        POINTL release;
        bool clicks;
    };
    const POINTL inside{40, 13};
    const POINTL outside{kButtonCx + 30, 13};
    const std::vector<Case> cases{
        {"release inside", {}, inside, true},
        {"release outside", {outside}, outside, false},
        {"out and back in", {outside, inside}, inside, true},
        {"release on another window", {{-15, -15}}, {-15, -15}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND button = MakeButton();
        notes_.clear();
        ASSERT_TRUE(testkit::PressButton(button, inside.x, inside.y));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_TRUE(Hilited(button)) << "pressed while button 1 is down over it";
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), button);
        for (const POINTL& move : c.moves)
        {
            testkit::MoveMouse(button, move.x, move.y);
            ASSERT_TRUE(testkit::WaitIdle());
            const bool over =
                move.x >= 0 && move.x < kButtonCx && move.y >= 0 && move.y < kButtonCy;
            EXPECT_EQ(Hilited(button), over);
        }
        ASSERT_TRUE(testkit::ReleaseButton(button, c.release.x, c.release.y));
        const std::vector<Note> notes = Settled();
        EXPECT_FALSE(Hilited(button));
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
        ASSERT_EQ(notes.size(), c.clicks ? 1u : 0u);
        if (c.clicks)
        {
            EXPECT_EQ(notes[0].msg, WM_COMMAND);
            EXPECT_EQ(notes[0].mp1, MPFROMSHORT(kButtonId));
            EXPECT_EQ(notes[0].mp2, Source(true));
        }
        WinDestroyWindow(button);
    }
}

TEST_F(ButtonTest, ClickTakesTheFocusUnlessNoPointerFocus)
{
    const HWND plain = MakeButton();
    const HWND shy = MakeButton(BS_NOPOINTERFOCUS, "Shy", kButtonX + kButtonCx + 10, 43);
    ASSERT_TRUE(testkit::Click(plain, 10, 10));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), plain);
    ASSERT_TRUE(testkit::Click(shy, 10, 10));
    const std::vector<Note> notes = Settled();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), plain);
    ASSERT_EQ(notes.size(), 2u) << "the shy button clicks all the same";
    EXPECT_EQ(notes[1].mp1, MPFROMSHORT(43));
}

TEST_F(ButtonTest, SpaceBarPressesOnDownAndClicksOnUp)
{
    const HWND button = MakeButton();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, button));
    testkit::KeyDown(VK_SPACE);
    ASSERT_TRUE(Settled().empty());
    EXPECT_TRUE(Hilited(button));
    testkit::KeyUp(VK_SPACE);
    const std::vector<Note> notes = Settled();
    EXPECT_FALSE(Hilited(button));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].msg, WM_COMMAND);
    EXPECT_EQ(notes[0].mp2, Source(false));

    // Other keys go on to the owner and click nothing.
    notes_.clear();
    testkit::Key(VK_NEWLINE);
    testkit::KeyChar(U'p');
    EXPECT_TRUE(Settled().empty());
}

TEST_F(ButtonTest, FocusLostWhileSpaceIsDownClicksNothing)
{
    const HWND button = MakeButton();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, button));
    testkit::KeyDown(VK_SPACE);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, owner_));
    EXPECT_FALSE(Hilited(button));
    testkit::KeyUp(VK_SPACE);
    EXPECT_TRUE(Settled().empty());
}

TEST_F(ButtonTest, ButtonMessages)
{
    const HWND button = MakeButton();
    WinSendMsg(button, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    std::vector<Note> notes = Settled();
    ASSERT_EQ(notes.size(), 1u) << "a full click";
    EXPECT_EQ(notes[0].mp2, Source(false));
    EXPECT_FALSE(Hilited(button));

    notes_.clear();
    WinSendMsg(button, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
    EXPECT_EQ(Settled().size(), 1u) << "TRUE clicks too";
    EXPECT_FALSE(Hilited(button));

    notes_.clear();
    WinSendMsg(button, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);

    EXPECT_EQ(LONGFROMMR(WinSendMsg(button, BM_SETHILITE, MPFROMSHORT(FALSE), nullptr)),
              ULONG(TRUE))
        << "answers the state before";
    EXPECT_FALSE(Hilited(button));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(button, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr)),
              ULONG(FALSE));
    EXPECT_TRUE(Hilited(button));
    EXPECT_TRUE(Settled().empty()) << "the pressed look alone clicks nothing";
}

TEST_F(ButtonTest, ClickTellsTheOwnerByStyle)
{
    struct Case
    {
        ULONG style;
        ULONG msg;
    };
    const std::vector<Case> cases{
        {0, WM_COMMAND},
        {BS_HELP, WM_HELP},
        {BS_SYSCOMMAND, WM_SYSCOMMAND},
        {BS_DEFAULT, WM_COMMAND},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        const HWND button = MakeButton(c.style);
        notes_.clear();
        ASSERT_TRUE(testkit::Click(button, 5, 5));
        const std::vector<Note> notes = Settled();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].msg, c.msg);
        EXPECT_EQ(notes[0].mp1, MPFROMSHORT(kButtonId));
        EXPECT_EQ(notes[0].mp2, Source(true));
        WinDestroyWindow(button);
    }
}

TEST_F(ButtonTest, DisabledButtonTakesNoClick)
{
    const HWND button = MakeButton();
    ASSERT_TRUE(WinEnableWindow(button, FALSE));
    ASSERT_TRUE(testkit::Click(button, 10, 10));
    WinSendMsg(button, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    EXPECT_TRUE(Settled().empty());
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), button);

    // Disabled in the middle of a press: the capture goes, nothing clicks.
    ASSERT_TRUE(WinEnableWindow(button, TRUE));
    ASSERT_TRUE(testkit::PressButton(button, 10, 10));
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(WinQueryCapture(HWND_DESKTOP), button);
    ASSERT_TRUE(WinEnableWindow(button, FALSE));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    ASSERT_TRUE(testkit::ReleaseButton(button, 10, 10));
    EXPECT_TRUE(Settled().empty());
}

TEST_F(ButtonTest, MnemonicIsTheCharacterAfterTheFirstTilde)
{
    struct Case
    {
        const char* text;
        USHORT character;
        bool matches;
    };
    const std::vector<Case> cases{
        {"~Yes", 'y', true},      {"~Yes", 'Y', true},      {"~Yes", 'e', false},
        {"Yes", 'y', false},      {"Re~try", 'T', true},    {"Re~try", 'r', false},
        {"A~~b~c", 'c', true},    {"A~~b", 'b', false},     {"End~", '~', false},
        {"~Ärger", 0x00E4, true}, {"~ärger", 0x00C4, true}, {"~1st", '1', true},
        {"", 'a', false},         {"~a~b", 'b', false},
    };
    for (const Case& c : cases)
    {
        const HWND button = MakeButton(0, c.text);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(button, WM_MATCHMNEMONIC, MPFROMSHORT(c.character),
                                        nullptr)) != FALSE,
                  c.matches)
            << c.text << " " << c.character;
        WinDestroyWindow(button);
    }
}

TEST_F(ButtonTest, DialogCodeFollowsTheDefault)
{
    const HWND button = MakeButton();
    auto code = [button] { return LONGFROMMR(WinSendMsg(button, WM_QUERYDLGCODE, 0, 0)); };
    EXPECT_EQ(code(), DLGC_BUTTON | DLGC_PUSHBUTTON);
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(button, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr)));
    EXPECT_EQ(code(), DLGC_BUTTON | DLGC_DEFAULT);
    EXPECT_NE(WinQueryWindowULong(button, QWL_STYLE) & BS_DEFAULT, 0u);
    WinSendMsg(button, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr);
    EXPECT_EQ(code(), DLGC_BUTTON | DLGC_PUSHBUTTON);
}

TEST_F(ButtonTest, LooksOfTheStates)
{
    const LONG border = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
    const LONG face = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0);
    const LONG blue = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDEFAULT, 0);
    const HWND button = MakeButton();
    const LONG middle = kButtonCy / 2;
    EXPECT_EQ(Pixel(button, 0, middle), border);
    EXPECT_EQ(Pixel(button, 1, middle), face);
    EXPECT_EQ(Pixel(button, 3, 3), face);

    // The default button's frame is thicker, in the default colour.
    WinSendMsg(button, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
    EXPECT_EQ(Pixel(button, 0, middle), blue);
    EXPECT_EQ(Pixel(button, 1, middle), blue);
    EXPECT_EQ(Pixel(button, 2, middle), face);

    // Pressed, the face darkens.
    WinSendMsg(button, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
    const LONG pressed = Pixel(button, 3, 3);
    EXPECT_NE(pressed, face);
    EXPECT_LT(pressed & 0xFF, face & 0xFF);

    // The owner's colours reach the text; the face stays the button's own.
    const LONG red = 0xC00000;
    ASSERT_TRUE(WinSetPresParam(owner_, PP_FOREGROUNDCOLOR, sizeof(red), &red));
    ASSERT_TRUE(WinSetPresParam(owner_, PP_BACKGROUNDCOLOR, sizeof(red), &red));
    WinSendMsg(button, BM_SETHILITE, MPFROMSHORT(FALSE), nullptr);
    bool redText = false;
    for (LONG x = 10; x < kButtonCx - 10 && !redText; ++x)
    {
        for (LONG y = 5; y < kButtonCy - 5 && !redText; ++y)
        {
            const LONG pixel = Pixel(button, x, y);
            redText = (pixel >> 16) > 0x80 && (pixel & 0xFFFF) < 0x4040;
        }
    }
    EXPECT_TRUE(redText);
    EXPECT_EQ(Pixel(button, 3, 3), face);
}

// A row of buttons in their states, at scale 1 and 2, for a person to look at.
TEST_F(ButtonTest, PictureOfTheStates)
{
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 460,
                                             46, 0, HWND_TOP, 0, nullptr, nullptr);
            auto make = [top](LONG x, PCSZ text, ULONG style, USHORT id)
            {
                return WinCreateWindow(top, WC_BUTTON, text, BS_PUSHBUTTON | WS_VISIBLE | style, x,
                                       10, 80, 26, top, HWND_TOP, id, nullptr, nullptr);
            };
            make(10, "~Normal", 0, 1);
            make(100, "~Default", BS_DEFAULT, 2);
            const HWND focused = make(190, "~Focused", 0, 3);
            const HWND pressed = make(280, "~Pressed", 0, 4);
            make(370, "D~isabled", WS_DISABLED, 5);
            WinSetFocus(HWND_DESKTOP, focused);
            WinSendMsg(pressed, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
            const std::string path = PicturePath("buttons", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            WinDestroyWindow(top);
        });
}

} // namespace
