// The scroll bar (WC_SCROLLBAR): what a press on each part tells the owner,
// the repeat while a press is held, dragging the slider, the scroll-bar
// messages, the empty range, and pictures of its states.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Drives a real scroll bar with synthetic mouse, key and timer input and checks what its owner
// hears. OwnerProc turns each scroll message into a Note in the fixture's shared notes_, which
// tests read directly or through Settled once the input has been handled. The owner leaves the bar
// alone unless gFollow is set, which separates the bar's own moves from those an owner makes. The
// expected positions follow from the bar's length, breadth and range, so changing one of these
// shifts the numbers in the tests.
constexpr PCSZ kOwnerClass = "SbTestOwner";
constexpr USHORT kBarId = 7;
// Less two arrows of 16 pixels the shaft is 118 long, and a slider of 10 pixels leaves 108 to
// travel. At position 50 of 100 the slider therefore starts at 16 + 54 = 70.
constexpr LONG kLength = 150;
constexpr LONG kBreadth = 16;

// One scroll message as the owner got it. The low half of mp2 gives the position and the high half
// the command.
struct Note
{
    ULONG msg;
    USHORT id;
    LONG position;
    USHORT command;
};

using Fixture = pmtest::ControlFixture<Note>;

bool gFollow = false; // the owner moves the bar as a real owner would

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_VSCROLL:
    case WM_HSCROLL:
    {
        // The position is read as a signed 16-bit number, so one below zero does not turn into a
        // large positive one.
        const Note note{msg, SHORT1FROMMP(mp1), static_cast<SHORT>(SHORT1FROMMP(mp2)),
                        SHORT2FROMMP(mp2)};
        Fixture::notes_.push_back(note);
        if (gFollow)
        {
            const HWND bar = WinWindowFromID(hwnd, note.id);
            // The step starts from where the bar stands now, not from the position in the message.
            const LONG pos = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)));
            // Commands other than these four, SB_ENDSCROLL among them, give a step of 0 and set
            // the position to what it already was.
            const LONG step = note.command == SB_PAGEDOWN   ? 10
                              : note.command == SB_PAGEUP   ? -10
                              : note.command == SB_LINEDOWN ? 1
                              : note.command == SB_LINEUP   ? -1
                                                            : 0;
            // The sum may lie outside the range; the bar itself pulls it back in.
            WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(USHORT(pos + step)), nullptr);
        }
        return nullptr;
    }
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

class ScrollBarTest : public Fixture
{
protected:
    ScrollBarTest() : Fixture({kOwnerClass, OwnerProc, 100, 100, 240, 200}) {}

    void SetUp() override
    {
        Fixture::SetUp();
        // The flag is a global and outlives a test. Left set, it would make the owner move the bar
        // in tests that expect the position to hold.
        gFollow = false;
    }

    // A vertical bar, range 0 to 100 at 50, a tenth of the whole shown: its
    // arrows take 16 pixels at each end and the slider runs from 70 to 80
    // pixels below its top.
    HWND MakeBar(ULONG style = SBS_VERT)
    {
        // The length goes along the bar's own axis, so vertical and horizontal bars share the same
        // distances.
        const bool vertical = (style & SBS_VERT) != 0;
        const HWND bar = WinCreateWindow(
            owner_, WC_SCROLLBAR, "", style | WS_VISIBLE, 20, 20, vertical ? kBreadth : kLength,
            vertical ? kLength : kBreadth, owner_, HWND_TOP, kBarId, nullptr, nullptr);
        WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(50), MPFROM2SHORT(0, 100));
        // 10 units shown of 110 in all, which makes 100 the last position at which a full page
        // still fits.
        WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(10, 110), nullptr);
        return bar;
    }

    // The point at `along` pixels from the bar's top.
    static LONG Y(LONG along) { return kLength - 1 - along; }

    static LONG Pos(HWND bar)
    {
        return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, nullptr, nullptr)));
    }

    static int CountOf(const std::vector<Note>& notes, USHORT command)
    {
        int n = 0;
        for (const Note& note : notes)
        {
            n += note.command == command ? 1 : 0;
        }
        return n;
    }
};

TEST_F(ScrollBarTest, EachPartTellsItsCommand)
{
    // The distance is counted from the bar's top. On 150 pixels, 5 and 145 fall within the arrows,
    // while 30 and 120 fall on the shaft on either side of the slider at 70 to 80.
    struct Case
    {
        const char* name;
        LONG along;
        USHORT command;
    };
    const std::vector<Case> cases{
        {"up arrow", 5, SB_LINEUP},
        {"down arrow", kLength - 5, SB_LINEDOWN},
        {"shaft above the slider", 30, SB_PAGEUP},
        {"shaft below the slider", 120, SB_PAGEDOWN},
    };
    const HWND bar = MakeBar();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        notes_.clear();
        ASSERT_TRUE(testkit::Click(bar, 8, Y(c.along)));
        const std::vector<Note> notes = Settled();
        // One command for the press and one SB_ENDSCROLL for the release. The position in the
        // command is the old one, since nothing has moved the bar yet.
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].msg, WM_VSCROLL);
        EXPECT_EQ(notes[0].id, kBarId);
        EXPECT_EQ(notes[0].command, c.command);
        EXPECT_EQ(notes[0].position, 50);
        EXPECT_EQ(notes[1].command, SB_ENDSCROLL);
        EXPECT_EQ(Pos(bar), 50) << "the owner moves the bar, not the bar itself";
    }
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), bar) << "a click leaves the focus where it was";
}

TEST_F(ScrollBarTest, HorizontalBarTellsWmHscroll)
{
    const HWND bar = MakeBar(SBS_HORZ);
    ASSERT_TRUE(testkit::Click(bar, 4, 8));
    ASSERT_TRUE(testkit::Click(bar, kLength - 4, 8));
    const std::vector<Note> notes = Settled();
    // Two clicks with two notes each: the commands are at 0 and 2, and the notes between belong to
    // the releases.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].msg, WM_HSCROLL);
    EXPECT_EQ(notes[0].command, SB_LINELEFT);
    EXPECT_EQ(notes[2].command, SB_LINERIGHT);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsOnlyWhileThePointerIsOnIt)
{
    const HWND bar = MakeBar();
    ASSERT_TRUE(testkit::PressButton(bar, 8, Y(kLength - 5)));
    ASSERT_TRUE(testkit::WaitIdle());
    // A lower bound is tested here and below, not an exact count: a repeat that fires by itself
    // while the test waits would add to it.
    const int first = CountOf(notes_, SB_LINEDOWN);
    EXPECT_GE(first, 1);
    // A sent timer message is handled before WinSendMsg returns, so the count can be read straight
    // away without waiting.
    WinSendMsg(bar, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    WinSendMsg(bar, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    EXPECT_GE(CountOf(notes_, SB_LINEDOWN), first + 2);

    // Off the arrow, the press stays but repeats nothing.
    ASSERT_TRUE(testkit::MoveMouse(bar, 8, Y(60)));
    ASSERT_TRUE(testkit::WaitIdle());
    const int away = CountOf(notes_, SB_LINEDOWN);
    WinSendMsg(bar, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    EXPECT_EQ(CountOf(notes_, SB_LINEDOWN), away);

    // The button comes up off the arrow. The bar holds the capture from the press until now, so it
    // still hears the release and can end the scroll.
    ASSERT_TRUE(testkit::ReleaseButton(bar, 8, Y(60)));
    std::vector<Note> notes = Settled();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().command, SB_ENDSCROLL);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    // Settled answers the whole list so far, so an unchanged size means that this late tick added
    // nothing.
    WinSendMsg(bar, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    EXPECT_EQ(Settled().size(), notes.size()) << "nothing repeats after the release";
}

TEST_F(ScrollBarTest, HeldPageStopsWhenTheSliderReachesThePointer)
{
    gFollow = true;
    const HWND bar = MakeBar();
    ASSERT_TRUE(testkit::PressButton(bar, 8, Y(120)));
    ASSERT_TRUE(testkit::WaitIdle());
    // More ticks than needed: the press brings the bar to 60 and three ticks bring it to 90. At 80
    // the slider starts at 16 + 86 = 102 and ends short of 120; at 90 it starts at 16 + 97 = 113
    // and covers the pointer, so the remaining ticks must do nothing.
    for (int i = 0; i < 8; ++i)
    {
        WinSendMsg(bar, WM_TIMER, MPFROMSHORT(TID_SCROLL), nullptr);
    }
    ASSERT_TRUE(testkit::ReleaseButton(bar, 8, Y(120)));
    const std::vector<Note> notes = Settled();
    // 50, 60, 70 and 80 page down; at 90 the slider lies under the pointer.
    EXPECT_EQ(CountOf(notes, SB_PAGEDOWN), 4);
    EXPECT_EQ(Pos(bar), 90);
    EXPECT_EQ(notes.back().command, SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, DraggingTheSliderTracksThenPositions)
{
    const HWND bar = MakeBar();
    // 75 is 5 pixels into the slider. That offset is kept during the drag, so a pointer at 102
    // puts the slider's start at 97 and not at 102.
    ASSERT_TRUE(testkit::PressButton(bar, 8, Y(75)));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(notes_.empty()) << "pressing the slider alone tells nothing";

    // 27 pixels down: the slider starts at 97 of the 108 it can travel from 16.
    ASSERT_TRUE(testkit::MoveMouse(bar, 8, Y(75 + 27)));
    std::vector<Note> notes = Settled();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].command, SB_SLIDERTRACK);
    // 97 - 16 = 81 pixels of the 108 are three quarters of the way, hence 75 in a range of 0 to
    // 100.
    EXPECT_EQ(notes[0].position, 75);
    EXPECT_EQ(Pos(bar), 50) << "the position holds until the slider is let go";

    // Far beyond the end and off the bar: the last position.
    ASSERT_TRUE(testkit::MoveMouse(bar, 60, -40));
    // The pointer is outside the bar in both directions, so only the capture brings it this move.
    notes = Settled();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].command, SB_SLIDERTRACK);
    EXPECT_EQ(notes[1].position, 100);

    ASSERT_TRUE(testkit::ReleaseButton(bar, 60, -40));
    notes = Settled();
    // The release adds two notes, the final position and then the end. Only now does the bar take
    // the position, and it does so itself, as the owner does not follow here.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[2].command, SB_SLIDERPOSITION);
    EXPECT_EQ(notes[2].position, 100);
    EXPECT_EQ(notes[3].command, SB_ENDSCROLL);
    EXPECT_EQ(Pos(bar), 100);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(ScrollBarTest, KeysOfAFocusedBar)
{
    struct Case
    {
        ULONG style;
        USHORT vk;
        USHORT command; // 0: the key goes on to the owner
    };
    // The arrow keys across a bar's direction are not its own: left on a vertical bar and down on
    // a horizontal one tell the owner nothing.
    const std::vector<Case> cases{
        {SBS_VERT, VK_UP, SB_LINEUP},
        {SBS_VERT, VK_DOWN, SB_LINEDOWN},
        {SBS_VERT, VK_PAGEUP, SB_PAGEUP},
        {SBS_VERT, VK_PAGEDOWN, SB_PAGEDOWN},
        {SBS_VERT, VK_LEFT, 0},
        {SBS_HORZ, VK_LEFT, SB_LINELEFT},
        {SBS_HORZ, VK_RIGHT, SB_LINERIGHT},
        {SBS_HORZ, VK_DOWN, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vk);
        const HWND bar = MakeBar(c.style);
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, bar));
        notes_.clear();
        testkit::Key(c.vk);
        const std::vector<Note> notes = Settled();
        if (c.command == 0)
        {
            EXPECT_TRUE(notes.empty());
        }
        else
        {
            ASSERT_EQ(notes.size(), 2u);
            EXPECT_EQ(notes[0].command, c.command);
            EXPECT_EQ(notes[1].command, SB_ENDSCROLL) << "when the key goes up";
        }
        // The next case makes its bar at the same place with the same id, so this one has to go
        // first.
        WinDestroyWindow(bar);
    }
}

TEST_F(ScrollBarTest, PositionAndRangeMessages)
{
    const HWND bar = MakeBar();
    auto range = [bar]
    {
        // Both ends come packed in one result, the first position in the low half and the last in
        // the high half. Each is cast to a signed 16-bit number so that -10 survives.
        const MRESULT r = WinSendMsg(bar, SBM_QUERYRANGE, nullptr, nullptr);
        return std::pair<LONG, LONG>(static_cast<SHORT>(SHORT1FROMMR(r)),
                                     static_cast<SHORT>(SHORT2FROMMR(r)));
    };
    EXPECT_EQ(range(), (std::pair<LONG, LONG>(0, 100)));
    EXPECT_EQ(Pos(bar), 50);

    struct Case
    {
        LONG set;
        LONG expected;
    };
    // A position outside the range is not refused: the message answers TRUE and the nearest end is
    // taken, 0 for -5 and 100 for 500.
    for (const Case& c : std::vector<Case>{{70, 70}, {-5, 0}, {500, 100}, {0, 0}, {100, 100}})
    {
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(USHORT(c.set)), nullptr)));
        EXPECT_EQ(Pos(bar), c.expected) << c.set;
    }

    // A range given backwards is taken in order; the position is kept within it.
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(-20)), MPFROM2SHORT(30, USHORT(-10)));
    // 30 and -10 were swapped into order, and the position of -20, below the new first one, was
    // raised to -10.
    EXPECT_EQ(range(), (std::pair<LONG, LONG>(-10, 30)));
    EXPECT_EQ(Pos(bar), -10);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_SCROLLBAR);
}

TEST_F(ScrollBarTest, EmptyRangeOrDisabledTakesNoClick)
{
    const LONG shaft = WinQuerySysColor(HWND_DESKTOP, SYSCLR_SCROLLBAR, 0);
    const HWND bar = MakeBar();
    auto pixel = [this, bar](LONG along) { return Pixel(bar, 8, Y(along)); };
    EXPECT_NE(pixel(75), shaft) << "the slider is drawn";

    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, 0));
    EXPECT_EQ(pixel(75), shaft) << "no slider without a range";
    // Both arrows, the shaft and the place where the slider was: with a single position there is
    // nowhere to scroll to, so none of them may tell the owner anything.
    for (LONG along : std::vector<LONG>{5, 30, 75, kLength - 5})
    {
        ASSERT_TRUE(testkit::Click(bar, 8, Y(along)));
    }
    EXPECT_TRUE(Settled().empty());

    // The range comes back before the bar is disabled, so that the disabled state alone accounts
    // for the silence that follows.
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(50), MPFROM2SHORT(0, 100));
    ASSERT_TRUE(WinEnableWindow(bar, FALSE));
    ASSERT_TRUE(testkit::Click(bar, 8, Y(5)));
    EXPECT_TRUE(Settled().empty());
}

// Vertical and horizontal bars in their states, at scale 1 and 2.
TEST_F(ScrollBarTest, PictureOfTheStates)
{
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 330,
                                             140, 0, HWND_TOP, 0, nullptr, nullptr);
            auto make = [top](LONG x, LONG y, LONG cx, LONG cy, ULONG style, LONG pos, LONG last)
            {
                const HWND bar = WinCreateWindow(top, WC_SCROLLBAR, "", style | WS_VISIBLE, x, y,
                                                 cx, cy, top, HWND_TOP, 1, nullptr, nullptr);
                WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(pos)),
                           MPFROM2SHORT(0, USHORT(last)));
                // With 20 units shown of last + 20, the last position stays the greatest one. For
                // a last of 0 the whole is shown.
                WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(20, USHORT(last + 20)), nullptr);
                return bar;
            };
            make(10, 10, kBreadth, 120, SBS_VERT, 0, 40);
            const HWND pressed = make(36, 10, kBreadth, 120, SBS_VERT, 20, 40);
            make(62, 10, kBreadth, 120, SBS_VERT, 0, 0);
            make(88, 10, kBreadth, 120, SBS_VERT | WS_DISABLED, 10, 40);
            make(120, 114, 200, kBreadth, SBS_HORZ, 0, 100);
            make(120, 88, 200, kBreadth, SBS_HORZ, 100, 100);
            make(120, 62, 200, kBreadth, SBS_HORZ, 0, 0);
            // 20 units of 1020 are a very small share, so this bar shows how the slider is drawn
            // when its proportional length would be only a few pixels.
            make(120, 36, 200, kBreadth, SBS_HORZ, 40, 1000);
            // Held while the picture is taken, so that an arrow appears pressed, and released
            // before the window goes, so that no button is still down at the next scale.
            ASSERT_TRUE(testkit::PressButton(pressed, 8, 4));
            ASSERT_TRUE(testkit::WaitIdle());
            const std::string path = PicturePath("scrollbars", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            ASSERT_TRUE(testkit::ReleaseButton(pressed, 8, 4));
            ASSERT_TRUE(testkit::WaitIdle());
            WinDestroyWindow(top);
        });
}

} // namespace
