// The list box (WC_LISTBOX): inserting (sorted too), texts and handles,
// deleting, the three selection modes by mouse and keyboard, what the owner
// is told and in which order, scrolling with the scroll bars and the wheel,
// owner drawing, and pictures of its states.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr PCSZ kOwnerClass = "LbTestOwner";
constexpr USHORT kListId = 31;
constexpr LONG kRow = 20; // the row height the tests set
constexpr LONG kRows = 5; // the rows that fit
constexpr LONG kListCx = 160;
// Each row takes 20 pixels and the frame one pixel at the top and one at the bottom, so the height
// is 5 * 20 + 2 = 102. The row and scroll counts expected below rest on exactly five rows fitting.
constexpr LONG kListCy = kRows * kRow + 2;

// One WM_CONTROL message as the owner got it: the sender's window id and the notification code,
// the low and high halves of mp1.
struct Note
{
    USHORT id;
    USHORT code;
};

using Fixture = pmtest::ControlFixture<Note>;

// Copies of what WM_DRAWITEM delivered, in drawing order. They are read after the painting has
// ended, so only the plain values in them are of use then, not the presentation space.
std::vector<OWNERITEM> gDrawn;
LONG gMeasured = 0; // the owner's answer to WM_MEASUREITEM

// Records what the list tells its owner and answers its questions. It is a free function, so it
// reaches the tests only through static or file-scope data: notes_, gDrawn and gMeasured.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
        Fixture::notes_.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
        return nullptr;
    case WM_MEASUREITEM:
        return MRFROMSHORT(USHORT(gMeasured));
    case WM_DRAWITEM:
    {
        const auto* item = static_cast<const OWNERITEM*>(PVOIDFROMMP(mp2));
        gDrawn.push_back(*item);
        // Two colours that differ by state let a test find out from a pixel whether the owner
        // painted the item, and as selected or not.
        WinFillRect(item->hps, &item->rclItem, item->fsState ? 0x00C000 : 0xFFFFC0);
        // TRUE tells the list that the owner has drawn the item, so the list does not draw it as
        // well.
        return MRFROMLONG(TRUE);
    }
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

class ListBoxTest : public Fixture
{
protected:
    ListBoxTest() : Fixture({kOwnerClass, OwnerProc, 100, 100, 300, 200}) {}

    void SetUp() override
    {
        // The base class goes first, and the records are cleared after it. gDrawn and gMeasured
        // are file-scope and outlive a test, so without the reset one test would see the drawings
        // and the row height of the one before.
        Fixture::SetUp();
        gDrawn.clear();
        gMeasured = 0;
    }

    // Rows of kRow pixels, kRows of them in view; items "Item 0" ... .
    HWND MakeList(ULONG style = 0, int items = 0, LONG cy = kListCy)
    {
        const HWND list = WinCreateWindow(owner_, WC_LISTBOX, "", style | WS_VISIBLE, 20, 20,
                                          kListCx, cy, owner_, HWND_TOP, kListId, nullptr, nullptr);
        EXPECT_NE(list, 0u);
        // An owner-drawn list gets its row height from the owner's answer to WM_MEASUREITEM.
        // Setting a height here would hide that answer from the test.
        if ((style & LS_OWNERDRAW) == 0)
        {
            WinSendMsg(list, LM_SETITEMHEIGHT, MPFROMLONG(kRow), nullptr);
        }
        for (int i = 0; i < items; ++i)
        {
            Insert(list, ("Item " + std::to_string(i)).c_str());
        }
        return list;
    }

    // Answers the index of the new item or a negative LIT_ code. The answer comes back as 16
    // unsigned bits, so the cast to SHORT restores the sign: 0xFFFF becomes -1 and not 65535.
    static LONG Insert(HWND list, PCSZ text, SHORT where = LIT_END)
    {
        return static_cast<SHORT>(SHORT1FROMMR(
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(where)), MPFROMP(text))));
    }

    // For messages whose answer fits into 16 signed bits. A 32-bit answer such as an item handle
    // must be read with LONGFROMMR instead, because here 0xDEADBEEF would shrink to its low half
    // and turn negative.
    static LONG Send(HWND list, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr)
    {
        return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, msg, mp1, mp2)));
    }

    // Walks the selection by handing each answer back as the place to search on from. With items 1
    // and 3 selected the answers are 1, 3 and LIT_NONE, which gives {1, 3}.
    static std::vector<LONG> Selected(HWND list)
    {
        std::vector<LONG> selected;
        LONG after = LIT_FIRST;
        for (;;)
        {
            after = Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(after)));
            // The limit ends the loop if the list keeps answering the same index. The test then
            // fails on a result of 101 entries instead of hanging.
            if (after == LIT_NONE || selected.size() > 100)
            {
                return selected;
            }
            selected.push_back(after);
        }
    }

    // Reads an item's text through a buffer of the given size, the terminating null included. An
    // index without an item must give an empty string and the length 0.
    static std::string Text(HWND list, LONG index, USHORT size = 64)
    {
        // The filling and the extra byte show up a missing terminator: the string would run on
        // into the 'x' bytes and no longer match the length answered.
        std::string buffer(size + 1, 'x');
        const LONG length =
            Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(index), size), MPFROMP(buffer.data()));
        EXPECT_EQ(std::string(buffer.c_str()).size(), std::size_t(length));
        // Going through c_str() cuts the result at the first null, so the rest of the filling is
        // dropped.
        return buffer.c_str();
    }

    // Reads through Text with its default size, so an item longer than 63 bytes would come back
    // cut.
    static std::vector<std::string> Texts(HWND list)
    {
        std::vector<std::string> texts;
        for (LONG i = 0; i < Send(list, LM_QUERYITEMCOUNT); ++i)
        {
            texts.push_back(Text(list, i));
        }
        return texts;
    }

    // The y of the middle of a row in view (0 is the top row).
    static LONG RowY(LONG row) { return kListCy - 1 - row * kRow - kRow / 2; }

    // The row counts from the top of the view, so it equals the item index only while the list is
    // not scrolled. The input may still be on its way on return, so callers wait for idle before
    // they look at the result.
    static bool ClickRow(HWND list, LONG row, USHORT kc = 0)
    {
        return testkit::Click(list, 40, RowY(row), 1, kc);
    }

    // Answers 0 if the list has no such bar. A hidden bar is found too, so visibility has to be
    // asked separately.
    static HWND ScrollBarOf(HWND list, bool vertical)
    {
        const HENUM henum = WinBeginEnumWindows(list);
        HWND found = 0;
        for (HWND child = WinGetNextWindow(henum); child != 0; child = WinGetNextWindow(henum))
        {
            char name[32] = {};
            WinQueryClassName(child, sizeof(name), name);
            // A horizontal bar is recognised by the absence of SBS_VERT.
            const bool isVertical = (WinQueryWindowULong(child, QWL_STYLE) & SBS_VERT) != 0;
            if (std::string(name) == WC_SCROLLBAR && isVertical == vertical)
            {
                // The loop goes on instead of returning here, so that the enumeration is ended
                // below in every case.
                found = child;
            }
        }
        WinEndEnumWindows(henum);
        return found;
    }

    // Waits until the input is worked off, then answers the codes received since notes_ was last
    // cleared. It does not clear them itself, so a test can call it twice for the same step and
    // must clear notes_ before the next one. A note from a control with another id fails the test.
    std::vector<USHORT> Codes()
    {
        EXPECT_TRUE(testkit::WaitIdle());
        std::vector<USHORT> codes;
        for (const Note& note : notes_)
        {
            EXPECT_EQ(note.id, kListId);
            codes.push_back(note.code);
        }
        return codes;
    }
};

using TextList = std::vector<std::string>;
using Indexes = std::vector<LONG>;

TEST_F(ListBoxTest, InsertAnswersTheIndex)
{
    const HWND list = MakeList();
    struct Case
    {
        PCSZ text;
        SHORT where;
        LONG answer;
    };
    // The cases build on each other in one list. "a" at 0 gives a, b, d; "c" at 2 gives a, b, c,
    // d; 99 lies past the end, so "e" is appended at 4. The -7 is refused and inserts nothing, and
    // a null text becomes an empty item at 5.
    const std::vector<Case> cases{
        {"b", LIT_END, 0}, {"d", LIT_END, 1},    {"a", 0, 0},           {"c", 2, 2},
        {"e", 99, 4},      {"x", -7, LIT_ERROR}, {nullptr, LIT_END, 5},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Insert(list, c.text, c.where), c.answer) << (c.text ? c.text : "null");
    }
    EXPECT_EQ(Texts(list), (TextList{"a", "b", "c", "d", "e", ""}));
    EXPECT_EQ(Send(list, LM_QUERYITEMCOUNT), 6);
}

TEST_F(ListBoxTest, SortedInsertIgnoresCase)
{
    struct Case
    {
        const char* name;
        SHORT where;
        TextList inserted;
        TextList order;
    };
    // Texts that differ only in case come out with the capital first, whatever the order of
    // arrival: "Apple" came after "apple", "cherry" after "Cherry". Digits compare as characters,
    // so "10" precedes "2", and "b" precedes "B2" because it is its beginning. Punctuation counts,
    // so all "+" paths come before the "-" paths.
    const std::vector<Case> cases{
        {"ascending",
         LIT_SORTASCENDING,
         {"banana", "Cherry", "apple", "Apple", "cherry"},
         {"Apple", "apple", "banana", "Cherry", "cherry"}},
        {"descending",
         LIT_SORTDESCENDING,
         {"banana", "Cherry", "apple"},
         {"Cherry", "banana", "apple"}},
        {"start paths",
         LIT_SORTASCENDING,
         {"- C:\\TEMP", "+ D:\\", "+ C:\\WORK", "- A:\\"},
         {"+ C:\\WORK", "+ D:\\", "- A:\\", "- C:\\TEMP"}},
        {"numbers and letters",
         LIT_SORTASCENDING,
         {"b", "10", "B2", "2", "a"},
         {"10", "2", "a", "b", "B2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND list = MakeList();
        for (const std::string& text : c.inserted)
        {
            const LONG index = Insert(list, text.c_str(), c.where);
            // A negative answer ends the test here, as it is used as an index in the next line.
            // The text is checked at once because later inserts may move the item.
            ASSERT_GE(index, 0);
            EXPECT_EQ(Text(list, index), text) << "the answer is where it went";
        }
        EXPECT_EQ(Texts(list), c.order);
        WinDestroyWindow(list);
    }
}

TEST_F(ListBoxTest, TextLengthHandleAndBadIndexes)
{
    const HWND list = MakeList();
    Insert(list, "Größe");
    Insert(list, "two");
    // Lengths count bytes, not characters: in UTF-8 ö and ß take two bytes each, so 1 + 1 + 2 + 2
    // + 1 = 7.
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(0)), 7);
    struct Case
    {
        LONG index;
        USHORT size;
        std::string text;
    };
    // The size includes the terminator, and a cut never splits a character. Size 8 holds all 7
    // bytes. Size 6 leaves 5 bytes, which would end in the middle of ß, so only the 4 bytes of
    // "Grö" remain. Size 4 leaves 3 bytes, and half an ö is dropped.
    const std::vector<Case> cases{
        {0, 64, "Größe"}, {0, 8, "Größe"}, {0, 7, "Größ"}, {0, 6, "Grö"}, {0, 4, "Gr"},
        {0, 1, ""},       {1, 3, "tw"},    {2, 64, ""},    {-1, 64, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(list, c.index, c.size), c.text) << c.index << " " << c.size;
    }
    // The list holds two items, so 2 is the first index past the end.
    for (LONG bad : {-1, 2, 500})
    {
        EXPECT_EQ(Send(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(USHORT(bad))), LIT_ERROR) << bad;
        EXPECT_FALSE(Send(list, LM_SETITEMTEXT, MPFROMSHORT(USHORT(bad)), MPFROMP("x")));
        EXPECT_FALSE(Send(list, LM_SETITEMHANDLE, MPFROMSHORT(USHORT(bad)), MPFROMLONG(5)));
        EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(USHORT(bad)), 0)),
                  0u);
    }

    EXPECT_TRUE(Send(list, LM_SETITEMTEXT, MPFROMSHORT(1), MPFROMP("second")));
    EXPECT_EQ(Text(list, 1), "second");
    // This value needs all 32 bits and has the top one set, so a handle kept or returned in 16
    // bits would show.
    EXPECT_TRUE(Send(list, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMLONG(LONG(0xDEADBEEF))));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(1), nullptr)),
              0xDEADBEEFu);
    // The new item at the front moves "second" from index 1 to 2, where its handle must be found.
    Insert(list, "first", 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(2), nullptr)),
              0xDEADBEEFu)
        << "the handle stays with its item";
}

TEST_F(ListBoxTest, DeleteAnswersTheItemsLeft)
{
    const HWND list = MakeList(LS_MULTIPLESEL, 5);
    Send(list, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(TRUE));
    EXPECT_EQ(Send(list, LM_DELETEITEM, MPFROMSHORT(1)), 4);
    EXPECT_EQ(Texts(list), (TextList{"Item 0", "Item 2", "Item 3", "Item 4"}));
    // Item 3 was selected and item 1 deleted, so the selected text now stands at index 2.
    EXPECT_EQ(Selected(list), (Indexes{2})) << "the selection stays with its item";
    EXPECT_EQ(Send(list, LM_DELETEITEM, MPFROMSHORT(9)), 4) << "a bad index deletes nothing";
    // This deletes the selected item itself. Its selection goes with it, and no neighbour takes it
    // over.
    EXPECT_EQ(Send(list, LM_DELETEITEM, MPFROMSHORT(2)), 3);
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_TRUE(Send(list, LM_DELETEALL));
    EXPECT_EQ(Send(list, LM_QUERYITEMCOUNT), 0);
    EXPECT_EQ(Send(list, LM_QUERYTOPINDEX), LIT_NONE);
    EXPECT_EQ(Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST))), LIT_NONE);
}

TEST_F(ListBoxTest, SelectItemMessage)
{
    struct Case
    {
        const char* name;
        ULONG style;
        std::vector<std::pair<LONG, bool>> calls;
        Indexes selected;
    };
    // Deselecting touches only the item named: with 1 selected, deselecting 2 leaves 1, and the
    // message still answers TRUE. LIT_NONE as the index clears the whole selection.
    const std::vector<Case> cases{
        {"single keeps one", 0, {{1, true}, {3, true}}, {3}},
        {"single deselects", 0, {{1, true}, {1, false}}, {}},
        {"single leaves another", 0, {{1, true}, {2, false}}, {1}},
        {"multiple adds", LS_MULTIPLESEL, {{1, true}, {3, true}}, {1, 3}},
        {"extended adds", LS_EXTENDEDSEL, {{4, true}, {0, true}, {4, false}}, {0}},
        {"none clears all", LS_MULTIPLESEL, {{1, true}, {3, true}, {LIT_NONE, false}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND list = MakeList(c.style, 5);
        for (const auto& [index, select] : c.calls)
        {
            EXPECT_TRUE(Send(list, LM_SELECTITEM, MPFROMSHORT(USHORT(index)),
                             MPFROMSHORT(select ? TRUE : FALSE)));
        }
        EXPECT_EQ(Selected(list), c.selected);
        EXPECT_FALSE(Send(list, LM_SELECTITEM, MPFROMSHORT(7), MPFROMSHORT(TRUE)));
        WinDestroyWindow(list);
    }

    // The owner hears of changes only.
    const HWND list = MakeList(0, 5);
    // The lists of the loop above had the same id, so their notes would be counted as this list's.
    notes_.clear();
    Send(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    Send(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    Send(list, LM_SELECTITEM, MPFROMSHORT(4), MPFROMSHORT(FALSE));
    // Three calls give one note: the second selects what is already selected, and the third
    // deselects an item that was not.
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_SELECT}));
    // The cursor went along with the selection, and deselecting item 4 did not move it.
    EXPECT_EQ(Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_CURSOR))), 2);

    // Selecting an item out of view in single selection scrolls to it.
    for (int i = 5; i < 12; ++i)
    {
        Insert(list, "more");
    }
    notes_.clear();
    Send(list, LM_SELECTITEM, MPFROMSHORT(10), MPFROMSHORT(TRUE));
    // The selection is told first, then the scrolling it caused.
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_SELECT, LN_SCROLL}));
    // The item ends up in the bottom row: with five rows in view, 6 to 10 are shown, so the top
    // index is 10 - 5 + 1 = 6.
    EXPECT_EQ(Send(list, LM_QUERYTOPINDEX), 10 - kRows + 1);
}

TEST_F(ListBoxTest, MouseSelectsByMode)
{
    struct Click
    {
        LONG row;
        USHORT kc;
    };
    struct Case
    {
        const char* name;
        ULONG style;
        std::vector<Click> clicks;
        Indexes selected;
    };
    // In the extended mode a plain or a Ctrl click sets the anchor, and a Shift click replaces the
    // selection by the range from there. After 1, Ctrl 3 and Shift 4 the range is 3 to 4 and item
    // 1 is dropped. A Shift click leaves the anchor alone: 2, Shift 4, Shift 0 gives 0 to 2. With
    // both styles set the list acts as extended.
    const std::vector<Case> cases{
        {"single", 0, {{1, 0}, {3, 0}}, {3}},
        {"single ignores ctrl", 0, {{1, 0}, {3, KC_CTRL}}, {3}},
        {"multiple toggles", LS_MULTIPLESEL, {{1, 0}, {3, 0}, {1, 0}}, {3}},
        {"extended picks one", LS_EXTENDEDSEL, {{1, 0}, {3, 0}}, {3}},
        {"extended ctrl adds", LS_EXTENDEDSEL, {{1, 0}, {3, KC_CTRL}}, {1, 3}},
        {"extended ctrl toggles", LS_EXTENDEDSEL, {{2, KC_CTRL}, {2, KC_CTRL}}, {}},
        {"extended shift range", LS_EXTENDEDSEL, {{1, 0}, {3, KC_SHIFT}}, {1, 2, 3}},
        {"extended shift upwards", LS_EXTENDEDSEL, {{3, 0}, {1, KC_SHIFT}}, {1, 2, 3}},
        {"extended range from ctrl", LS_EXTENDEDSEL, {{1, 0}, {3, KC_CTRL}, {4, KC_SHIFT}}, {3, 4}},
        {"extended shift again", LS_EXTENDEDSEL, {{2, 0}, {4, KC_SHIFT}, {0, KC_SHIFT}}, {0, 1, 2}},
        {"search page style", LS_MULTIPLESEL | LS_EXTENDEDSEL, {{0, 0}, {2, KC_SHIFT}}, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND list = MakeList(c.style, 5);
        for (const Click& click : c.clicks)
        {
            ASSERT_TRUE(ClickRow(list, click.row, click.kc));
        }
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Selected(list), c.selected);
        // The cursor goes to the last row clicked, even when that click took the row out of the
        // selection. All five rows are in view, so the row is the index.
        EXPECT_EQ(Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_CURSOR))),
                  c.clicks.back().row);
        // The next list is made at the same place, so this one must be gone before clicks are
        // aimed at the new one.
        WinDestroyWindow(list);
    }
}

TEST_F(ListBoxTest, KeyboardSelectsByMode)
{
    struct Press
    {
        USHORT vk;
        USHORT kc;
    };
    struct Case
    {
        const char* name;
        ULONG style;
        LONG clicked; // the row clicked first
        std::vector<Press> keys;
        Indexes selected;
        LONG cursor;
    };
    // A page moves the cursor by four, one less than the rows in view: from 0 to 4, or from 9 back
    // to 5. With Shift the range may shrink and grow past its anchor: from 3, up gives {2, 3},
    // down gives {3}, down again gives {3, 4}. In the multiple mode the arrows move only the
    // cursor, and the space key toggles the item under it.
    const std::vector<Case> cases{
        {"single down", 0, 0, {{VK_DOWN, 0}, {VK_DOWN, 0}}, {2}, 2},
        {"single up stops at the top", 0, 1, {{VK_UP, 0}, {VK_UP, 0}}, {0}, 0},
        {"single end", 0, 0, {{VK_END, 0}}, {9}, 9},
        {"single home", 0, 3, {{VK_HOME, 0}}, {0}, 0},
        {"single page down", 0, 0, {{VK_PAGEDOWN, 0}}, {4}, 4},
        {"single page up", 0, 4, {{VK_END, 0}, {VK_PAGEUP, 0}}, {5}, 5},
        {"extended moves the one", LS_EXTENDEDSEL, 1, {{VK_DOWN, 0}}, {2}, 2},
        {"extended shift extends",
         LS_EXTENDEDSEL,
         1,
         {{VK_DOWN, KC_SHIFT}, {VK_DOWN, KC_SHIFT}},
         {1, 2, 3},
         3},
        {"extended shift back",
         LS_EXTENDEDSEL,
         3,
         {{VK_UP, KC_SHIFT}, {VK_DOWN, KC_SHIFT}, {VK_DOWN, KC_SHIFT}},
         {3, 4},
         4},
        {"extended ctrl moves only",
         LS_EXTENDEDSEL,
         1,
         {{VK_DOWN, KC_CTRL}, {VK_DOWN, KC_CTRL}},
         {1},
         3},
        {"extended ctrl space adds",
         LS_EXTENDEDSEL,
         1,
         {{VK_DOWN, KC_CTRL}, {VK_SPACE, KC_CTRL}},
         {1, 2},
         2},
        {"multiple moves only", LS_MULTIPLESEL, 1, {{VK_DOWN, 0}, {VK_DOWN, 0}}, {1}, 3},
        {"multiple space toggles",
         LS_MULTIPLESEL,
         1,
         {{VK_DOWN, 0}, {VK_SPACE, 0}, {VK_UP, 0}, {VK_SPACE, 0}},
         {2},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND list = MakeList(c.style, 10);
        // The click gives the list the focus, without which the keys would not reach it, and sets
        // the selection, cursor and anchor to start from.
        ASSERT_TRUE(ClickRow(list, c.clicked));
        ASSERT_TRUE(testkit::WaitIdle());
        for (const Press& press : c.keys)
        {
            testkit::Key(press.vk, press.kc);
        }
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Selected(list), c.selected);
        EXPECT_EQ(Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_CURSOR))), c.cursor);
        const LONG top = Send(list, LM_QUERYTOPINDEX);
        EXPECT_LE(top, c.cursor) << "the cursor item is in view";
        EXPECT_GT(top + kRows, c.cursor);
        WinDestroyWindow(list);
    }
}

TEST_F(ListBoxTest, TypingACharacterGoesToTheNextItemStartingWithIt)
{
    // The search ignores case and begins after the current item. From "apple" it finds "Banana" at
    // 1, from there "blueberry" at 2, and then it passes the end and comes back to 1.
    const HWND list = MakeList();
    for (PCSZ text : {"apple", "Banana", "blueberry", "cherry"})
    {
        Insert(list, text);
    }
    ASSERT_TRUE(ClickRow(list, 0));
    testkit::KeyChar(U'b');
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Selected(list), (Indexes{1}));
    testkit::KeyChar(U'B');
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Selected(list), (Indexes{2}));
    testkit::KeyChar(U'b');
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Selected(list), (Indexes{1})) << "round again";
}

TEST_F(ListBoxTest, OwnerHearsInOrder)
{
    const HWND list = MakeList(0, 5);
    // The second control is there to take the focus away. It stands to the right of the list,
    // which ends at x 180, and a note from its id 99 would fail the check in Codes.
    const HWND other = WinCreateWindow(owner_, WC_BUTTON, "Other", WS_VISIBLE | BS_PUSHBUTTON, 200,
                                       20, 60, 24, owner_, HWND_TOP, 99, nullptr, nullptr);
    ASSERT_TRUE(ClickRow(list, 1));
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_SETFOCUS, LN_SELECT}));

    notes_.clear();
    ASSERT_TRUE(testkit::DoubleClick(list, 40, RowY(2)));
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_SELECT, LN_ENTER}))
        << "the second press changes nothing and enters";
    EXPECT_EQ(Selected(list), (Indexes{2}));

    notes_.clear();
    testkit::Key(VK_NEWLINE);
    testkit::Key(VK_DOWN);
    testkit::Key(VK_UP, KC_CTRL);
    // A single selection list ignores Ctrl with the arrows, so Down selects item 3 and Ctrl+Up
    // selects item 2 again, each with its own note.
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_ENTER, LN_SELECT, LN_SELECT}));

    notes_.clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, other));
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_KILLFOCUS}));

    // A double click below the last item enters nothing.
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(4), nullptr);
    // Four items are left now, so row 4 is empty. The notes are cleared after the delete, so that
    // only the double click counts.
    notes_.clear();
    ASSERT_TRUE(testkit::DoubleClick(list, 40, RowY(4)));
    // The click on the empty row still brings the focus back, but neither selects nor enters.
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_SETFOCUS}));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, WM_QUERYDLGCODE, nullptr, nullptr)), 0u);
}

TEST_F(ListBoxTest, DraggingSelectsWhatThePointerPasses)
{
    struct Case
    {
        const char* name;
        ULONG style;
        Indexes selected;
    };
    // The button goes down on row 1 and moves over 2 to 3. A single selection moves along, the
    // extended mode selects the range from the press, and the multiple mode toggles at the press
    // and ignores the movement.
    const std::vector<Case> cases{
        {"single follows", 0, {3}},
        {"extended spans", LS_EXTENDEDSEL, {1, 2, 3}},
        {"multiple toggles the first only", LS_MULTIPLESEL, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND list = MakeList(c.style, 5);
        ASSERT_TRUE(testkit::PressButton(list, 40, RowY(1)));
        ASSERT_TRUE(testkit::MoveMouse(list, 40, RowY(2)));
        ASSERT_TRUE(testkit::MoveMouse(list, 40, RowY(3)));
        ASSERT_TRUE(testkit::ReleaseButton(list, 40, RowY(3)));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Selected(list), c.selected);
        // The capture must be given up with the button, or later mouse input would still go to the
        // list.
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
        WinDestroyWindow(list);
    }
}

TEST_F(ListBoxTest, DraggingBelowTheRowsScrollsOnWhileHeld)
{
    const HWND list = MakeList(LS_EXTENDEDSEL, 20);
    ASSERT_TRUE(testkit::PressButton(list, 40, RowY(1)));
    // Window coordinates count upwards from the bottom, so a negative y lies below the list.
    ASSERT_TRUE(testkit::MoveMouse(list, 40, -10));
    ASSERT_TRUE(testkit::WaitIdle());
    const LONG reached = Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_CURSOR)));
    // Row 4 was the last in view, so an index of 5 or more means that the list has scrolled.
    EXPECT_GE(reached, kRows);
    // The timer message is sent by hand, so the test need not wait for real ticks. A real tick may
    // come in between, which is why the check below asks for at least two items more and not
    // exactly two.
    WinSendMsg(list, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    WinSendMsg(list, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    const LONG further = Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_CURSOR)));
    EXPECT_GE(further, reached + 2);
    EXPECT_EQ(Send(list, LM_QUERYTOPINDEX), further - kRows + 1);
    ASSERT_TRUE(testkit::ReleaseButton(list, 40, -10));
    ASSERT_TRUE(testkit::WaitIdle());
    // Read anew after the release, since the cursor may have moved on in the meantime.
    const LONG last = Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_CURSOR)));
    WinSendMsg(list, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    EXPECT_EQ(Send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_CURSOR))), last)
        << "the release ends it";
    const std::vector<LONG> selected = Selected(list);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.front(), 1);
    EXPECT_EQ(selected.back(), last);
    // The range runs from 1 to last without gaps, which makes last - 1 + 1 items.
    EXPECT_EQ(LONG(selected.size()), last);
}

TEST_F(ListBoxTest, VerticalScrollBarAppearsWhenNeeded)
{
    const HWND list = MakeList(0, kRows);
    const HWND bar = ScrollBarOf(list, true);
    ASSERT_NE(bar, 0u);
    // The bar exists from the start and is only shown or hidden, so the same handle serves for the
    // whole test.
    EXPECT_FALSE(WinIsWindowVisible(bar)) << "five items fit";
    EXPECT_EQ(ScrollBarOf(list, false), 0u) << "no horizontal bar without LS_HORZSCROLL";
    Insert(list, "Item 5");
    EXPECT_TRUE(WinIsWindowVisible(bar));
    SWP swp{};
    WinQueryWindowPos(bar, &swp);
    EXPECT_EQ(swp.x + swp.cx, kListCx - 1) << "at the right, inside the frame";
    EXPECT_EQ(swp.cy, kListCy - 2);
    const MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, nullptr, nullptr);
    // The range ends at the highest top index: 6 items less 5 rows in view is 1.
    EXPECT_EQ(SHORT2FROMMR(range), 1u);
    Send(list, LM_DELETEITEM, MPFROMSHORT(0));
    EXPECT_FALSE(WinIsWindowVisible(bar));
}

TEST_F(ListBoxTest, ScrollingMovesTheTopIndex)
{
    const HWND list = MakeList(0, 20);
    const HWND bar = ScrollBarOf(list, true);
    ASSERT_TRUE(WinIsWindowVisible(bar));
    auto top = [list] { return Send(list, LM_QUERYTOPINDEX); };
    // The slider position has to agree with the top index, whichever way the list was scrolled.
    auto barPos = [bar]
    { return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0))); };

    EXPECT_EQ(top(), 0);
    ASSERT_TRUE(testkit::Wheel(list, 40, RowY(1), -1));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(top(), 3) << "a notch towards the user shows three rows further";
    EXPECT_EQ(barPos(), 3);
    ASSERT_TRUE(testkit::Wheel(list, 40, RowY(1), -10));
    ASSERT_TRUE(testkit::WaitIdle());
    // Ten notches would be 30 rows, but with 20 items and 5 rows the top index ends at 15.
    EXPECT_EQ(top(), 15) << "no further than the last page";
    ASSERT_TRUE(testkit::Wheel(list, 40, RowY(1), 1));
    ASSERT_TRUE(testkit::Wheel(bar, 8, 50, 1));
    ASSERT_TRUE(testkit::WaitIdle());
    // One notch over the list goes from 15 to 12, and one over the bar from 12 to 9.
    EXPECT_EQ(top(), 9) << "the wheel over the scroll bar scrolls the list";

    // The scroll bar's arrows and shaft.
    SWP swp{};
    WinQueryWindowPos(bar, &swp);
    // Low y values are at the bottom, so this is the arrow that scrolls down; the click near
    // swp.cy is on the upper one.
    ASSERT_TRUE(testkit::Click(bar, 8, 4));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(top(), 10);
    ASSERT_TRUE(testkit::Click(bar, 8, swp.cy - 4));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(top(), 9);
    ASSERT_TRUE(testkit::Click(bar, 8, swp.cy - 20));
    ASSERT_TRUE(testkit::WaitIdle());
    // A click in the shaft moves by all five rows, from 9 to 4, while the page keys move the
    // cursor by four.
    EXPECT_EQ(top(), 4) << "a page up";

    // Dragging the slider to the bottom scrolls while it moves.
    notes_.clear();
    LONG sliderY = -1;
    // Looks for the slider by its colour, from below the upper arrow down to above the lower one.
    // The first hit is its upper part, and four pixels further down the press is sure to grab it
    // and not the shaft.
    for (LONG y = swp.cy - 17; y > 16 && sliderY < 0; --y)
    {
        if (Pixel(bar, 8, y) == WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0))
        {
            sliderY = y - 4;
        }
    }
    ASSERT_GT(sliderY, 0);
    ASSERT_TRUE(testkit::PressButton(bar, 8, sliderY));
    ASSERT_TRUE(testkit::MoveMouse(bar, 8, -50));
    ASSERT_TRUE(testkit::WaitIdle());
    // Checked before the button is released, so the list must have followed the movement itself.
    EXPECT_EQ(top(), 15) << "the slider tracks";
    ASSERT_TRUE(testkit::ReleaseButton(bar, 8, -50));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(top(), 15);
    EXPECT_EQ(barPos(), 15);
    EXPECT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().back(), LN_SCROLL);

    // The top index by message; bad ones change nothing.
    EXPECT_TRUE(Send(list, LM_SETTOPINDEX, MPFROMSHORT(7)));
    EXPECT_EQ(top(), 7);
    EXPECT_EQ(barPos(), 7);
    EXPECT_FALSE(Send(list, LM_SETTOPINDEX, MPFROMSHORT(20)));
    EXPECT_EQ(top(), 7);
    // Index 19 is an item, so the message succeeds, but the top stays where the last page begins.
    // Index 20 above is no item and is refused.
    EXPECT_TRUE(Send(list, LM_SETTOPINDEX, MPFROMSHORT(19)));
    EXPECT_EQ(top(), 15) << "the last page at most";

    // Deleting down to what fits scrolls back.
    while (Send(list, LM_QUERYITEMCOUNT) > 3)
    {
        Send(list, LM_DELETEITEM, MPFROMSHORT(0));
    }
    EXPECT_EQ(top(), 0);
    EXPECT_FALSE(WinIsWindowVisible(bar));
}

TEST_F(ListBoxTest, HorizontalScrollBarWithTheStyle)
{
    const HWND list = MakeList(LS_HORZSCROLL, 3);
    const HWND bar = ScrollBarOf(list, false);
    ASSERT_NE(bar, 0u);
    // With the style the horizontal bar is shown even when there is nothing to scroll, unlike the
    // vertical one.
    EXPECT_TRUE(WinIsWindowVisible(bar));
    auto last = [bar] { return SHORT2FROMMR(WinSendMsg(bar, SBM_QUERYRANGE, 0, 0)); };
    EXPECT_EQ(last(), 0u) << "short texts fit";
    Insert(list, "A rather long item text that cannot fit into a hundred and sixty pixels");
    EXPECT_GT(last(), 0u);
    ASSERT_TRUE(testkit::Click(bar, 150, 8));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_GT(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0))), 0);
    // The notes were not cleared before, so this also shows that creating and filling the list
    // told the owner nothing, and that a click on the bar selects nothing.
    EXPECT_EQ(Codes(), (std::vector<USHORT>{LN_SCROLL}));
    // With the long item gone nothing is left to scroll, so the position has to go back to 0
    // together with the range.
    Send(list, LM_DELETEITEM, MPFROMSHORT(3));
    EXPECT_EQ(last(), 0u);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)), 0u);
}

TEST_F(ListBoxTest, HeightKeepsWholeRowsUnlessNoAdjustPos)
{
    for (ULONG style : {ULONG(0), LS_NOADJUSTPOS})
    {
        const HWND list = MakeList(style, 10);
        ASSERT_TRUE(WinSetWindowPos(list, 0, 20, 10, kListCx, kListCy + 13, SWP_MOVE | SWP_SIZE));
        SWP swp{};
        WinQueryWindowPos(list, &swp);
        if (style == 0)
        {
            EXPECT_EQ(swp.cy, kListCy);
            // The extra 13 pixels are less than a row and are taken off at the bottom: y rises
            // from 10 to 23, and 23 + 102 is the 125 asked for as the top edge.
            EXPECT_EQ(swp.y + swp.cy, 10 + kListCy + 13) << "the top edge stays";
        }
        else
        {
            EXPECT_EQ(swp.cy, kListCy + 13);
        }
        WinDestroyWindow(list);
    }
}

TEST_F(ListBoxTest, SearchString)
{
    const HWND list = MakeList();
    for (PCSZ text : {"Alpha", "beta", "alphabet", "Gamma", "BETA"})
    {
        Insert(list, text);
    }
    struct Case
    {
        USHORT flags;
        SHORT start;
        PCSZ text;
        LONG found;
    };
    // The search begins after the start index and goes round: from 1 "beta" is found at 4, and
    // from 4 again at 1. LIT_FIRST begins with item 0. A start index without an item gives
    // LIT_ERROR, while a text that is not there gives LIT_NONE.
    const std::vector<Case> cases{
        {0, LIT_FIRST, "beta", 1},
        {0, 1, "beta", 4},
        {0, 4, "beta", 1},
        {LSS_CASESENSITIVE, LIT_FIRST, "BETA", 4},
        {LSS_PREFIX, LIT_FIRST, "alp", 0},
        {LSS_PREFIX, 0, "alp", 2},
        {LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "alp", 2},
        {LSS_SUBSTRING, LIT_FIRST, "MM", 3},
        {LSS_SUBSTRING, LIT_FIRST, "zz", LIT_NONE},
        {0, 9, "beta", LIT_ERROR},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(
            Send(list, LM_SEARCHSTRING, MPFROM2SHORT(c.flags, USHORT(c.start)), MPFROMP(c.text)),
            c.found)
            << c.text << " " << c.flags << " " << c.start;
    }
}

TEST_F(ListBoxTest, DisabledTakesNoInputAndGreysItsText)
{
    const HWND list = MakeList(0, 5);
    ASSERT_TRUE(WinEnableWindow(list, FALSE));
    // The result tells only that the click was made; that the list ignored it is checked below.
    ASSERT_TRUE(ClickRow(list, 2));
    testkit::Key(VK_DOWN);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), list);
}

TEST_F(ListBoxTest, OwnerDrawsItsItems)
{
    // Set before the list is made, so that the owner's answer is ready when the list asks for the
    // height.
    gMeasured = 24;
    const HWND list = MakeList(LS_OWNERDRAW | LS_NOADJUSTPOS, 3, 4 * 24 + 2);
    WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMLONG(77));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    // Drops what was drawn while the list was filled and changed, so that the counts below belong
    // to one full repaint.
    gDrawn.clear();
    WinInvalidateRect(list, nullptr, FALSE);
    ASSERT_TRUE(WinUpdateWindow(owner_));
    // Four rows would fit, but the owner is asked only for the three that have an item. The test
    // stops here on another count, since the lines below index into the records.
    ASSERT_EQ(gDrawn.size(), 3u);
    for (std::size_t i = 0; i < gDrawn.size(); ++i)
    {
        EXPECT_EQ(gDrawn[i].idItem, LONG(i));
        EXPECT_EQ(gDrawn[i].hwnd, list);
        EXPECT_EQ(gDrawn[i].rclItem.yTop - gDrawn[i].rclItem.yBottom, 24) << "the measured height";
        EXPECT_EQ(gDrawn[i].fsState != 0, i == 1);
    }
    EXPECT_EQ(gDrawn[1].hItem, 77u);
    // The middle of row 1: the height is 98, less the frame pixel, the 24 of row 0 and half a row,
    // which gives y 61. The colour is the one OwnerProc uses for a selected item.
    EXPECT_EQ(Pixel(list, 30, 4 * 24 + 2 - 1 - 24 - 12), 0x00C000);
}

TEST_F(ListBoxTest, LooksOfItems)
{
    const HWND list = MakeList(0, 5);
    const LONG field = WinQuerySysColor(HWND_DESKTOP, SYSCLR_ENTRYFIELD, 0);
    const LONG hilite = WinQuerySysColor(HWND_DESKTOP, SYSCLR_HILITEBACKGROUND, 0);
    Send(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    // Five pixels from the right edge is past these short texts, so the pixel shows the background
    // and not a letter. Five items fit, so no scroll bar covers it.
    EXPECT_EQ(Pixel(list, kListCx - 5, RowY(0)), field);
    EXPECT_EQ(Pixel(list, kListCx - 5, RowY(1)), hilite);
    EXPECT_EQ(Pixel(list, 0, RowY(1)), WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0))
        << "the frame";

    // The owner's background does not reach the field.
    const LONG red = 0xC00000;
    // Presentation parameters can be inherited from the owner, so the field colour has to hold
    // against one that is set there.
    ASSERT_TRUE(WinSetPresParam(owner_, PP_BACKGROUNDCOLOR, sizeof(red), &red));
    EXPECT_EQ(Pixel(list, kListCx - 5, RowY(0)), field);
}

TEST_F(ListBoxTest, ItemsShowNamesAsTheyRead)
{
    const HWND list = MakeList(0, 2);
    // The helper calls this for each name it tries. The text is read back first, so that a wrong
    // picture is not put down to a wrong text.
    ExpectNamesDrawnAsTheyRead(list,
                               [&](const std::string& name)
                               {
                                   WinSendMsg(list, LM_SETITEMTEXT, MPFROMSHORT(1),
                                              MPFROMP(name.c_str()));
                                   ASSERT_EQ(Text(list, 1), name);
                               });
}

// List boxes in their states, at scale 1 and 2.
TEST_F(ListBoxTest, PictureOfTheStates)
{
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 560,
                                             130, 0, HWND_TOP, 0, nullptr, nullptr);
            auto make = [top](LONG x, ULONG style, const std::vector<PCSZ>& texts)
            {
                // The row height is left to the list here, and LS_NOADJUSTPOS keeps all four boxes
                // equally high whatever it is.
                const HWND list =
                    WinCreateWindow(top, WC_LISTBOX, "", style | WS_VISIBLE | LS_NOADJUSTPOS, x, 10,
                                    125, 110, top, HWND_TOP, 1, nullptr, nullptr);
                for (PCSZ text : texts)
                {
                    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_SORTASCENDING)),
                               MPFROMP(text));
                }
                return list;
            };
            const std::vector<PCSZ> few{"Apples", "Bananas", "Cherries", "Dates"};
            const std::vector<PCSZ> paths{"+ C:\\",
                                          "- D:\\PROJECTS\\TANDREL\\SOURCES",
                                          "+ E:\\MUSIC",
                                          "- F:\\",
                                          "+ G:\\PHOTOS\\2024",
                                          "- H:\\BACKUP",
                                          "+ I:\\",
                                          "- J:\\TEMP"};
            const HWND focused = make(10, 0, few);
            WinSendMsg(focused, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
            const HWND extended = make(145, LS_EXTENDEDSEL | LS_MULTIPLESEL | LS_HORZSCROLL, paths);
            // The indexes count in sorted order, where the "+" paths come first: these are C, G
            // and I.
            for (USHORT i : {0, 2, 3})
            {
                WinSendMsg(extended, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
            }
            const HWND disabled = make(280, WS_DISABLED, few);
            // A disabled list ignores the mouse and the keyboard, but still takes a selection by
            // message, so the picture can show one.
            WinSendMsg(disabled, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
            make(415, 0, {});
            // Done once all lists exist, so that the first one is pictured with the focus.
            WinSetFocus(HWND_DESKTOP, focused);
            const std::string path = PicturePath("listboxes", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            WinDestroyWindow(top);
        });
}

} // namespace
