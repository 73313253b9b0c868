// The buttons other than push buttons (WC_BUTTON): check boxes, 3-state
// boxes, radio buttons and their groups, user buttons and images: check
// states by mouse, keyboard and messages, what the owner is told and when,
// the dialog manager's keys and mnemonics, the looks, and pictures.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr PCSZ kOwnerClass = "CheckTestOwner";
constexpr USHORT kButtonId = 42;
constexpr LONG kButtonCx = 90;
constexpr LONG kButtonCy = 20;

struct Note
{
    ULONG msg;
    USHORT id;
    USHORT code;
    HWND from;
    LONG check; // the sender's check state when the owner heard of it
};

using Fixture = pmtest::ControlFixture<Note>;

LONG gUserColor = 0xC00000;          // what the owner paints user buttons with
std::vector<USERBUTTON> gUserPaints; // the BN_PAINTs the owner got

void Record(ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const HWND from = HWNDFROMMP(mp2);
    const LONG check =
        msg == WM_CONTROL ? LONGFROMMR(WinSendMsg(from, BM_QUERYCHECK, nullptr, nullptr)) : 0;
    Fixture::notes_.push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), from, check});
}

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == BN_PAINT)
        {
            const auto* drawing = static_cast<const USERBUTTON*>(PVOIDFROMMP(mp2));
            gUserPaints.push_back(*drawing);
            RECTL rect{};
            WinQueryWindowRect(drawing->hwnd, &rect);
            GpiCreateLogColorTable(drawing->hps, 0, LCOLF_RGB, 0, 0, nullptr);
            WinFillRect(drawing->hps, &rect, gUserColor);
            return nullptr;
        }
        Record(msg, mp1, mp2);
        return nullptr;
    case WM_COMMAND:
        Record(msg, mp1, mp2);
        return nullptr;
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

// The dialog of the keyboard tests: it records what its items tell it.
MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL)
    {
        Record(msg, mp1, mp2);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

LONG Check(HWND button)
{
    return LONGFROMMR(WinSendMsg(button, BM_QUERYCHECK, nullptr, nullptr));
}

LONG CheckIndex(HWND button)
{
    return LONGFROMMR(WinSendMsg(button, BM_QUERYCHECKINDEX, nullptr, nullptr));
}

class CheckButtonTest : public Fixture
{
protected:
    CheckButtonTest() : Fixture({kOwnerClass, OwnerProc, 100, 100, 300, 200}) {}

    void SetUp() override
    {
        Fixture::SetUp();
        gUserPaints.clear();
    }

    // Buttons are made in the order of a dialog template: each one below the
    // ones before it.
    HWND MakeButton(ULONG style, PCSZ text = "~Check", LONG y = 20, USHORT id = kButtonId,
                    PVOID ctlData = nullptr, LONG cx = kButtonCx, LONG cy = kButtonCy)
    {
        return WinCreateWindow(owner_, WC_BUTTON, text, WS_VISIBLE | style, 10, y, cx, cy, owner_,
                               HWND_BOTTOM, id, ctlData, nullptr);
    }
};

// ---- clicks ----------------------------------------------------------------

TEST_F(CheckButtonTest, ClicksChangeTheAutoTypesAndTellTheOwner)
{
    struct Case
    {
        const char* name;
        ULONG style;
        std::vector<LONG> checks; // after each of the clicks
    };
    const std::vector<Case> cases{
        {"check box", BS_CHECKBOX, {0, 0}},       {"auto check box", BS_AUTOCHECKBOX, {1, 0, 1}},
        {"3-state", BS_3STATE, {0, 0}},           {"auto 3-state", BS_AUTO3STATE, {1, 2, 0, 1}},
        {"radio button", BS_RADIOBUTTON, {0, 0}}, {"auto radio button", BS_AUTORADIOBUTTON, {1, 1}},
        {"user button", BS_USERBUTTON, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND button = MakeButton(c.style | WS_GROUP);
        notes_.clear();
        for (LONG expected : c.checks)
        {
            ASSERT_TRUE(testkit::Click(button, 5, 10));
            ASSERT_TRUE(testkit::WaitIdle());
            EXPECT_EQ(Check(button), expected);
            // Apart, so that no two clicks make a double click.
            ASSERT_TRUE(testkit::Click(owner_, 250, 150));
        }
        const std::vector<Note> notes = Settled();
        ASSERT_EQ(notes.size(), c.checks.size());
        for (std::size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ(notes[i].msg, WM_CONTROL);
            EXPECT_EQ(notes[i].id, kButtonId);
            EXPECT_EQ(notes[i].code, BN_CLICKED);
            EXPECT_EQ(notes[i].from, button);
            EXPECT_EQ(notes[i].check, c.checks[i]) << "the owner reads the new state";
        }
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), button);
        WinDestroyWindow(button);
    }
}

TEST_F(CheckButtonTest, SpaceBarAndClickMessageToggleLikeTheMouse)
{
    const HWND box = MakeButton(BS_AUTOCHECKBOX);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, box));
    testkit::KeyDown(VK_SPACE);
    ASSERT_TRUE(Settled().empty());
    EXPECT_EQ(Check(box), 0) << "the state changes on the release";
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(box, BM_QUERYHILITE, nullptr, nullptr)));
    testkit::KeyUp(VK_SPACE);
    ASSERT_EQ(Settled().size(), 1u);
    EXPECT_EQ(Check(box), 1);

    WinSendMsg(box, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
    ASSERT_EQ(Settled().size(), 2u);
    EXPECT_EQ(Check(box), 0);
    EXPECT_EQ(notes_[1].code, BN_CLICKED);
}

TEST_F(CheckButtonTest, DoubleClickTogglesTwiceAndSaysSo)
{
    const HWND box = MakeButton(BS_AUTOCHECKBOX);
    ASSERT_TRUE(testkit::DoubleClick(box, 5, 10));
    const std::vector<Note> notes = Settled();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, BN_CLICKED);
    EXPECT_EQ(notes[0].check, 1);
    EXPECT_EQ(notes[1].code, BN_DBLCLICKED);
    EXPECT_EQ(notes[1].check, 0);
    EXPECT_EQ(Check(box), 0);
}

TEST_F(CheckButtonTest, PressDraggedOutClicksNothing)
{
    const HWND box = MakeButton(BS_AUTOCHECKBOX);
    ASSERT_TRUE(testkit::PressButton(box, 5, 10));
    testkit::MoveMouse(box, kButtonCx + 40, 10);
    ASSERT_TRUE(testkit::ReleaseButton(box, kButtonCx + 40, 10));
    EXPECT_TRUE(Settled().empty());
    EXPECT_EQ(Check(box), 0);
}

TEST_F(CheckButtonTest, DisabledButtonKeepsItsState)
{
    const HWND box = MakeButton(BS_AUTOCHECKBOX | WS_DISABLED);
    ASSERT_TRUE(testkit::Click(box, 5, 10));
    WinSendMsg(box, BM_CLICK, nullptr, nullptr);
    EXPECT_TRUE(Settled().empty());
    EXPECT_EQ(Check(box), 0);
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), box);
    // The program may still set it.
    WinSendMsg(box, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(Check(box), 1);
}

// ---- the check messages ----------------------------------------------------

TEST_F(CheckButtonTest, SetCheckKeepsWhatTheTypeHasAndAnswersTheStateBefore)
{
    struct Case
    {
        const char* name;
        ULONG style;
        USHORT requested;
        LONG kept;
    };
    const std::vector<Case> cases{
        {"check box 1", BS_CHECKBOX, 1, 1},
        {"check box 2 is checked", BS_AUTOCHECKBOX, 2, 1},
        {"3-state 2", BS_3STATE, 2, 2},
        {"3-state beyond", BS_AUTO3STATE, 7, 2},
        {"radio 1", BS_RADIOBUTTON, 1, 1},
        {"auto radio 5 is checked", BS_AUTORADIOBUTTON, 5, 1},
        {"push button has none", BS_PUSHBUTTON, 1, 0},
        {"user button has none", BS_USERBUTTON, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND button = MakeButton(c.style | WS_GROUP);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(button, BM_SETCHECK, MPFROMSHORT(c.requested), nullptr)),
                  0);
        EXPECT_EQ(Check(button), c.kept);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(button, BM_SETCHECK, MPFROMSHORT(0), nullptr)), c.kept);
        EXPECT_EQ(Check(button), 0);
        WinDestroyWindow(button);
    }
    EXPECT_TRUE(Settled().empty()) << "setting the state tells nobody";
}

TEST_F(CheckButtonTest, ControlDataGivesTheFirstState)
{
    BTNCDATA data{sizeof(BTNCDATA), 2, 0, 0};
    const HWND box = MakeButton(BS_AUTO3STATE, "~Three", 20, kButtonId, &data);
    EXPECT_EQ(Check(box), 2);
    BTNCDATA tooShort{4, 1, 0, 0};
    const HWND other = MakeButton(BS_AUTOCHECKBOX, "~Other", 50, kButtonId + 1, &tooShort);
    EXPECT_EQ(Check(other), 0);
}

// ---- radio groups ----------------------------------------------------------

class RadioGroupTest : public CheckButtonTest
{
protected:
    void SetUp() override
    {
        CheckButtonTest::SetUp();
        // Two groups: a label and three radio buttons, then two more after
        // a check box that starts the second group.
        MakeLabel();
        radios_.push_back(MakeButton(BS_AUTORADIOBUTTON | WS_TABSTOP, "~Red", 150, 1));
        radios_.push_back(MakeButton(BS_AUTORADIOBUTTON, "~Green", 130, 2));
        radios_.push_back(MakeButton(BS_RADIOBUTTON, "~Blue", 110, 3));
        box_ = MakeButton(BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, "Bo~x", 90, 4);
        radios_.push_back(MakeButton(BS_AUTORADIOBUTTON, "~Small", 70, 5));
        radios_.push_back(MakeButton(BS_AUTORADIOBUTTON, "~Large", 50, 6));
    }

    void MakeLabel()
    {
        WinCreateWindow(owner_, WC_STATIC, "~Colour:", WS_VISIBLE | WS_GROUP | SS_TEXT, 10, 170, 80,
                        14, owner_, HWND_BOTTOM, 10, nullptr, nullptr);
    }

    std::vector<LONG> Checks()
    {
        std::vector<LONG> checks;
        for (HWND radio : radios_)
        {
            checks.push_back(Check(radio));
        }
        return checks;
    }

    std::vector<HWND> radios_;
    HWND box_ = 0;
};

TEST_F(RadioGroupTest, AutoRadioClickUnchecksTheOthersOfItsGroupOnly)
{
    WinSendMsg(radios_[3], BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(box_, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(radios_[2], BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(Checks(), (std::vector<LONG>{0, 0, 1, 1, 0})) << "setting unchecks nothing";

    ASSERT_TRUE(testkit::Click(radios_[1], 5, 10));
    const std::vector<Note> notes = Settled();
    EXPECT_EQ(Checks(), (std::vector<LONG>{0, 1, 0, 1, 0}))
        << "the plain radio button of the group goes off too";
    EXPECT_EQ(Check(box_), 1);
    ASSERT_EQ(notes.size(), 1u) << "only the clicked one tells";
    EXPECT_EQ(notes[0].id, 2);
    EXPECT_EQ(notes[0].check, 1);

    ASSERT_TRUE(testkit::Click(owner_, 250, 10));
    ASSERT_TRUE(testkit::Click(radios_[4], 5, 10));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Checks(), (std::vector<LONG>{0, 1, 0, 0, 1}));
}

TEST_F(RadioGroupTest, CheckIndexCountsTheRadioButtonsOfTheGroup)
{
    for (HWND radio : radios_)
    {
        EXPECT_EQ(CheckIndex(radio), -1);
    }
    WinSendMsg(radios_[2], BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(radios_[3], BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(box_, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(CheckIndex(radios_[i]), 2) << "the label is no radio button";
    }
    EXPECT_EQ(CheckIndex(radios_[3]), 0) << "the check box is no radio button";
    EXPECT_EQ(CheckIndex(radios_[4]), 0);
}

// ---- the dialog manager ----------------------------------------------------

TEST_F(CheckButtonTest, DialogCodesByType)
{
    struct Case
    {
        ULONG style;
        LONG code;
    };
    const std::vector<Case> cases{
        {BS_CHECKBOX, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_AUTOCHECKBOX, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_3STATE, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_AUTO3STATE, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_USERBUTTON, DLGC_BUTTON | DLGC_PUSHBUTTON},
        {BS_USERBUTTON | BS_DEFAULT, DLGC_BUTTON | DLGC_DEFAULT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        const HWND button = MakeButton(c.style);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(button, WM_QUERYDLGCODE, nullptr, nullptr)), c.code);
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(button, WM_MATCHMNEMONIC, MPFROMSHORT('c'), nullptr)));
        EXPECT_FALSE(LONGFROMMR(WinSendMsg(button, WM_MATCHMNEMONIC, MPFROMSHORT('h'), nullptr)));
        WinDestroyWindow(button);
    }
}

class CheckDialogTest : public CheckButtonTest
{
protected:
    void SetUp() override
    {
        CheckButtonTest::SetUp();
        dialog_ = WinLoadDlg(HWND_DESKTOP, 0, DialogProc, 0, 600, nullptr);
        ASSERT_NE(dialog_, 0u);
        WinShowWindow(dialog_, TRUE);
        WinSetActiveWindow(HWND_DESKTOP, dialog_);
        ASSERT_TRUE(testkit::WaitIdle());
        notes_.clear();
    }
    void TearDown() override
    {
        WinDestroyWindow(dialog_);
        CheckButtonTest::TearDown();
    }
    HWND Item(USHORT id) const { return WinWindowFromID(dialog_, id); }
    USHORT FocusId() const { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }
    std::vector<LONG> Colours() { return {Check(Item(2)), Check(Item(3)), Check(Item(4))}; }

    HWND dialog_ = 0;
};

TEST_F(CheckDialogTest, ArrowKeysMoveAndCheckWithinTheGroup)
{
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, Item(2)));
    struct Step
    {
        USHORT vk;
        USHORT focus;
        std::vector<LONG> colours;
    };
    const std::vector<Step> steps{
        {VK_DOWN, 3, {0, 1, 0}}, {VK_RIGHT, 4, {0, 0, 1}},
        {VK_DOWN, 2, {1, 0, 0}}, // round to the first of the group
        {VK_UP, 4, {0, 0, 1}},   {VK_LEFT, 3, {0, 1, 0}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(::testing::Message() << "key " << step.vk << " to " << step.focus);
        notes_.clear();
        testkit::Key(step.vk);
        const std::vector<Note> notes = Settled();
        EXPECT_EQ(FocusId(), step.focus);
        EXPECT_EQ(Colours(), step.colours);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].id, step.focus);
        EXPECT_EQ(notes[0].code, BN_CLICKED);
        EXPECT_EQ(CheckIndex(Item(2)), LONG(step.focus) - 2);
    }
    EXPECT_EQ(Check(Item(5)), 0) << "the other group keeps its state";
}

TEST_F(CheckDialogTest, MnemonicsCheckAndToggle)
{
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, Item(9)));
    testkit::KeyChar(U'g');
    ASSERT_EQ(Settled().size(), 1u);
    EXPECT_EQ(FocusId(), 3);
    EXPECT_EQ(Colours(), (std::vector<LONG>{0, 1, 0}));

    notes_.clear();
    testkit::KeyChar(U'b');
    testkit::KeyChar(U'm');
    testkit::KeyChar(U'm');
    const std::vector<Note> notes = Settled();
    EXPECT_EQ(Check(Item(7)), 1) << "a check box's mnemonic toggles it";
    EXPECT_EQ(Check(Item(8)), 2) << "and steps a 3-state box";
    EXPECT_EQ(FocusId(), 8);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].id, 7);
    EXPECT_EQ(notes[2].check, 2);

    // The label's mnemonic leads to the next tab item and clicks nothing.
    notes_.clear();
    testkit::KeyChar(U'c');
    EXPECT_TRUE(Settled().empty());
    EXPECT_EQ(FocusId(), 2);
    EXPECT_EQ(Colours(), (std::vector<LONG>{0, 1, 0}));

    // The space bar toggles the focused box.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, Item(7)));
    testkit::Key(VK_SPACE);
    ASSERT_EQ(Settled().size(), 1u);
    EXPECT_EQ(Check(Item(7)), 0);
}

// ---- user buttons and images -----------------------------------------------

TEST_F(CheckButtonTest, UserButtonIsDrawnByItsOwner)
{
    const HWND button = MakeButton(BS_USERBUTTON, "User");
    EXPECT_EQ(Pixel(button, kButtonCx / 2, kButtonCy / 2), gUserColor);
    ASSERT_FALSE(gUserPaints.empty());
    EXPECT_EQ(gUserPaints.back().hwnd, button);
    EXPECT_EQ(gUserPaints.back().fsState, 0u);

    gUserPaints.clear();
    WinSendMsg(button, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(WinUpdateWindow(owner_));
    ASSERT_EQ(gUserPaints.size(), 1u);
    EXPECT_EQ(gUserPaints[0].fsState, ULONG(BDS_HILITED));
    EXPECT_EQ(gUserPaints[0].fsStateOld, 0u);

    gUserPaints.clear();
    WinSendMsg(button, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
    WinEnableWindow(button, FALSE);
    ASSERT_TRUE(WinUpdateWindow(owner_));
    ASSERT_FALSE(gUserPaints.empty());
    EXPECT_EQ(gUserPaints.back().fsState, ULONG(BDS_DEFAULT | BDS_DISABLED))
        << "disabling lets the button go up";
    EXPECT_EQ(gUserPaints.back().fsStateOld, ULONG(BDS_HILITED));
}

// The number of pixels of the rectangle (button coordinates) that differ from
// the colour.
int PixelsOtherThan(const std::function<LONG(LONG, LONG)>& pixel, RECTL rect, LONG color)
{
    int count = 0;
    for (LONG x = rect.xLeft; x < rect.xRight; ++x)
    {
        for (LONG y = rect.yBottom; y < rect.yTop; ++y)
        {
            count += pixel(x, y) != color ? 1 : 0;
        }
    }
    return count;
}

TEST_F(CheckButtonTest, ImageFromTheControlDataIsCentredOnTheFace)
{
    const LONG face = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0);
    const HPOINTER icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONINFORMATION, FALSE);
    ASSERT_NE(icon, 0u);
    BTNCDATA data{10, 0, 0, icon};
    const HWND button = MakeButton(BS_PUSHBUTTON | BS_ICON, "", 20, kButtonId, &data, 60, 44);
    auto pixel = [&](LONG x, LONG y) { return Pixel(button, x, y); };
    EXPECT_GT(PixelsOtherThan(pixel, {14, 6, 46, 38}, face), 100) << "the icon in the middle";
    EXPECT_EQ(PixelsOtherThan(pixel, {3, 3, 12, 40}, face), 0) << "nothing at the sides";
    EXPECT_EQ(PixelsOtherThan(pixel, {48, 3, 57, 40}, face), 0);

    // An image without its style bit is not shown.
    const HWND plain = MakeButton(BS_PUSHBUTTON, "", 80, kButtonId + 1, &data, 60, 44);
    auto plainPixel = [&](LONG x, LONG y) { return Pixel(plain, x, y); };
    EXPECT_EQ(PixelsOtherThan(plainPixel, {14, 6, 46, 38}, face), 0);

    // A bitmap shows at its own size.
    const HPS screen = WinGetScreenPS(HWND_DESKTOP);
    ASSERT_NE(screen, 0u);
    std::vector<ULONG> pixels(12 * 8, 0xFF2080C0);
    BITMAPINFOHEADER2 info{sizeof(BITMAPINFOHEADER2), 12, 8, 1, 32};
    const HBITMAP bitmap = GpiCreateBitmap(screen, &info, CBM_INIT, pixels.data(), nullptr);
    WinReleasePS(screen);
    ASSERT_NE(bitmap, 0u);
    BTNCDATA bitmapData{10, 0, 0, bitmap};
    const HWND bitmapButton =
        MakeButton(BS_PUSHBUTTON | BS_BITMAP, "", 140, kButtonId + 2, &bitmapData, 60, 44);
    EXPECT_EQ(Pixel(bitmapButton, 24, 18), 0x2080C0);
    EXPECT_EQ(Pixel(bitmapButton, 35, 25), 0x2080C0);
    EXPECT_EQ(Pixel(bitmapButton, 23, 22), face);
    EXPECT_EQ(Pixel(bitmapButton, 36, 22), face);
    EXPECT_EQ(Pixel(bitmapButton, 30, 17), face);
    EXPECT_EQ(Pixel(bitmapButton, 30, 26), face);
    WinDestroyWindow(bitmapButton);
    EXPECT_TRUE(GpiDeleteBitmap(bitmap)) << "the image stays the creator's";

    // A click on an image button is a push button's click.
    ASSERT_TRUE(testkit::Click(button, 30, 20));
    const std::vector<Note> notes = Settled();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].msg, WM_COMMAND);
}

// ---- looks -----------------------------------------------------------------

TEST_F(CheckButtonTest, LooksOfTheMarks)
{
    const LONG text = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0);
    const LONG field = WinQuerySysColor(HWND_DESKTOP, SYSCLR_ENTRYFIELD, 0);
    const LONG around = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    const HWND box = MakeButton(BS_AUTO3STATE, "Box", 20, 1);
    const HWND radio = MakeButton(BS_AUTORADIOBUTTON | WS_GROUP, "Radio", 50, 2);
    // The mark's box stands at the left, centred in height.
    const LONG middle = kButtonCy / 2;
    EXPECT_EQ(Pixel(box, 0, middle), around);
    EXPECT_NE(Pixel(box, 1, middle), around) << "the box's border";
    EXPECT_EQ(Pixel(box, 7, middle), field);
    EXPECT_EQ(Pixel(radio, 7, middle), field);
    auto boxPixel = [&](LONG x, LONG y) { return Pixel(box, x, y); };
    const RECTL inside{4, middle - 3, 10, middle + 3};
    EXPECT_EQ(PixelsOtherThan(boxPixel, inside, field), 0);

    WinSendMsg(box, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_GT(PixelsOtherThan(boxPixel, inside, field), 5) << "the tick";

    WinSendMsg(box, BM_SETCHECK, MPFROMSHORT(2), nullptr);
    EXPECT_EQ(Pixel(box, 7, middle), text) << "the filled middle";

    WinSendMsg(radio, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(Pixel(radio, 7, middle), text) << "the dot";

    // Disabled, the text is in the disabled colour.
    const LONG disabled = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DISABLEDTEXT, 0);
    auto hasColor = [&](HWND hwnd, LONG color)
    {
        for (LONG x = 20; x < kButtonCx; ++x)
        {
            for (LONG y = 2; y < kButtonCy - 2; ++y)
            {
                const LONG pixel = Pixel(hwnd, x, y);
                bool near = true;
                for (int shift : {0, 8, 16})
                {
                    near = near &&
                           std::abs(((pixel >> shift) & 0xFF) - ((color >> shift) & 0xFF)) < 12;
                }
                if (near)
                {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(hasColor(radio, text));
    WinEnableWindow(radio, FALSE);
    EXPECT_TRUE(hasColor(radio, disabled));
    EXPECT_FALSE(hasColor(radio, text));
}

TEST_F(CheckButtonTest, FocusFrameSurroundsTheText)
{
    const HWND box = MakeButton(BS_AUTOCHECKBOX, "Focus");
    const LONG around = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    auto row = [&](LONG y)
    {
        int others = 0;
        for (LONG x = 20; x < kButtonCx; ++x)
        {
            others += Pixel(box, x, y) != around ? 1 : 0;
        }
        return others;
    };
    const int before = row(1) + row(kButtonCy - 2) + row(2) + row(kButtonCy - 3);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, box));
    const int after = row(1) + row(kButtonCy - 2) + row(2) + row(kButtonCy - 3);
    EXPECT_GT(after, before + 10) << "the dotted lines above and below the text";
}

// A few of each type in their states, at scale 1 and 2, for a person to look at.
TEST_F(CheckButtonTest, PictureOfTheStates)
{
    const HPOINTER icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE);
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 420,
                                             130, 0, HWND_TOP, 0, nullptr, nullptr);
            auto make = [top](LONG x, LONG y, PCSZ text, ULONG style, USHORT id, LONG check,
                              PVOID data = nullptr, LONG cx = 120, LONG cy = 20)
            {
                const HWND hwnd = WinCreateWindow(top, WC_BUTTON, text, WS_VISIBLE | style, x, y,
                                                  cx, cy, top, HWND_BOTTOM, id, data, nullptr);
                WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(USHORT(check)), nullptr);
                return hwnd;
            };
            make(10, 100, "~Unchecked", BS_AUTOCHECKBOX | WS_GROUP, 1, 0);
            const HWND focused = make(10, 76, "~Checked, focus", BS_AUTOCHECKBOX, 2, 1);
            make(10, 52, "~Indeterminate", BS_AUTO3STATE, 3, 2);
            const HWND pressed = make(10, 28, "~Pressed", BS_AUTOCHECKBOX, 4, 0);
            make(10, 4, "~Disabled", BS_AUTOCHECKBOX | WS_DISABLED, 5, 1);
            make(140, 100, "~First", BS_AUTORADIOBUTTON | WS_GROUP, 6, 1);
            make(140, 76, "~Second", BS_AUTORADIOBUTTON, 7, 0);
            make(140, 52, "D~isabled on", BS_AUTORADIOBUTTON | WS_DISABLED, 8, 1);
            make(140, 28, "Disa~bled off", BS_AUTORADIOBUTTON | WS_DISABLED, 9, 0);
            BTNCDATA data{10, 0, 0, icon};
            make(280, 70, "", BS_PUSHBUTTON | BS_ICON | WS_GROUP, 10, 0, &data, 50, 50);
            make(334, 70, "~Ask", BS_PUSHBUTTON | BS_ICON, 11, 0, &data, 76, 50);
            make(280, 10, "~Ask me", BS_PUSHBUTTON | BS_ICON, 12, 0, &data, 130, 54);
            WinSetFocus(HWND_DESKTOP, focused);
            WinSendMsg(pressed, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
            const std::string path = PicturePath("checkbuttons", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            WinDestroyWindow(top);
        });
}

} // namespace
