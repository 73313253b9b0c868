// The combination box (WC_COMBOBOX): its field and list, the drop-down list
// as a popup of the desktop, opening and closing it by mouse and keyboard,
// choosing, what the owner hears and in which order, the messages it passes
// on to its parts, and pictures of the styles.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr PCSZ kOwnerClass = "CboTestOwner";
constexpr USHORT kComboId = 77;
constexpr LONG kOwnerX = 200;
constexpr LONG kOwnerY = 300;
constexpr LONG kComboX = 20;
constexpr LONG kComboY = 60; // the bottom of the rectangle asked for
constexpr LONG kComboCx = 140;
constexpr LONG kComboCy = 120; // field and dropped list together
constexpr LONG kRow = 16;      // the list's rows (LM_SETITEMHEIGHT)

using Note = pmtest::OwnerNote;
using Fixture = pmtest::ControlFixture<Note>;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
    case WM_CHAR:
        Fixture::notes_.push_back({msg, mp1, mp2});
        return MRFROMLONG(TRUE);
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

const char* Name(USHORT code)
{
    switch (code)
    {
    case CBN_EFCHANGE:
        return "EFCHANGE";
    case CBN_EFSCROLL:
        return "EFSCROLL";
    case CBN_MEMERROR:
        return "MEMERROR";
    case CBN_LBSELECT:
        return "LBSELECT";
    case CBN_LBSCROLL:
        return "LBSCROLL";
    case CBN_SHOWLIST:
        return "SHOWLIST";
    case CBN_ENTER:
        return "ENTER";
    default:
        return "?";
    }
}

class ComboBoxTest : public Fixture
{
protected:
    ComboBoxTest() : Fixture({kOwnerClass, OwnerProc, kOwnerX, kOwnerY, 320, 200}) {}

    void SetUp() override
    {
        Fixture::SetUp();
        WinSetActiveWindow(HWND_DESKTOP, owner_);
    }
    void TearDown() override
    {
        DestroyOwner();
        EXPECT_TRUE(testkit::WaitIdle());
        PmFixture::TearDown();
    }

    HWND MakeCombo(ULONG style, PCSZ text = "",
                   std::vector<PCSZ> items = {"Apple", "Banana", "Cherry"})
    {
        const HWND combo = WinCreateWindow(
            owner_, WC_COMBOBOX, text, style | WS_VISIBLE | WS_TABSTOP, kComboX, kComboY, kComboCx,
            kComboCy, owner_, HWND_TOP, kComboId, nullptr, nullptr);
        EXPECT_NE(combo, 0u);
        WinSendMsg(combo, LM_SETITEMHEIGHT, MPFROMLONG(kRow), nullptr);
        for (PCSZ item : items)
        {
            WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
        }
        EXPECT_TRUE(testkit::WaitIdle());
        notes_.clear();
        return combo;
    }

    static HWND Field(HWND combo) { return WinWindowFromID(combo, CBID_EDIT); }
    static HWND List(HWND combo) { return WinWindowFromID(combo, CBID_LIST); }

    static bool Showing(HWND combo)
    {
        return LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)) != FALSE;
    }

    static SHORT Selected(HWND combo)
    {
        return static_cast<SHORT>(SHORT1FROMMR(
            WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
    }

    static SWP Position(HWND hwnd)
    {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }

    // The notifications of the combination box since the last clear, by name.
    std::vector<std::string> Heard()
    {
        EXPECT_TRUE(testkit::WaitIdle());
        std::vector<std::string> names;
        for (const Note& note : notes_)
        {
            if (note.msg == WM_CONTROL && SHORT1FROMMP(note.mp1) == kComboId)
            {
                names.push_back(Name(SHORT2FROMMP(note.mp1)));
            }
        }
        return names;
    }

    // The keys (going down) that came through to the owner.
    std::vector<USHORT> KeysThrough()
    {
        EXPECT_TRUE(testkit::WaitIdle());
        std::vector<USHORT> keys;
        for (const Note& note : notes_)
        {
            if (note.msg == WM_CHAR && (SHORT1FROMMP(note.mp1) & KC_KEYUP) == 0)
            {
                keys.push_back(SHORT2FROMMP(note.mp2));
            }
        }
        return keys;
    }

    // A click on the drop-down button.
    static bool ClickButton(HWND combo)
    {
        const SWP swp = Position(combo);
        return testkit::Click(combo, swp.cx - 4, swp.cy / 2);
    }

    // A click on row `row` of the dropped list.
    static bool ClickRow(HWND list, int row)
    {
        const SWP swp = Position(list);
        return testkit::Click(list, 10, swp.cy - 2 - row * kRow - kRow / 2);
    }
};

TEST_F(ComboBoxTest, TheClassIsRegistered)
{
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_COMBOBOX, &info));
    EXPECT_NE(info.pfnWindowProc, nullptr);
}

// The parts of each style: a drop-down box is as tall as its field, its top
// where it was asked to be; its list is a hidden child until it drops down.
TEST_F(ComboBoxTest, PartsOfEachStyle)
{
    struct Case
    {
        const char* name;
        ULONG style;
        bool dropsDown;
        bool readOnly;
    };
    const std::vector<Case> cases{
        {"simple", CBS_SIMPLE, false, false},
        {"drop-down", CBS_DROPDOWN, true, false},
        {"drop-down list", CBS_DROPDOWNLIST, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND combo = MakeCombo(c.style, "Start");
        const HWND field = Field(combo);
        const HWND list = List(combo);
        ASSERT_NE(field, 0u);
        ASSERT_NE(list, 0u);
        EXPECT_EQ(Text(field), "Start");
        EXPECT_EQ(Text(combo), "Start") << "the window text is the field's";
        EXPECT_EQ(LONGFROMMR(WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr)) != FALSE,
                  c.readOnly);
        const SWP box = Position(combo);
        const SWP inField = Position(field);
        EXPECT_EQ(box.y + box.cy, kComboY + kComboCy) << "the top stays where it was asked";
        EXPECT_EQ(inField.y + inField.cy, box.cy) << "the field is at the top";
        EXPECT_EQ(Showing(combo), !c.dropsDown);
        EXPECT_EQ(WinIsWindowVisible(list) != FALSE, !c.dropsDown);
        EXPECT_FALSE(testkit::Native(list).has_value()) << "no native window while closed";
        if (c.dropsDown)
        {
            EXPECT_EQ(box.cy, inField.cy) << "as tall as its field";
            EXPECT_LT(inField.cx, box.cx) << "room for the button";
        }
        else
        {
            EXPECT_EQ(box.cy, kComboCy);
            const SWP inList = Position(list);
            EXPECT_EQ(inList.y, 0);
            EXPECT_EQ(inList.cy, box.cy - inField.cy) << "the list fills the rest";
        }
        WinDestroyWindow(combo);
    }
}

// A larger font makes a taller field; the top stays.
TEST_F(ComboBoxTest, FontSetsTheFieldsHeight)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN, "Text");
    const SWP before = Position(combo);
    const char font[] = "16.Helv";
    ASSERT_TRUE(WinSetPresParam(combo, PP_FONTNAMESIZE, sizeof(font), font));
    ASSERT_TRUE(testkit::WaitIdle());
    const SWP after = Position(combo);
    EXPECT_GT(after.cy, before.cy);
    EXPECT_EQ(after.y + after.cy, before.y + before.cy);
    EXPECT_EQ(Position(Field(combo)).cy, after.cy);
}

// Every way of opening the list and every way of closing it, for both
// drop-down styles.
TEST_F(ComboBoxTest, OpensAndCloses)
{
    using Action = std::function<void(HWND owner, HWND combo)>;
    struct Way
    {
        const char* name;
        Action act;
    };
    const std::vector<Way> openings{
        {"click on the button", [](HWND, HWND combo) { ClickButton(combo); }},
        {"Alt+Down", [](HWND, HWND) { testkit::Key(VK_DOWN, KC_ALT); }},
        {"F4", [](HWND, HWND) { testkit::Key(VK_F4); }},
        {"CBM_SHOWLIST",
         [](HWND, HWND combo) { WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr); }},
    };
    const std::vector<Way> closings{
        {"Esc", [](HWND, HWND) { testkit::Key(VK_ESC); }},
        {"F4 again", [](HWND, HWND) { testkit::Key(VK_F4); }},
        {"Alt+Up", [](HWND, HWND) { testkit::Key(VK_UP, KC_ALT); }},
        {"the button again", [](HWND, HWND combo) { ClickButton(combo); }},
        {"click outside", [](HWND owner, HWND) { testkit::Click(owner, 300, 190); }},
        {"focus elsewhere", [](HWND owner, HWND) { WinSetFocus(HWND_DESKTOP, owner); }},
        {"CBM_SHOWLIST FALSE",
         [](HWND, HWND combo) { WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(FALSE), nullptr); }},
    };
    for (ULONG style : {CBS_DROPDOWN, CBS_DROPDOWNLIST})
    {
        for (const Way& opening : openings)
        {
            for (const Way& closing : closings)
            {
                SCOPED_TRACE(std::string(style == CBS_DROPDOWN ? "drop-down, " : "list, ") +
                             opening.name + ", " + closing.name);
                const HWND combo = MakeCombo(style);
                const HWND list = List(combo);
                WinSetFocus(HWND_DESKTOP, combo);
                ASSERT_TRUE(testkit::WaitIdle());
                notes_.clear();

                opening.act(owner_, combo);
                ASSERT_TRUE(testkit::WaitIdle());
                ASSERT_TRUE(Showing(combo));
                EXPECT_EQ(Heard(), std::vector<std::string>{"SHOWLIST"});
                EXPECT_TRUE(testkit::NativeVisible(list));
                EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner_)
                    << "the popup takes no activation";
                EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(combo));

                closing.act(owner_, combo);
                ASSERT_TRUE(testkit::WaitIdle());
                EXPECT_FALSE(Showing(combo));
                EXPECT_FALSE(testkit::NativeVisible(list));
                EXPECT_EQ(WinQueryWindow(list, QW_PARENT), combo) << "back home";
                EXPECT_EQ(Heard(), std::vector<std::string>{"SHOWLIST"}) << "closing tells nothing";
                EXPECT_TRUE(KeysThrough().empty()) << "the keys were the combination box's";
                WinDestroyWindow(combo);
            }
        }
    }
}

TEST_F(ComboBoxTest, DroppedListIsAPopupBelowTheBox)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN);
    const HWND list = List(combo);
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryWindow(list, QW_PARENT), WinQueryDesktopWindow(hab_, 0));
    EXPECT_EQ(WinQueryWindow(list, QW_OWNER), combo);
    const auto native = testkit::Native(list);
    ASSERT_TRUE(native.has_value());
    EXPECT_TRUE(native->style.popup);
    EXPECT_EQ(native->style.frameFlags, 0u) << "no decorations";
    EXPECT_EQ(native->style.owner, owner_) << "stays above the owner's window";
    const SWP box = Position(combo);
    POINTL corner{0, 0};
    WinMapWindowPoints(combo, HWND_DESKTOP, &corner, 1);
    EXPECT_EQ(native->rect.xLeft, corner.x);
    EXPECT_EQ(native->rect.xRight, corner.x + box.cx);
    EXPECT_EQ(native->rect.yTop, corner.y) << "right below the field";
    EXPECT_GT(native->rect.yTop - native->rect.yBottom, 2 * kRow);
    EXPECT_LE(native->rect.yTop - native->rect.yBottom, kComboCy - box.cy)
        << "the height the box was given beyond its field";
    EXPECT_LT(native->rect.yBottom, kOwnerY + kComboY + kComboCy - box.cy);
}

// A list taller than the owner's window reaches out of it; one that has no
// room below on the screen drops up.
TEST_F(ComboBoxTest, DroppedListLeavesTheWindowAndTheScreenEdge)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN);
    const HWND list = List(combo);
    const SWP box = Position(combo);
    const LONG top = box.y + box.cy;
    ASSERT_TRUE(WinSetWindowPos(combo, 0, box.x, top - 400, box.cx, 400, SWP_MOVE | SWP_SIZE));
    EXPECT_EQ(Position(combo).y + Position(combo).cy, top);
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(testkit::WaitIdle());
    auto rect = testkit::NativeRect(list);
    ASSERT_TRUE(rect.has_value());
    EXPECT_LT(rect->yBottom, kOwnerY) << "below the owner's window";
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(FALSE), nullptr);

    WinSetWindowPos(owner_, 0, kOwnerX, -150, 0, 0, SWP_MOVE);
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(testkit::WaitIdle());
    rect = testkit::NativeRect(list);
    ASSERT_TRUE(rect.has_value());
    POINTL corner{0, Position(combo).cy};
    WinMapWindowPoints(combo, HWND_DESKTOP, &corner, 1);
    EXPECT_EQ(rect->yBottom, corner.y);
}

// A click on an item of the dropped list copies it into the field, closes
// the list and tells the owner that the user chose.
TEST_F(ComboBoxTest, ClickOnAnItemChoosesIt)
{
    for (ULONG style : {CBS_DROPDOWN, CBS_DROPDOWNLIST})
    {
        SCOPED_TRACE(style);
        const HWND combo = MakeCombo(style);
        const HWND list = List(combo);
        ASSERT_TRUE(ClickButton(combo));
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_TRUE(Showing(combo));
        notes_.clear();
        ASSERT_TRUE(ClickRow(list, 1));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_FALSE(Showing(combo));
        EXPECT_EQ(Text(combo), "Banana");
        EXPECT_EQ(Selected(combo), 1);
        EXPECT_EQ(Heard(), (std::vector<std::string>{"EFCHANGE", "LBSELECT", "ENTER"}));
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(combo)) << "the focus comes back";
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner_);
        WinDestroyWindow(combo);
    }
}

// A click below the last item or on the scroll bar chooses nothing.
TEST_F(ComboBoxTest, ClickBesideTheItemsKeepsTheListOpen)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN, "", {"Apple"});
    const HWND list = List(combo);
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    ASSERT_TRUE(ClickButton(combo));
    ASSERT_TRUE(testkit::WaitIdle());
    notes_.clear();
    ASSERT_TRUE(ClickRow(list, 3));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(Showing(combo));
    EXPECT_TRUE(Heard().empty());

    std::vector<PCSZ> many(30, "item");
    const HWND tall = MakeCombo(CBS_DROPDOWNLIST, "", many);
    const HWND tallList = List(tall);
    ASSERT_TRUE(ClickButton(tall));
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_TRUE(Showing(tall));
    notes_.clear();
    const SWP swp = Position(tallList);
    ASSERT_TRUE(testkit::Click(tallList, swp.cx - 6, swp.cy / 2)) << "on the scroll bar";
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(Showing(tall));
    const std::vector<std::string> heard = Heard();
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "ENTER"), heard.end());
}

// A selection far down the list is in view when it drops down.
TEST_F(ComboBoxTest, TheSelectionIsInViewWhenDropped)
{
    std::vector<PCSZ> many(30, "item");
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST, "", many);
    const HWND list = List(combo);
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(25), MPFROMSHORT(TRUE));
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(testkit::WaitIdle());
    const SHORT top =
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(combo, LM_QUERYTOPINDEX, nullptr, nullptr)));
    const SHORT rows = static_cast<SHORT>((Position(list).cy - 2) / kRow);
    EXPECT_LE(top, 25);
    EXPECT_GT(top + rows, 25);
}

// A click on the field opens a drop-down list; the field of a drop-down
// box takes the click for its caret.
TEST_F(ComboBoxTest, ClickOnTheField)
{
    for (ULONG style : {CBS_DROPDOWN, CBS_DROPDOWNLIST})
    {
        SCOPED_TRACE(style);
        const HWND combo = MakeCombo(style);
        ASSERT_TRUE(testkit::Click(Field(combo), 10, 5));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Showing(combo), style == CBS_DROPDOWNLIST);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(combo));
        ASSERT_TRUE(testkit::Click(Field(combo), 10, 5));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_FALSE(Showing(combo)) << "a second click closes it";
        WinDestroyWindow(combo);
    }
}

// Up and Down in the closed field move the selection, and the field follows,
// without opening the list.
TEST_F(ComboBoxTest, ArrowsInTheClosedFieldMoveTheSelection)
{
    for (ULONG style : {CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST})
    {
        SCOPED_TRACE(style);
        const HWND combo = MakeCombo(style);
        WinSetFocus(HWND_DESKTOP, combo);
        ASSERT_TRUE(testkit::WaitIdle());
        notes_.clear();
        struct Step
        {
            USHORT vk;
            const char* text;
            SHORT selected;
            std::vector<std::string> heard;
        };
        const std::vector<Step> steps{
            {VK_DOWN, "Apple", 0, {"EFCHANGE", "LBSELECT"}},
            {VK_DOWN, "Banana", 1, {"EFCHANGE", "LBSELECT"}},
            {VK_DOWN, "Cherry", 2, {"EFCHANGE", "LBSELECT"}},
            {VK_DOWN, "Cherry", 2, {}},
            {VK_UP, "Banana", 1, {"EFCHANGE", "LBSELECT"}},
        };
        for (const Step& step : steps)
        {
            testkit::Key(step.vk);
            EXPECT_EQ(Heard(), step.heard);
            EXPECT_EQ(Text(combo), step.text);
            EXPECT_EQ(Selected(combo), step.selected);
            EXPECT_EQ(Showing(combo), style == CBS_SIMPLE);
            notes_.clear();
        }
        EXPECT_TRUE(KeysThrough().empty()) << "no arrow reaches the dialog";
        WinDestroyWindow(combo);
    }
}

// Enter in the dropped list chooses; Esc closes and keeps what the arrows
// chose; neither reaches the owner. With the list closed, Enter is told and
// goes on (to the dialog's default button), Esc goes on.
TEST_F(ComboBoxTest, EnterAndEsc)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    WinSetFocus(HWND_DESKTOP, combo);
    ASSERT_TRUE(testkit::WaitIdle());
    notes_.clear();

    testkit::Key(VK_DOWN, KC_ALT);
    testkit::Key(VK_DOWN);
    testkit::Key(VK_DOWN);
    testkit::Key(VK_NEWLINE);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"SHOWLIST", "EFCHANGE", "LBSELECT", "EFCHANGE",
                                                 "LBSELECT", "ENTER"}));
    EXPECT_FALSE(Showing(combo));
    EXPECT_EQ(Text(combo), "Banana");
    EXPECT_TRUE(KeysThrough().empty());

    notes_.clear();
    testkit::Key(VK_F4);
    testkit::Key(VK_UP);
    testkit::Key(VK_ESC);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"SHOWLIST", "EFCHANGE", "LBSELECT"}));
    EXPECT_FALSE(Showing(combo));
    EXPECT_EQ(Text(combo), "Apple") << "Esc restores nothing";
    EXPECT_TRUE(KeysThrough().empty());

    notes_.clear();
    testkit::Key(VK_ENTER);
    testkit::Key(VK_ESC);
    EXPECT_EQ(Heard(), std::vector<std::string>{"ENTER"});
    EXPECT_EQ(KeysThrough(), (std::vector<USHORT>{VK_ENTER, VK_ESC}));
}

TEST_F(ComboBoxTest, TypingInTheField)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN, "");
    WinSetFocus(HWND_DESKTOP, combo);
    ASSERT_TRUE(testkit::WaitIdle());
    notes_.clear();
    ASSERT_TRUE(testkit::Type("*.cpp"));
    EXPECT_EQ(Heard(), std::vector<std::string>(5, "EFCHANGE"));
    EXPECT_EQ(Text(combo), "*.cpp");
    EXPECT_EQ(Selected(combo), LIT_NONE) << "typing selects nothing";

    // A drop-down list takes no typing; a letter picks the next item with it.
    const HWND list = MakeCombo(CBS_DROPDOWNLIST, "", {"Apple", "Banana", "Blueberry"});
    WinSetFocus(HWND_DESKTOP, list);
    ASSERT_TRUE(testkit::WaitIdle());
    notes_.clear();
    for (const auto& [character, text] : std::vector<std::pair<char32_t, const char*>>{
             {U'b', "Banana"}, {U'B', "Blueberry"}, {U'b', "Banana"}, {U'x', "Banana"}})
    {
        testkit::KeyChar(character);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Text(list), text);
    }
}

TEST_F(ComboBoxTest, DoubleClickInTheSimpleListChooses)
{
    const HWND combo = MakeCombo(CBS_SIMPLE);
    const HWND list = List(combo);
    const SWP swp = Position(list);
    ASSERT_TRUE(testkit::DoubleClick(list, 10, swp.cy - 2 - 2 * kRow - kRow / 2));
    const std::vector<std::string> heard = Heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "EFCHANGE");
    EXPECT_EQ(heard.back(), "ENTER") << "the double click chooses";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "EFCHANGE"), 1);
    EXPECT_EQ(Text(combo), "Cherry");
    EXPECT_TRUE(Showing(combo));
}

// Scrolling the field or the list is told as the combination box's.
TEST_F(ComboBoxTest, ScrollingIsTold)
{
    std::vector<PCSZ> many(20, "item");
    const HWND combo = MakeCombo(CBS_SIMPLE, "", many);
    WinSetFocus(HWND_DESKTOP, combo);
    ASSERT_TRUE(testkit::WaitIdle());
    notes_.clear();
    ASSERT_TRUE(testkit::Wheel(List(combo), 20, 20, -1));
    std::vector<std::string> heard = Heard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "LBSCROLL"), heard.end());

    notes_.clear();
    ASSERT_TRUE(testkit::Type("a text far longer than the field is wide, so that it scrolls"));
    heard = Heard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "EFSCROLL"), heard.end());
}

// A press on another top-level window (the activation moves) closes it too.
TEST_F(ComboBoxTest, ActivatingAnotherWindowCloses)
{
    const HWND other = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 700, 300, 100,
                                       100, 0, HWND_TOP, 0, nullptr, nullptr);
    const HWND combo = MakeCombo(CBS_DROPDOWN);
    ASSERT_TRUE(ClickButton(combo));
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_TRUE(Showing(combo));
    ASSERT_TRUE(testkit::Click(other, 50, 50));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), other);
    EXPECT_FALSE(Showing(combo));
    EXPECT_FALSE(testkit::NativeVisible(List(combo)));
    WinDestroyWindow(other);
}

// LM_ messages go to the list, EM_ messages to the field; a selection made
// by the program shows in the field too.
TEST_F(ComboBoxTest, MessagesReachTheParts)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN, "x", {});
    EXPECT_EQ(SHORT1FROMMR(
                  WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP("*.*"))),
              0);
    WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP("*.txt"));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(List(combo), LM_QUERYITEMCOUNT, nullptr, nullptr)), 2);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(combo, LM_QUERYITEMCOUNT, nullptr, nullptr)), 2);
    notes_.clear();
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    EXPECT_EQ(Text(combo), "*.txt");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"EFCHANGE", "LBSELECT"}));

    WinSendMsg(combo, EM_SETSEL, MPFROM2SHORT(1, 4), nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(Field(combo), EM_QUERYSEL, nullptr, nullptr)),
              LONGFROMMR(MRFROM2SHORT(1, 4)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(combo, EM_QUERYSEL, nullptr, nullptr)),
              LONGFROMMR(MRFROM2SHORT(1, 4)));

    // An item longer than the field's limit still shows whole.
    WinSendMsg(combo, EM_SETTEXTLIMIT, MPFROMSHORT(4), nullptr);
    WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP("C:\\LONGER\\PATH"));
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    EXPECT_EQ(Text(combo), "C:\\LONGER\\PATH");

    notes_.clear();
    EXPECT_TRUE(WinSetWindowText(combo, "C:\\"));
    EXPECT_EQ(Text(Field(combo)), "C:\\");
    EXPECT_EQ(WinQueryWindowTextLength(combo), 3);
    EXPECT_EQ(Heard(), std::vector<std::string>{"EFCHANGE"});
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(combo, LM_DELETEITEM, MPFROMSHORT(0), nullptr)), 2);
}

TEST_F(ComboBoxTest, FocusAndDialogCode)
{
    for (ULONG style : {CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST})
    {
        SCOPED_TRACE(style);
        const HWND combo = MakeCombo(style);
        WinSetFocus(HWND_DESKTOP, combo);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(combo));
        const ULONG code = LONGFROMMR(WinSendMsg(combo, WM_QUERYDLGCODE, nullptr, nullptr));
        EXPECT_EQ((code & DLGC_ENTRYFIELD) != 0, style != CBS_DROPDOWNLIST);
        WinDestroyWindow(combo);
    }
}

// Disabled, it opens by nothing and draws its parts disabled.
TEST_F(ComboBoxTest, DisabledOpensByNothing)
{
    const HWND combo = MakeCombo(CBS_DROPDOWNLIST | WS_DISABLED);
    EXPECT_FALSE(WinIsWindowEnabled(Field(combo)));
    ASSERT_TRUE(ClickButton(combo));
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(Showing(combo));

    WinEnableWindow(combo, TRUE);
    EXPECT_TRUE(WinIsWindowEnabled(Field(combo)));
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(Showing(combo));
    WinEnableWindow(combo, FALSE);
    EXPECT_FALSE(Showing(combo)) << "disabling closes it";
}

TEST_F(ComboBoxTest, DestroyedWhileDroppedTakesItsList)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN);
    const HWND list = List(combo);
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_TRUE(WinDestroyWindow(combo));
    EXPECT_FALSE(WinIsWindow(hab_, list));
    EXPECT_FALSE(testkit::Native(list).has_value());
    ASSERT_TRUE(testkit::Click(owner_, 300, 190)) << "the press watch has gone with it";
    EXPECT_TRUE(testkit::WaitIdle());
}

TEST_F(ComboBoxTest, HiliteMessage)
{
    const HWND combo = MakeCombo(CBS_DROPDOWN);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(combo, CBM_HILITE, MPFROMSHORT(TRUE), nullptr)), ULONG(FALSE));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(combo, CBM_HILITE, MPFROMSHORT(FALSE), nullptr)), ULONG(TRUE));
}

MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
    case WM_COMMAND:
        Fixture::notes_.push_back({msg, mp1, mp2});
        return nullptr; // a command leaves the dialog open
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// In a dialog: the tops stay where the template puts them, Tab goes through
// the fields, a dropped list closes when the focus leaves, and Enter and Esc
// are the dialog's only while the list is closed.
TEST_F(ComboBoxTest, InADialog)
{
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, owner_, DialogProc, 0, 640, nullptr);
    ASSERT_NE(dialog, 0u);
    const HWND name = WinWindowFromID(dialog, 641);
    const HWND pattern = WinWindowFromID(dialog, 642);
    const HWND op = WinWindowFromID(dialog, 643);
    ASSERT_NE(pattern, 0u);
    ASSERT_NE(op, 0u);
    for (PCSZ item : {"=", "<", ">"})
    {
        WinSendMsg(op, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
    }
    WinSendMsg(op, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    WinShowWindow(dialog, TRUE);
    WinSetFocus(HWND_DESKTOP, name);
    ASSERT_TRUE(testkit::WaitIdle());
    const SWP patternAt = Position(pattern);
    const SWP opAt = Position(op);
    EXPECT_LE(opAt.y + opAt.cy, patternAt.y) << "the rows do not overlap";
    EXPECT_EQ(Text(op), "=");
    EXPECT_TRUE(
        testkit::SavePicture(dialog, testrun::PictureFolder() + "tandrel-comboboxes-dialog.png"));

    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(pattern));
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(op));

    notes_.clear();
    testkit::Key(VK_DOWN, KC_ALT);
    testkit::Key(VK_DOWN);
    testkit::Key(VK_NEWLINE);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(op), "<");
    auto commands = []
    {
        return std::count_if(notes_.begin(), notes_.end(),
                             [](const Note& note) { return note.msg == WM_COMMAND; });
    };
    EXPECT_EQ(commands(), 0) << "Enter chose in the list; the dialog has not seen it";
    testkit::Key(VK_F4);
    testkit::Key(VK_ESC);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(commands(), 0) << "Esc closed the list only";

    notes_.clear();
    testkit::Key(VK_NEWLINE);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(notes_.size(), 2u);
    EXPECT_EQ(notes_[0].mp1, MPFROM2SHORT(643, CBN_ENTER));
    EXPECT_EQ(notes_[1].msg, WM_COMMAND) << "the default button";
    EXPECT_EQ(SHORT1FROMMP(notes_[1].mp1), 644);

    testkit::Key(VK_F4);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_TRUE(Showing(op));
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_FALSE(Showing(op)) << "the focus went on";
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dialog, 644));
    WinDestroyWindow(dialog);
}

// The field fills the box's height from its left edge, the drop-down button
// the rest at the right, and nothing else draws into the box or around it:
// the field's left column is its border at the ends and its background
// between them, the button's is its face, the rows above and below are the
// dialog's background.
void ExpectFieldAndButtonFillTheBox(HWND dialog, HWND combo)
{
    const ULONG background = pm::BackingPixel(dialog, 0, 0).value_or(0) & 0xFFFFFF;
    SWP box{};
    SWP field{};
    WinQueryWindowPos(combo, &box);
    WinQueryWindowPos(WinWindowFromID(combo, CBID_EDIT), &field);
    EXPECT_EQ(field.x, 0);
    EXPECT_EQ(field.y, 0);
    EXPECT_EQ(field.cy, box.cy) << "the box is as tall as its field";
    ASSERT_GT(box.cx - field.cx, 2) << "room for the button";
    auto pixel = [&](LONG x, LONG y)
    {
        POINTL at{x, y};
        WinMapWindowPoints(combo, dialog, &at, 1);
        return pm::BackingPixel(dialog, at.x, at.y).value_or(0) & 0xFFFFFF;
    };
    const ULONG border = pixel(0, box.cy / 2);
    const ULONG inside = pixel(1, box.cy / 2);
    const LONG buttonColumn = field.cx + 1; // inside the button's left edge
    const ULONG face = pixel(buttonColumn, box.cy / 2);
    EXPECT_NE(inside, background);
    EXPECT_NE(face, background);
    EXPECT_NE(face, inside);
    EXPECT_EQ(pixel(1, 0), border);
    EXPECT_EQ(pixel(1, box.cy - 1), border);
    for (LONG y = 1; y < box.cy - 1; ++y)
    {
        EXPECT_EQ(pixel(1, y), inside) << "field, y " << y;
        EXPECT_EQ(pixel(buttonColumn, y), face) << "button, y " << y;
    }
    for (LONG x = 0; x < box.cx; ++x)
    {
        EXPECT_EQ(pixel(x, box.cy), background) << "above, x " << x;
        EXPECT_EQ(pixel(x, -1), background) << "below, x " << x;
    }
}

// Loaded from a template with its font, at display scale 1 and 2; and again
// after the list dropped down and closed and the whole dialog was drawn anew.
TEST_F(ComboBoxTest, InADialogTheFieldAndTheButtonFillTheBox)
{
    AtScales1And2(
        [&](int scale)
        {
            SCOPED_TRACE(scale);
            const HWND dialog =
                WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 640, nullptr);
            ASSERT_NE(dialog, 0u);
            const HWND op = WinWindowFromID(dialog, 643);
            for (PCSZ item : {"=", "<", ">"})
            {
                WinSendMsg(op, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
            }
            WinShowWindow(dialog, TRUE);
            ASSERT_TRUE(testkit::WaitIdle());
            for (USHORT id : {642, 643})
            {
                SCOPED_TRACE(id);
                ExpectFieldAndButtonFillTheBox(dialog, WinWindowFromID(dialog, id));
            }

            // With the box near the screen's lower left corner, the place the
            // list drops to on the screen lies inside the box in the box's own
            // coordinates: closing the list takes it out of the way again.
            POINTL at{0, 0};
            WinMapWindowPoints(op, HWND_DESKTOP, &at, 1);
            const SWP place = Position(dialog);
            WinSetWindowPos(dialog, 0, place.x - at.x, place.y - at.y + Position(List(op)).cy + 2,
                            0, 0, SWP_MOVE);
            WinSetFocus(HWND_DESKTOP, Field(op));
            testkit::Key(VK_F4);
            ASSERT_TRUE(testkit::WaitIdle());
            ASSERT_TRUE(Showing(op));
            testkit::Key(VK_ESC);
            ASSERT_TRUE(testkit::WaitIdle());
            ASSERT_FALSE(Showing(op));
            WinInvalidateRect(dialog, nullptr, TRUE);
            ASSERT_TRUE(testkit::WaitIdle());
            SCOPED_TRACE("after the list closed");
            ExpectFieldAndButtonFillTheBox(dialog, op);
            WinDestroyWindow(dialog);
            ASSERT_TRUE(testkit::WaitIdle());
        });
}

TEST_F(ComboBoxTest, PictureOfTheStyles)
{
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 100, 400,
                                             560, 60, 0, HWND_TOP, 0, nullptr, nullptr);
            auto make = [top](LONG x, ULONG style, PCSZ text, USHORT id)
            {
                const HWND combo =
                    WinCreateWindow(top, WC_COMBOBOX, text, style | WS_VISIBLE | WS_TABSTOP, x, 0,
                                    100, 50, top, HWND_TOP, id, nullptr, nullptr);
                for (PCSZ item : {"=", "<", ">", "*.*", "*.txt"})
                {
                    WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
                }
                return combo;
            };
            make(10, CBS_SIMPLE, "Simple", 1);
            const HWND focused = make(120, CBS_DROPDOWN, "*.*", 2);
            const HWND dropped = make(230, CBS_DROPDOWNLIST, "=", 3);
            make(340, CBS_DROPDOWNLIST, "<", 4);
            make(450, CBS_DROPDOWN | WS_DISABLED, "Disabled", 5);
            WinSendMsg(dropped, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
            WinSetFocus(HWND_DESKTOP, focused);
            const std::string suffix = "-x" + std::to_string(scale) + ".png";
            EXPECT_TRUE(testkit::SavePicture(top, testrun::PictureFolder() + "tandrel-comboboxes" +
                                                      suffix));
            const HWND list = WinWindowFromID(dropped, CBID_LIST);
            WinSendMsg(dropped, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
            EXPECT_TRUE(testkit::WaitIdle());
            EXPECT_TRUE(testkit::SavePicture(top, testrun::PictureFolder() +
                                                      "tandrel-comboboxes-open" + suffix));
            EXPECT_TRUE(testkit::SavePicture(list, testrun::PictureFolder() +
                                                       "tandrel-comboboxes-list" + suffix));
            WinDestroyWindow(top);
            EXPECT_TRUE(testkit::WaitIdle());
        });
}

} // namespace
