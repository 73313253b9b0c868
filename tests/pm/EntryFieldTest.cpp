// The entry field (WC_ENTRYFIELD): typing and editing keys, selection by
// keys and mouse, the clipboard, the text limit, read-only fields, scrolling,
// the window text, what the owner is told and in which order, and pictures
// of its states.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The tests create entry fields under an owner window, drive them with keys, mouse and messages,
// and read back text, selection, pixels and beeps. What a field tells its owner goes through
// OwnerProc into the shared notes_, which Codes checks and reduces to a list of codes. Keys and
// mouse input take effect while the queue runs, so a test waits with WaitIdle before it looks at
// their result. Sent messages such as EM_SETSEL are done on return and need no wait. Positions are
// byte offsets into UTF-8 text throughout.
constexpr PCSZ kOwnerClass = "EfTestOwner";
constexpr USHORT kFieldId = 51;
constexpr USHORT kOtherId = 52;
constexpr LONG kFieldX = 20;
constexpr LONG kFieldY = 20;
constexpr LONG kFieldCx = 200;
constexpr LONG kFieldCy = 20;

// One WM_CONTROL as the owner received it. OwnerProc fills the members by position, so their order
// must match its initializer.
struct Note
{
    USHORT id;
    USHORT code;
    HWND hwnd;
};

using Fixture = pmtest::ControlFixture<Note>;

// Set by a test: the limit the owner raises the field's to on EN_OVERFLOW.
USHORT gRaiseLimitTo = 0;

// Records every WM_CONTROL before acting on it, so an EN_OVERFLOW stands in the notes ahead of any
// change its answer lets through. The procedure has no fixture object at hand and reaches the
// notes as a static member.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
        Fixture::notes_.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), HWNDFROMMP(mp2)});
        if (SHORT2FROMMP(mp1) == EN_OVERFLOW && gRaiseLimitTo != 0)
        {
            // The limit is raised by a sent message, so it is already in force when the field sees
            // the TRUE answer and tries the text again. With "abc", a limit of 3 and gRaiseLimitTo
            // at 10, a typed "d" gives "abcd".
            WinSendMsg(HWNDFROMMP(mp2), EM_SETTEXTLIMIT, MPFROMSHORT(gRaiseLimitTo), nullptr);
            return MRFROMLONG(TRUE);
        }
        // Zero also answers an EN_OVERFLOW while gRaiseLimitTo is 0: the limit stands and the
        // field refuses the text.
        return nullptr;
    case WM_PAINT:
        pmtest::PaintDialogBackground(hwnd);
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Two byte offsets, the second one exclusive: {1, 4} in "abcdef" covers "bcd". As an answer from
// the field the lower offset comes first. As input in the case tables the pair means anchor and
// caret, and may run backwards, as in {4, 1}.
struct Sel
{
    USHORT first;
    USHORT last;
    bool operator==(const Sel&) const = default;
};

// Lets a failed EXPECT_EQ print the offsets. It must stay in the namespace of Sel, where gtest
// finds it by argument lookup.
std::ostream& operator<<(std::ostream& out, const Sel& sel)
{
    return out << "(" << sel.first << ", " << sel.last << ")";
}

// EM_QUERYSEL packs both offsets into one result, the start in the low half and the end in the
// high half, whichever of them the caret is on.
Sel SelectionOf(HWND field)
{
    const MRESULT result = WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr);
    return {SHORT1FROMMR(result), SHORT2FROMMR(result)};
}

// Equal offsets place the caret with nothing selected. An anchor above the caret makes a backward
// selection, which decides what the next Shift+arrow moves.
void SetSel(HWND field, USHORT anchor, USHORT caret)
{
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(anchor, caret), nullptr);
}

// Offset of the first character shown at the left edge, 0 while the view is not scrolled.
USHORT FirstChar(HWND field)
{
    return SHORT1FROMMR(WinSendMsg(field, EM_QUERYFIRSTCHAR, nullptr, nullptr));
}

class EntryFieldTest : public Fixture
{
protected:
    EntryFieldTest() : Fixture({kOwnerClass, OwnerProc, 100, 100, 260, 110}) {}

    // The limit to raise to is a global and the clipboard outlives a window, so both are reset
    // here. Otherwise one test's values would reach the next.
    void SetUp() override
    {
        Fixture::SetUp();
        gRaiseLimitTo = 0;
        testkit::SetClipboardText("");
    }

    // A limit of 0 passes no control data, which leaves the field at its default limit of 32
    // bytes. Two fields made with the default y lie on top of each other, so tests that need a
    // second one pass another id and y.
    HWND MakeField(PCSZ text = "", ULONG style = 0, USHORT limit = 0, LONG cx = kFieldCx,
                   USHORT id = kFieldId, LONG y = kFieldY)
    {
        // Size, limit, then an empty selection at 0. The struct lives on the stack and has to last
        // just for the create call.
        ENTRYFDATA data{sizeof(ENTRYFDATA), limit, 0, 0};
        return WinCreateWindow(owner_, WC_ENTRYFIELD, text, WS_VISIBLE | WS_TABSTOP | style,
                               kFieldX, y, cx, kFieldCy, owner_, HWND_TOP, id,
                               limit != 0 ? &data : nullptr, nullptr);
    }

    // A field with the focus and the caret where asked, the notes forgotten.
    HWND FocusedField(PCSZ text, USHORT caret, ULONG style = 0, USHORT limit = 0)
    {
        const HWND field = MakeField(text, style, limit);
        WinSetFocus(HWND_DESKTOP, field);
        // The caret is set after the focus, so it replaces whatever selection gaining the focus
        // leaves behind.
        SetSel(field, caret, caret);
        EXPECT_TRUE(testkit::WaitIdle());
        // Clearing comes after the wait. Done earlier, the EN_SETFOCUS could still arrive and show
        // up in the test's list of codes.
        notes_.clear();
        return field;
    }

    // The EN_ codes the owner got from the field once everything settled.
    std::vector<USHORT> Codes(HWND field)
    {
        // The notes are read but not cleared, so a second call returns the earlier codes again
        // unless the test clears notes_ in between.
        EXPECT_TRUE(testkit::WaitIdle());
        std::vector<USHORT> codes;
        for (const Note& note : notes_)
        {
            // Every note must come from this one field. A test in which two fields talk to the
            // owner has to read notes_ itself, as the Tab test does.
            EXPECT_EQ(note.hwnd, field);
            EXPECT_EQ(note.id, WinQueryWindowUShort(field, QWS_ID));
            codes.push_back(note.code);
        }
        return codes;
    }
};

LONG Sys(LONG index)
{
    return WinQuerySysColor(HWND_DESKTOP, index, 0);
}

TEST_F(EntryFieldTest, TheClassIsAnEntryFieldToTheDialogManager)
{
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_ENTRYFIELD, &info));
    EXPECT_NE(info.pfnWindowProc, nullptr);
    const HWND field = MakeField();
    // The whole code is compared, so any additional DLGC_ flag would fail here as well.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(field, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_ENTRYFIELD);
}

// The é takes two bytes, so five typed characters end with the caret at 6. There are still five
// EN_CHANGE, one for each character and not for each byte.
TEST_F(EntryFieldTest, TypingGoesInAtTheCaretAndEveryChangeIsTold)
{
    const HWND field = MakeField();
    WinSetFocus(HWND_DESKTOP, field);
    ASSERT_TRUE(testkit::Type("héllo"));
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_SETFOCUS, EN_CHANGE, EN_CHANGE, EN_CHANGE,
                                                 EN_CHANGE, EN_CHANGE}));
    EXPECT_EQ(Text(field), "héllo");
    EXPECT_EQ(SelectionOf(field), (Sel{6, 6})) << "positions count bytes";
    // Asking resets the flag: the first query reports the typing, and the second finds nothing new
    // since the first.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_QUERYCHANGED, nullptr, nullptr)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_QUERYCHANGED, nullptr, nullptr)));

    // This character needs four bytes in UTF-8, which moves the caret from 6 to 10. A field that
    // stored each surrogate by itself would leave broken text here.
    testkit::KeyChar(U'😀'); // two WM_CHARs, high surrogate first
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "héllo😀");
    EXPECT_EQ(SelectionOf(field), (Sel{10, 10}));
}

// One key stroke for the case tables. A nonzero vk makes it a virtual key, and ch is then ignored
// by Press.
struct KeyPress
{
    USHORT vk;     // 0: a character key
    char32_t ch;   // the character of a character key
    USHORT kc = 0; // shift keys held
};

KeyPress VKey(USHORT vk, USHORT kc = 0)
{
    return {vk, 0, kc};
}

KeyPress CharKey(char32_t ch, USHORT kc = 0)
{
    return {0, ch, kc};
}

void Press(const KeyPress& key)
{
    if (key.vk != 0)
    {
        testkit::Key(key.vk, key.kc);
    }
    else
    {
        testkit::KeyChar(key.ch, key.kc);
    }
}

// Runs each row on a new field: set anchor and caret, press the keys in order, then compare text
// and selection. A row is added by extending the table alone.
TEST_F(EntryFieldTest, EditingKeys)
{
    // The selection member is compared with what EM_QUERYSEL answers, so it is written in
    // ascending order. Shift+Left twice from 3 leaves the anchor at 3 and the caret at 1, which
    // reads as {1, 3}.
    struct Case
    {
        const char* name;
        const char* text;
        Sel before; // anchor, caret
        std::vector<KeyPress> keys;
        const char* after;
        Sel selection;
    };
    const USHORT shift = KC_SHIFT;
    const USHORT ctrl = KC_CTRL;
    // Offsets in the rows are bytes. In "one two  three" Ctrl+Left from 9 passes both spaces and
    // the word to reach 4. In the 11-byte path two presses end at 7, on the backslash before
    // "src", and not at 3 where "Work" starts. In "a€b" the € fills bytes 1 to 3, so Left goes
    // from 4 to 1. Overwriting é with e shortens the text by a byte. An arrow without Shift goes
    // to the edge of the selection on its own side, wherever the caret was: {3, 1} with Right
    // gives 3.
    const std::vector<Case> cases{
        {"left", "abc", {3, 3}, {VKey(VK_LEFT)}, "abc", {2, 2}},
        {"right at the end stays", "abc", {3, 3}, {VKey(VK_RIGHT)}, "abc", {3, 3}},
        {"home and end", "abc", {1, 1}, {VKey(VK_HOME)}, "abc", {0, 0}},
        {"end", "abc", {1, 1}, {VKey(VK_END)}, "abc", {3, 3}},
        {"shift+left twice",
         "abc",
         {3, 3},
         {VKey(VK_LEFT, shift), VKey(VK_LEFT, shift)},
         "abc",
         {1, 3}},
        {"shift+home", "abcd", {2, 2}, {VKey(VK_HOME, shift)}, "abcd", {0, 2}},
        {"shift+end", "abcd", {2, 2}, {VKey(VK_END, shift)}, "abcd", {2, 4}},
        {"left collapses a selection to its start",
         "abcd",
         {1, 3},
         {VKey(VK_LEFT)},
         "abcd",
         {1, 1}},
        {"right collapses a selection to its end",
         "abcd",
         {3, 1},
         {VKey(VK_RIGHT)},
         "abcd",
         {3, 3}},
        {"ctrl+left to the word's start",
         "one two three",
         {13, 13},
         {VKey(VK_LEFT, ctrl)},
         "one two three",
         {8, 8}},
        {"ctrl+left over spaces",
         "one two  three",
         {9, 9},
         {VKey(VK_LEFT, ctrl)},
         "one two  three",
         {4, 4}},
        {"ctrl+right past the word and its spaces",
         "one two three",
         {0, 0},
         {VKey(VK_RIGHT, ctrl)},
         "one two three",
         {4, 4}},
        {"ctrl+shift+left selects the word",
         "one two",
         {7, 7},
         {VKey(VK_LEFT, ctrl | shift)},
         "one two",
         {4, 7}},
        {"path components are words",
         "C:\\Work\\src",
         {11, 11},
         {VKey(VK_LEFT, ctrl), VKey(VK_LEFT, ctrl)},
         "C:\\Work\\src",
         {7, 7}},
        {"delete", "abc", {1, 1}, {VKey(VK_DELETE)}, "ac", {1, 1}},
        {"delete at the end does nothing", "abc", {3, 3}, {VKey(VK_DELETE)}, "abc", {3, 3}},
        {"backspace", "abc", {1, 1}, {VKey(VK_BACKSPACE)}, "bc", {0, 0}},
        {"backspace at the start does nothing", "abc", {0, 0}, {VKey(VK_BACKSPACE)}, "abc", {0, 0}},
        {"backspace takes the selection", "abcdef", {1, 4}, {VKey(VK_BACKSPACE)}, "aef", {1, 1}},
        {"delete takes the selection", "abcdef", {4, 1}, {VKey(VK_DELETE)}, "aef", {1, 1}},
        {"ctrl+backspace takes the word before",
         "one two",
         {7, 7},
         {VKey(VK_BACKSPACE, ctrl)},
         "one ",
         {4, 4}},
        {"typing replaces the selection", "abcdef", {1, 5}, {CharKey(U'X')}, "aXf", {2, 2}},
        {"space is typed", "ab", {1, 1}, {VKey(VK_SPACE)}, "a b", {2, 2}},
        {"overwrite replaces the next character",
         "abc",
         {0, 0},
         {VKey(VK_INSERT), CharKey(U'X'), CharKey(U'Y')},
         "XYc",
         {2, 2}},
        {"overwrite at the end appends",
         "ab",
         {2, 2},
         {VKey(VK_INSERT), CharKey(U'c')},
         "abc",
         {3, 3}},
        {"overwrite replaces a whole character",
         "aéb",
         {1, 1},
         {VKey(VK_INSERT), CharKey(U'e')},
         "aeb",
         {2, 2}},
        {"left steps over a whole character", "a€b", {4, 4}, {VKey(VK_LEFT)}, "a€b", {1, 1}},
        {"backspace takes a whole character", "a€", {4, 4}, {VKey(VK_BACKSPACE)}, "a", {1, 1}},
        {"ctrl+a selects all", "abc", {1, 1}, {CharKey(U'a', ctrl)}, "abc", {0, 3}},
        {"tab and enter are not typed",
         "ab",
         {2, 2},
         {VKey(VK_TAB), VKey(VK_NEWLINE)},
         "ab",
         {2, 2}},
        {"ctrl with another letter is not typed",
         "ab",
         {2, 2},
         {CharKey(U'q', ctrl)},
         "ab",
         {2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND field = FocusedField(c.text, 0);
        // FocusedField can place just a collapsed caret, so the row's anchor and caret are set
        // separately, before the first key.
        SetSel(field, c.before.first, c.before.last);
        for (const KeyPress& key : c.keys)
        {
            Press(key);
        }
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Text(field), c.after);
        EXPECT_EQ(SelectionOf(field), c.selection);
        // All rows use the same id and place, so the field has to go before the next one is made.
        WinDestroyWindow(field);
    }
}

TEST_F(EntryFieldTest, TheInsertKeyTellsTheOwnerAndSetInsertModeAnswersTheModeBefore)
{
    const HWND field = FocusedField("ab", 0);
    testkit::Key(VK_INSERT);
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_INSERTMODETOGGLE}));
    // The message answers the mode that was in force before it. The Insert key had switched to
    // overwrite, so the first call answers FALSE and turns inserting on, and the second answers
    // TRUE.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_SETINSERTMODE, MPFROMSHORT(TRUE), nullptr)))
        << "overwrite before";
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_SETINSERTMODE, MPFROMSHORT(TRUE), nullptr)));
    testkit::KeyChar(U'x');
    ASSERT_TRUE(testkit::WaitIdle());
    // Were overwrite still on, the x would have replaced the a and left "xb".
    EXPECT_EQ(Text(field), "xab");
}

// Each row checks both sides of a clipboard key: what the field holds afterwards and what the
// clipboard holds. Copying {4, 1} must give the same "bcd" as {1, 4}.
TEST_F(EntryFieldTest, ClipboardKeys)
{
    struct Case
    {
        const char* name;
        Sel before;
        KeyPress key;
        const char* after;
        const char* clipboard;
    };
    const std::vector<Case> cases{
        {"ctrl+c copies", {1, 4}, CharKey(U'c', KC_CTRL), "abcdef", "bcd"},
        {"ctrl+insert copies", {4, 1}, VKey(VK_INSERT, KC_CTRL), "abcdef", "bcd"},
        {"ctrl+x cuts", {1, 4}, CharKey(U'x', KC_CTRL), "aef", "bcd"},
        {"shift+delete cuts", {1, 4}, VKey(VK_DELETE, KC_SHIFT), "aef", "bcd"},
        {"ctrl+v pastes over the selection", {1, 4}, CharKey(U'v', KC_CTRL), "aPASTEDef", "PASTED"},
        {"shift+insert pastes at the caret",
         {6, 6},
         VKey(VK_INSERT, KC_SHIFT),
         "abcdefPASTED",
         "PASTED"},
        {"copy without a selection leaves the clipboard",
         {2, 2},
         CharKey(U'c', KC_CTRL),
         "abcdef",
         "PASTED"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Refilled for each row, because the copying and cutting rows overwrite it. It also lets
        // the last row show that a copy with nothing selected changes nothing.
        testkit::SetClipboardText("PASTED");
        const HWND field = FocusedField("abcdef", 0);
        SetSel(field, c.before.first, c.before.last);
        Press(c.key);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Text(field), c.after);
        // A clipboard without text compares as "(none)", so it fails with a readable value.
        EXPECT_EQ(testkit::ClipboardText().value_or("(none)"), c.clipboard);
        WinDestroyWindow(field);
    }
}

// The messages work on a field that was not given the focus. They are sent, so the text can be
// read right after each one.
TEST_F(EntryFieldTest, ClipboardMessages)
{
    const HWND field = MakeField("one two");
    SetSel(field, 0, 3);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_COPY, nullptr, nullptr)));
    EXPECT_EQ(testkit::ClipboardText(), "one");
    // The cut finds "one" still selected, since the copy before it keeps the selection.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_CUT, nullptr, nullptr)));
    EXPECT_EQ(Text(field), " two");
    SetSel(field, 4, 4);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_PASTE, nullptr, nullptr)));
    EXPECT_EQ(Text(field), " twoone");
    SetSel(field, 0, 1);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_CLEAR, nullptr, nullptr)));
    EXPECT_EQ(Text(field), "twoone");
    EXPECT_EQ(testkit::ClipboardText(), "one") << "clear leaves the clipboard";
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_CLEAR, nullptr, nullptr))) << "nothing selected";

    // A field of one line: a pasted line end goes, inner ones become spaces.
    testkit::SetClipboardText("C:\\a\nb\r\n");
    // Selects all six bytes of "twoone", so the paste replaces the whole text. The line feed
    // between a and b becomes a space and the CR LF at the end is dropped.
    SetSel(field, 0, 6);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_PASTE, nullptr, nullptr)));
    EXPECT_EQ(Text(field), "C:\\a b");
    // Cut, paste, clear and the second paste each tell one change. The copy and the clear without
    // a selection tell none, nor does the text given at creation, for notes_ was not cleared after
    // it.
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_CHANGE}));
}

TEST_F(EntryFieldTest, TheLimitStopsTypingAndPastingWithABeep)
{
    const HWND field = FocusedField("", 0, 0, 5);
    // Beeps are counted against a starting value, so sounds from before this point do not matter.
    const auto beeps = testkit::Beeps().count;
    ASSERT_TRUE(testkit::Type("abcdefg"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "abcde");
    // With room for five bytes, f and g are refused one by one, each with its own beep and its own
    // EN_OVERFLOW.
    EXPECT_EQ(testkit::Beeps().count, beeps + 2);
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_CHANGE,
                                                 EN_CHANGE, EN_OVERFLOW, EN_OVERFLOW}));

    // A paste goes in as far as it fits, never cutting a character.
    notes_.clear();
    // Without "bcd" the text is "ae", 2 of 5 bytes. The 1 goes in and leaves 2, the € needs 3, and
    // the paste stops there: the 2 and 3 behind it are not tried, though they would fit.
    SetSel(field, 1, 4); // "bcd" goes: room for 3 bytes, and the € takes 3 of its own
    testkit::SetClipboardText("1€23");
    testkit::KeyChar(U'v', KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "a1e");
    EXPECT_EQ(testkit::Beeps().count, beeps + 3);
    // The owner hears of the overflow before the change, which gives it the chance to raise the
    // limit first. The shortened paste beeps once.
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_OVERFLOW, EN_CHANGE}));

    // A character that does not fit leaves the selection it would replace.
    ASSERT_TRUE(testkit::Type("xy"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "a1xye");
    // The text is full at five bytes, and replacing "a" would free one where the € needs three.
    // The field has to check the room before it removes the selection, or the user would lose the
    // "a" and gain nothing.
    SetSel(field, 0, 1);
    ASSERT_TRUE(testkit::Type("€"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "a1xye");
    EXPECT_EQ(SelectionOf(field), (Sel{0, 1}));
    EXPECT_EQ(testkit::Beeps().count, beeps + 4);
}

TEST_F(EntryFieldTest, AnOwnerThatRaisesTheLimitOnOverflowGetsTheText)
{
    const HWND field = FocusedField("abc", 3, 0, 3);
    gRaiseLimitTo = 10;
    const auto beeps = testkit::Beeps().count;
    ASSERT_TRUE(testkit::Type("d"));
    // The overflow is told first, then the change that the raised limit permits. An overflow the
    // owner has dealt with makes no beep.
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_OVERFLOW, EN_CHANGE}));
    EXPECT_EQ(Text(field), "abcd");
    EXPECT_EQ(testkit::Beeps().count, beeps);
}

TEST_F(EntryFieldTest, TheLimitHoldsForTheProgramsTextToo)
{
    // Forty characters go in and 32 remain, so the default limit applies to the text given at
    // creation too.
    const HWND plain = MakeField("0123456789012345678901234567890123456789");
    EXPECT_EQ(WinQueryWindowTextLength(plain), 32) << "the default limit";

    const HWND field = MakeField("", 0, 4, kFieldCx, kOtherId, 50);
    notes_.clear();
    const auto beeps = testkit::Beeps().count;
    // The "ab" takes 2 of the 4 bytes and the € would end at 5, so the cut falls before it. The
    // text behind the € is dropped as well.
    ASSERT_TRUE(WinSetWindowText(field, "ab€cd"));
    EXPECT_EQ(Text(field), "ab") << "cut at the limit, never inside a character";
    ASSERT_TRUE(WinSetWindowText(field, "abcd"));
    EXPECT_EQ(Text(field), "abcd");
    // Lowering the limit below the present length cuts the text at once and counts as a change:
    // the third EN_CHANGE below, after the two for the window text. No EN_OVERFLOW is sent for any
    // of them.
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(2), nullptr);
    EXPECT_EQ(Text(field), "ab");
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_CHANGE, EN_CHANGE, EN_CHANGE}));
    EXPECT_EQ(testkit::Beeps().count, beeps) << "only the user hears of the limit";
}

TEST_F(EntryFieldTest, TheWindowTextIsTheFieldsText)
{
    const HWND field = FocusedField("old", 3);
    ASSERT_TRUE(WinSetWindowText(field, "new text"));
    EXPECT_EQ(Text(field), "new text");
    EXPECT_EQ(WinQueryWindowTextLength(field), 8);
    EXPECT_EQ(SelectionOf(field), (Sel{0, 0})) << "the caret goes to the start";
    ASSERT_TRUE(WinSetWindowText(field, "new text"));
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_CHANGE, EN_CHANGE}))
        << "told even when the text stays the same";
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_QUERYCHANGED, nullptr, nullptr)));

    // Four bytes hold three characters and the terminating zero. The returned length leaves the
    // zero out.
    char small[4] = {};
    EXPECT_EQ(WinQueryWindowText(field, sizeof(small), small), 3);
    EXPECT_STREQ(small, "new");

    WNDPARAMS params{};
    ENTRYFDATA data{};
    // The status flag asks for the control data alone. The caller provides the buffer and its
    // size, and the field fills it during the send.
    params.fsStatus = WPM_CTLDATA;
    params.cbCtlData = sizeof(data);
    params.pCtlData = &data;
    SetSel(field, 1, 3);
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(field, WM_QUERYWINDOWPARAMS, &params, nullptr)));
    EXPECT_EQ(data.cchEditLimit, 32);
    EXPECT_EQ(data.ichMinSel, 1);
    EXPECT_EQ(data.ichMaxSel, 3);
}

TEST_F(EntryFieldTest, TheFieldShowsNamesAsTheyRead)
{
    const HWND field = MakeField();
    ExpectNamesDrawnAsTheyRead(field,
                               [&](const std::string& name)
                               {
                                   // The field has the default limit, so a name longer than 32
                                   // bytes would be cut and caught by the comparison below, before
                                   // anything is said about its drawing.
                                   WinSetWindowText(field, name.c_str());
                                   ASSERT_EQ(Text(field), name);
                               });
}

TEST_F(EntryFieldTest, ControlDataGivesLimitAndSelection)
{
    // Size, limit 1024, selection 2 to 4. The selection applies to the text passed in the same
    // create call.
    ENTRYFDATA data{sizeof(ENTRYFDATA), 1024, 2, 4};
    const HWND field = WinCreateWindow(owner_, WC_ENTRYFIELD, "C:\\Work", WS_VISIBLE, 10, 10, 100,
                                       20, owner_, HWND_TOP, kFieldId, &data, nullptr);
    EXPECT_EQ(SelectionOf(field), (Sel{2, 4}));
    // Longer than the limit given in the control data, so the length shows that this limit is used
    // and not the default.
    const std::string path(1100, 'x');
    WinSetWindowText(field, path.c_str());
    EXPECT_EQ(WinQueryWindowTextLength(field), 1024);
}

// In "aé€" the characters start at 0, 1 and 3 and the text ends at 6. A position inside a
// character moves back to its start, 2 to 1 and 5 to 3, and one beyond the text stops at 6.
TEST_F(EntryFieldTest, SelectionPositionsSnapToCharacters)
{
    const HWND field = MakeField("aé€");
    SetSel(field, 2, 5); // inside é and inside €
    EXPECT_EQ(SelectionOf(field), (Sel{1, 3}));
    SetSel(field, 0, 999);
    EXPECT_EQ(SelectionOf(field), (Sel{0, 6}));
}

TEST_F(EntryFieldTest, ReadOnlyKeepsItsTextButSelectsAndCopies)
{
    const HWND field = FocusedField("fixed", 5, ES_READONLY);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr)));
    testkit::SetClipboardText("other");
    // Of the keys below, x, Backspace, Ctrl+V and Ctrl+X try to change the text and beep.
    // Shift+Left twice selects 3 to 5, and Ctrl+C copies that "ed" in silence.
    const auto beeps = testkit::Beeps().count;
    ASSERT_TRUE(testkit::Type("x"));
    testkit::Key(VK_BACKSPACE);
    testkit::KeyChar(U'v', KC_CTRL);
    testkit::Key(VK_LEFT, KC_SHIFT);
    testkit::Key(VK_LEFT, KC_SHIFT);
    testkit::KeyChar(U'c', KC_CTRL);
    testkit::KeyChar(U'x', KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "fixed");
    EXPECT_EQ(SelectionOf(field), (Sel{3, 5}));
    EXPECT_EQ(testkit::ClipboardText(), "ed");
    // Refused keys tell the owner nothing, neither a change nor an overflow. This is checked
    // before WinSetWindowText, which does tell a change.
    EXPECT_TRUE(Codes(field).empty());
    EXPECT_EQ(testkit::Beeps().count, beeps + 4) << "typing, backspace, paste and cut";
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_CLEAR, nullptr, nullptr)));

    ASSERT_TRUE(WinSetWindowText(field, "program")) << "the program still sets it";
    EXPECT_EQ(Text(field), "program");

    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(FALSE), nullptr)))
        << "answers the state before";
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr)));
    // Setting the window text put the caret at the start, so it is moved behind "program" to let
    // the s land at the end.
    SetSel(field, 7, 7);
    ASSERT_TRUE(testkit::Type("s"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "programs");
}

TEST_F(EntryFieldTest, UnreadableFieldsShowStarsAndKeepTheirText)
{
    const HWND field = FocusedField("secret", 6, ES_UNREADABLE);
    // Ctrl+A comes first because a copy without a selection leaves the clipboard alone in any
    // field, and the check would then prove nothing. The program can still read the text through
    // the window text.
    testkit::KeyChar(U'a', KC_CTRL);
    testkit::KeyChar(U'c', KC_CTRL);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(testkit::ClipboardText().value_or(""), "");
    EXPECT_EQ(Text(field), "secret");
}

TEST_F(EntryFieldTest, TheMousePlacesTheCaretAndSelects)
{
    const HWND field = MakeField("hello world");
    const LONG y = kFieldCy / 2;
    // This point lies to the right of the drawn text, so the caret goes to the end, 11.
    ASSERT_TRUE(testkit::Click(field, kFieldCx - 5, y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
    EXPECT_EQ(SelectionOf(field), (Sel{11, 11})) << "a click gives the focus without select-all";

    ASSERT_TRUE(testkit::Click(field, 0, y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(SelectionOf(field), (Sel{0, 0}));

    // The click at 0 left the anchor there, and Shift+click moves just the caret.
    ASSERT_TRUE(testkit::Click(field, kFieldCx - 5, y, 1, KC_SHIFT));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(SelectionOf(field), (Sel{0, 11})) << "shift+click extends";

    // A drag from the start, and on past the field.
    ASSERT_TRUE(testkit::PressButton(field, 1, y));
    ASSERT_TRUE(testkit::WaitIdle());
    // The press captures the mouse, so the field keeps getting the moves 30 pixels past its right
    // edge. The release has to give the capture back.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), field);
    EXPECT_EQ(SelectionOf(field), (Sel{0, 0}));
    testkit::MoveMouse(field, kFieldCx + 30, y);
    ASSERT_TRUE(testkit::ReleaseButton(field, kFieldCx + 30, y));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(SelectionOf(field), (Sel{0, 11}));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(EntryFieldTest, ADoubleClickSelectsAWord)
{
    const HWND field = MakeField("hello world");
    ASSERT_TRUE(testkit::DoubleClick(field, 4, kFieldCy / 2));
    ASSERT_TRUE(testkit::WaitIdle());
    // The word ends at 5 without the space behind it, so typing "bye" over it leaves the space in
    // place.
    EXPECT_EQ(SelectionOf(field), (Sel{0, 5}));
    ASSERT_TRUE(testkit::WaitIdle());
    testkit::Type("bye");
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "bye world");
}

TEST_F(EntryFieldTest, TabIntoTheFieldSelectsAllAndFocusIsTold)
{
    const HWND first = MakeField("first", 0, 0, kFieldCx, kOtherId, 60);
    const HWND field = MakeField("second");
    WinSetFocus(HWND_DESKTOP, first);
    ASSERT_TRUE(testkit::WaitIdle());
    SetSel(first, 0, 0);
    // Drops the notes from creating the fields and from the first focus, so the two below belong
    // to the Tab key.
    notes_.clear();
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
    EXPECT_EQ(SelectionOf(field), (Sel{0, 6}));
    ASSERT_EQ(notes_.size(), 2u);
    // The field that loses the focus reports before the one that gains it.
    EXPECT_EQ(notes_[0].id, kOtherId);
    EXPECT_EQ(notes_[0].code, EN_KILLFOCUS);
    EXPECT_EQ(notes_[1].id, kFieldId);
    EXPECT_EQ(notes_[1].code, EN_SETFOCUS);
    testkit::Type("x");
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "x") << "typing replaces what the tab selected";

    // The focus goes to another top-level window and comes back: the
    // selection stays as the user left it.
    WinSetWindowText(field, "keep");
    SetSel(field, 1, 2);
    const HWND elsewhere = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 400, 100, 50,
                                           50, 0, HWND_TOP, 0, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, elsewhere);
    WinSetFocus(HWND_DESKTOP, field);
    ASSERT_TRUE(testkit::WaitIdle());
    // If coming back selected everything as Tab does, this would read {0, 4}.
    EXPECT_EQ(SelectionOf(field), (Sel{1, 2}));
    WinDestroyWindow(elsewhere);
}

TEST_F(EntryFieldTest, AutoScrollKeepsTheCaretInView)
{
    // The text typed below has 35 characters and would not fit the default limit of 32, hence 200.
    const HWND field = FocusedField("", 0, ES_AUTOSCROLL, 200);
    WinSetWindowPos(field, 0, 0, 0, 60, kFieldCy, SWP_SIZE);
    ASSERT_TRUE(testkit::Type("a long line of text that cannot fit"));
    const std::vector<USHORT> codes = Codes(field);
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_SCROLL), codes.end());
    const USHORT first = FirstChar(field);
    EXPECT_GT(first, 10);
    testkit::Key(VK_HOME);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(FirstChar(field), 0);
    testkit::Key(VK_END);
    ASSERT_TRUE(testkit::WaitIdle());
    // Home and End must bring back the same view that typing produced, so scrolling depends on
    // where the caret is and not on how it got there.
    EXPECT_EQ(FirstChar(field), first) << "the end shows at the right edge again";

    notes_.clear();
    WinSendMsg(field, EM_SETFIRSTCHAR, MPFROMSHORT(3), nullptr);
    EXPECT_EQ(FirstChar(field), 3);
    // Scrolling by message is told to the owner once and changes no text.
    EXPECT_EQ(Codes(field), (std::vector<USHORT>{EN_SCROLL}));
}

// The position given at creation is that of the text area, and the margin is added equally on all
// sides. If the window began at 17 instead of 20, it would be 206 wide instead of 200.
TEST_F(EntryFieldTest, MarginGrowsTheWindowAroundTheTextArea)
{
    const HWND field = MakeField("", ES_MARGIN);
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(field, &swp));
    EXPECT_LT(swp.x, kFieldX);
    EXPECT_EQ(swp.cx - kFieldCx, 2 * (kFieldX - swp.x));
    EXPECT_EQ(swp.cy - kFieldCy, 2 * (kFieldY - swp.y));
    EXPECT_EQ(Pixel(field, 0, swp.cy / 2), Sys(SYSCLR_BUTTONDARK)) << "the border";
    EXPECT_EQ(Pixel(field, 1, swp.cy / 2), Sys(SYSCLR_ENTRYFIELD));
}

TEST_F(EntryFieldTest, TheLookOfSelectionCaretAndStates)
{
    // The leading space draws nothing, so the pixels read at columns 1 and 3 show caret, band or
    // background and no part of a letter.
    const HWND field = FocusedField(" MMMMM", 0);
    // The caret: a bar at the start of the text while focused.
    EXPECT_EQ(Pixel(field, 1, kFieldCy / 2), Sys(SYSCLR_WINDOWTEXT));
    SetSel(field, 0, 6);
    EXPECT_EQ(Pixel(field, 3, 2), Sys(SYSCLR_HILITEBACKGROUND)) << "the selection band";
    WinSetFocus(HWND_DESKTOP, 0);
    EXPECT_EQ(Pixel(field, 3, 2), Sys(SYSCLR_ENTRYFIELD)) << "shown only with the focus";
    EXPECT_EQ(Pixel(field, 1, kFieldCy / 2), Sys(SYSCLR_ENTRYFIELD)) << "no caret";

    WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(TRUE), nullptr);
    // Taken near the right edge, beyond the text. A read-only field has a colour of its own,
    // neither the editable field's nor the dialog's.
    const LONG readOnly = Pixel(field, kFieldCx - 3, 2);
    EXPECT_NE(readOnly, Sys(SYSCLR_ENTRYFIELD));
    EXPECT_NE(readOnly, Sys(SYSCLR_DIALOGBACKGROUND));

    const LONG red = 0xFF0000;
    // A background colour set on the window itself takes the place of the system colour once the
    // field is editable again.
    WinSetPresParam(field, PP_BACKGROUNDCOLOR, sizeof(red), &red);
    WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(FALSE), nullptr);
    EXPECT_EQ(Pixel(field, kFieldCx - 3, 2), red);
}

TEST_F(EntryFieldTest, AutoTabMovesOnWhenTheFieldIsFull)
{
    const HWND field = FocusedField("", 0, ES_AUTOTAB, 3);
    const HWND next = MakeField("", 0, 0, kFieldCx, kOtherId, 60);
    const auto beeps = testkit::Beeps().count;
    // The c fills the field and moves the focus at once, so the d arrives in the next field.
    // Nothing overflows, which is why there is no beep.
    ASSERT_TRUE(testkit::Type("abcd"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(field), "abc");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), next);
    EXPECT_EQ(Text(next), "d");
    EXPECT_EQ(testkit::Beeps().count, beeps);
}

TEST_F(EntryFieldTest, ADisabledFieldTakesNoInput)
{
    const HWND other = MakeField("other", 0, 0, kFieldCx, kOtherId, 60);
    const HWND field = MakeField("text", WS_DISABLED);
    WinSetFocus(HWND_DESKTOP, other);
    // In an enabled field this would take the focus and select the word, giving {0, 4}.
    ASSERT_TRUE(testkit::DoubleClick(field, 5, kFieldCy / 2));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), other);
    EXPECT_EQ(SelectionOf(field), (Sel{0, 0}));
}

class EntryFieldLookTest : public EntryFieldTest
{
protected:
    // Whether a pixel of the middle rows between x from and to differs from
    // the field's background.
    bool Inked(HWND field, LONG from, LONG to)
    {
        // Column 0 near the bottom edge serves as the reference. Text reaching that pixel would
        // make blank areas count as inked.
        const LONG background = Pixel(field, 0, 1);
        // Seven rows, 7 to 13 for a field 20 high. The column range includes from and excludes to.
        for (LONG y = kFieldCy / 2 - 3; y <= kFieldCy / 2 + 3; ++y)
        {
            for (LONG x = from; x < to; ++x)
            {
                if (Pixel(field, x, y) != background)
                {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(EntryFieldLookTest, AlignmentAndFont)
{
    const HWND left = MakeField("MM", ES_LEFT);
    EXPECT_TRUE(Inked(left, 0, 40));
    EXPECT_FALSE(Inked(left, kFieldCx - 40, kFieldCx));
    WinDestroyWindow(left);

    const HWND right = MakeField("MM", ES_RIGHT);
    EXPECT_FALSE(Inked(right, 0, 40));
    EXPECT_TRUE(Inked(right, kFieldCx - 40, kFieldCx));
    WinDestroyWindow(right);

    const HWND center = MakeField("MM", ES_CENTER);
    // Blank strips at both ends and ink in the middle 20 columns tell centring from the other two
    // alignments.
    EXPECT_FALSE(Inked(center, 0, 40));
    EXPECT_FALSE(Inked(center, kFieldCx - 40, kFieldCx));
    EXPECT_TRUE(Inked(center, kFieldCx / 2 - 10, kFieldCx / 2 + 10));
    WinDestroyWindow(center);

    const HWND big = MakeField("MMMMM");
    // Checked before the font changes, so the ink found in the same columns afterwards comes from
    // the larger letters.
    EXPECT_FALSE(Inked(big, 70, 100));
    const char font[] = "20.Helv";
    // The size counts the terminating zero of the string, as sizeof on the array does.
    WinSetPresParam(big, PP_FONTNAMESIZE, sizeof(font), font);
    EXPECT_TRUE(Inked(big, 70, 100)) << "the text follows the font";
}

TEST_F(EntryFieldTest, WithoutAutoScrollTheViewJumpsByHalfAField)
{
    const HWND field = FocusedField("", 0, 0, 200);
    WinSetWindowPos(field, 0, 0, 0, 60, kFieldCy, SWP_SIZE);
    ASSERT_TRUE(testkit::Type("0123456789"));
    ASSERT_TRUE(testkit::WaitIdle());
    std::vector<USHORT> firsts;
    // With the ten digits before, 41 are typed, hence the limit of 200. The loop waits after each
    // digit and notes each new first character, so no jump is missed.
    for (char c : std::string("0123456789012345678901234567890"))
    {
        const char text[2] = {c, 0};
        testkit::Type(text);
        ASSERT_TRUE(testkit::WaitIdle());
        if (firsts.empty() || firsts.back() != FirstChar(field))
        {
            firsts.push_back(FirstChar(field));
        }
    }
    ASSERT_GE(firsts.size(), 3u);
    // The step between two recorded views must be at least 3. A view that followed the caret one
    // character at a time would give 1.
    EXPECT_GE(firsts[2] - firsts[1], 3) << "several characters at a time";
}

TEST_F(EntryFieldTest, PictureOfTheStates)
{
    // The window is built inside the callback, so each scale gets its own fields and its own
    // picture.
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 420,
                                             110, 0, HWND_TOP, 0, nullptr, nullptr);
            // Six dialog units high, as the dialogs lay fields out; the margin
            // comes around that.
            auto make = [top](LONG x, LONG y, PCSZ text, ULONG style, USHORT id)
            {
                // Fields with a margin are asked for at 10 high and grow around that, while the
                // plain one gets 16 directly.
                return WinCreateWindow(top, WC_ENTRYFIELD, text, WS_VISIBLE | style, x, y, 180,
                                       (style & ES_MARGIN) != 0 ? 10 : 16, top, HWND_TOP, id,
                                       nullptr, nullptr);
            };
            make(15, 80, "Normal", ES_MARGIN, 1);
            const HWND focused = make(220, 80, "Focused with selection", ES_MARGIN, 2);
            make(15, 50, "Read-only", ES_MARGIN | ES_READONLY, 3);
            make(220, 50, "Disabled", ES_MARGIN | WS_DISABLED, 4);
            make(15, 20, "No margin", 0, 5);
            make(220, 20, "Right-aligned", ES_MARGIN | ES_RIGHT, 6);
            // The selection band shows only with the focus, so the focus is set before the picture
            // is taken. Offsets 8 to 12 cover "with".
            WinSetFocus(HWND_DESKTOP, focused);
            SetSel(focused, 8, 12);
            const std::string path = PicturePath("entryfields", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            WinDestroyWindow(top);
        });
}

} // namespace
