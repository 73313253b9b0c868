// The static control (WC_STATIC): text placement and wrapping, mnemonics,
// group boxes and separators, rectangles and frames, images by handle and
// by id, colours, repainting, and pictures of the types.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The class name goes both to the fixture, together with OwnerProc, and to WinCreateWindow in
// PictureOfTheTypes, so the two uses must keep the same name.
constexpr PCSZ kOwnerClass = "StaticTestOwner";
// Default control size. The placement test measures its right and upper margins against these two
// values, so a control made with another size needs its own numbers in the checks.
constexpr LONG kCx = 120;
constexpr LONG kCy = 40;

// A window procedure is a plain function with no fixture object to write to, hence a global. SetUp
// empties it, so that one test's clicks don't count in the next.
std::vector<ULONG> gOwnerMouse; // the mouse messages the owner got

using Fixture = pmtest::ControlFixture<>;

// Records the two button messages and answers TRUE, so they end here. The others take the default
// path and leave no record, which lets a test compare the whole vector.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
        gOwnerMouse.push_back(msg);
        return MRFROMLONG(TRUE);
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

// Expected colours are asked of the system at run time, so the checks hold under whatever colour
// scheme is set.
LONG Sys(LONG color)
{
    return WinQuerySysColor(HWND_DESKTOP, color, 0);
}

// Tests create a control with MakeStatic and judge it by its pixels: Drawn gives the extent of
// what was painted, Shows tells whether an exact colour occurs. Coordinates have their origin at
// the bottom left, so yTop is the larger y.
class StaticTest : public Fixture
{
protected:
    StaticTest() : Fixture({kOwnerClass, OwnerProc, 100, 100, 300, 200}) {}

    void SetUp() override
    {
        Fixture::SetUp();
        // Cleared after the base set-up, so that nothing recorded while the owner window came up
        // is left in the list.
        gOwnerMouse.clear();
    }

    // The size comes before the position in the parameters, so moving a control means giving its
    // size as well. Tests with several controls alive at once pass different positions:
    // overlapping siblings would hide each other's pixels.
    HWND MakeStatic(ULONG style, PCSZ text = "", LONG cx = kCx, LONG cy = kCy, LONG x = 20,
                    LONG y = 20)
    {
        return WinCreateWindow(owner_, WC_STATIC, text, WS_VISIBLE | style, x, y, cx, cy, owner_,
                               HWND_TOP, 7, nullptr, nullptr);
    }

    // The box around the pixels of the window that are not `ground`; empty
    // when there are none.
    RECTL Drawn(HWND hwnd, LONG ground)
    {
        RECTL size{};
        WinQueryWindowRect(hwnd, &size);
        // Starts inside out, with the low edges at the window's size and the high edges at 0, so
        // the first differing pixel sets all four. With no such pixel xLeft stays at the window
        // width, which is what tests compare with for "nothing drawn": 120 for a control of the
        // default size.
        RECTL box{size.xRight, size.yTop, 0, 0};
        // Creating or changing a control may only mark it invalid. Painting is forced here, before
        // the scan, or the pixels read could be stale.
        EXPECT_TRUE(WinUpdateWindow(owner_));
        for (LONG y = 0; y < size.yTop; ++y)
        {
            for (LONG x = 0; x < size.xRight; ++x)
            {
                if (DrawnPixel(hwnd, x, y) != ground)
                {
                    // The right and top edges are exclusive, so differences give sizes directly: a
                    // single pixel at (5, 7) yields xLeft 5, yBottom 7, xRight 6, yTop 8, one
                    // pixel each way.
                    box = {std::min(box.xLeft, x), std::min(box.yBottom, y),
                           std::max(box.xRight, x + 1), std::max(box.yTop, y + 1)};
                }
            }
        }
        return box;
    }

    // The match is exact, so a pixel blended with the ground doesn't count: at least one must have
    // the full colour. The scan stops at the first hit, and a false result means that the whole
    // window was read.
    bool Shows(HWND hwnd, LONG color)
    {
        RECTL size{};
        WinQueryWindowRect(hwnd, &size);
        EXPECT_TRUE(WinUpdateWindow(owner_));
        for (LONG y = 0; y < size.yTop; ++y)
        {
            for (LONG x = 0; x < size.xRight; ++x)
            {
                if (DrawnPixel(hwnd, x, y) == color)
                {
                    return true;
                }
            }
        }
        return false;
    }
};

// ---- text ------------------------------------------------------------------

TEST_F(StaticTest, TextIsPlacedByItsAlignmentFlags)
{
    struct Case
    {
        ULONG flags;
        int column; // -1 left, 0 centre, 1 right
        int row;    // 1 top, 0 middle, -1 bottom
    };
    const std::vector<Case> cases{
        {DT_LEFT | DT_TOP, -1, 1},      {DT_CENTER | DT_TOP, 0, 1},
        {DT_RIGHT | DT_TOP, 1, 1},      {DT_LEFT | DT_VCENTER, -1, 0},
        {DT_CENTER | DT_VCENTER, 0, 0}, {DT_RIGHT | DT_BOTTOM, 1, -1},
        {DT_CENTER | DT_BOTTOM, 0, -1},
    };
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        const HWND text = MakeStatic(SS_TEXT | c.flags, "Mm");
        const RECTL box = Drawn(text, ground);
        ASSERT_LT(box.xLeft, box.xRight) << "something is drawn";
        const LONG left = box.xLeft;
        // With an exclusive edge the subtraction counts blank columns: xRight 118 in a width of
        // 120 leaves 2.
        const LONG right = kCx - box.xRight;
        const LONG below = box.yBottom;
        const LONG above = kCy - box.yTop;
        switch (c.column)
        {
        case -1:
            EXPECT_LE(left, 2);
            break;
        case 0:
            // The difference of the margins is twice the distance from the centre, so 3 permits an
            // offset of one and a half pixels. Odd widths need some slack: 21 pixels in 120 leave
            // 49 and 50.
            EXPECT_LE(std::abs(left - right), 3);
            break;
        default:
            EXPECT_LE(right, 2);
            break;
        }
        switch (c.row)
        {
        case 1:
            // Rows get more slack than columns because a font's line is taller than the ink of
            // these letters. The second check makes sure that the text doesn't simply fill the
            // height.
            EXPECT_LE(above, 5);
            EXPECT_GT(below, 15);
            break;
        case 0:
            EXPECT_LE(std::abs(above - below), 5);
            break;
        default:
            EXPECT_LE(below, 5);
            EXPECT_GT(above, 15);
            break;
        }
        // Each case uses the same default position, so the control has to go before the next one
        // is made.
        WinDestroyWindow(text);
    }
}

TEST_F(StaticTest, WordBreakWrapsOntoMoreLines)
{
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    PCSZ words = "one two three four five six";
    const HWND wrapped = MakeStatic(SS_TEXT | DT_WORDBREAK | DT_CENTER, words, 60, 80);
    // The same words without DT_WORDBREAK stay on one line, and its ink height is the unit for the
    // checks on the other two controls. No font size is assumed.
    const HWND single = MakeStatic(SS_TEXT, words, 60, 80, 150);
    const RECTL many = Drawn(wrapped, ground);
    const RECTL one = Drawn(single, ground);
    EXPECT_GT(many.yTop - many.yBottom, 2 * (one.yTop - one.yBottom)) << "three lines or more";
    EXPECT_GE(many.yTop, 80 - 5) << "from the top down";
    EXPECT_LE(std::abs(many.xLeft - (60 - many.xRight)), 4) << "each line centred";

    // Line ends break the lines as well; vertically centred, the block is.
    const HWND lines = MakeStatic(SS_TEXT | DT_VCENTER, "first\nsecond", 60, 80, 220);
    const RECTL two = Drawn(lines, ground);
    // One and a half times the single line, in integers: with an ink height of 10 the two lines
    // must span more than 15.
    EXPECT_GT(two.yTop - two.yBottom, 3 * (one.yTop - one.yBottom) / 2);
    EXPECT_LE(std::abs(two.yBottom - (80 - two.yTop)), 5);
}

TEST_F(StaticTest, MnemonicIsUnderlinedAndMatchedOnlyWithTheFlag)
{
    const HWND with = MakeStatic(SS_TEXT | DT_MNEMONIC, "~Name:");
    // Placed at y 80, clear of the first control, which covers y 20 to 60.
    const HWND without = MakeStatic(SS_TEXT, "~Name:", kCx, kCy, 20, 80);
    auto matches = [](HWND hwnd, USHORT character)
    { return LONGFROMMR(WinSendMsg(hwnd, WM_MATCHMNEMONIC, MPFROMSHORT(character), nullptr)); };
    // The character after the "~" matches in either case. The 'a' below is in the text too but
    // isn't marked, so it must not match.
    EXPECT_TRUE(matches(with, 'n'));
    EXPECT_TRUE(matches(with, 'N'));
    EXPECT_FALSE(matches(with, 'a'));
    EXPECT_FALSE(matches(without, 'n'));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(with, WM_QUERYDLGCODE, nullptr, nullptr)), LONG(DLGC_STATIC));
    // Without the flag the "~" is drawn: the text is wider.
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    // Both texts start at the left with the same letters, so the difference in width comes from
    // the "~".
    const RECTL a = Drawn(with, ground);
    const RECTL b = Drawn(without, ground);
    EXPECT_GT(b.xRight - b.xLeft, a.xRight - a.xLeft);
}

TEST_F(StaticTest, NeverTakesTheMouseOrTheFocus)
{
    const HWND text = MakeStatic(SS_TEXT, "Label");
    ASSERT_TRUE(testkit::Click(text, 10, 10));
    // The click has to be processed before the record is read.
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(gOwnerMouse, (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP}))
        << "the click falls through to the window below";
    // Only the label is ruled out; the test doesn't say which window has the focus.
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), text);
}

TEST_F(StaticTest, TextAndColourChangesRepaint)
{
    const HWND text = MakeStatic(SS_TEXT | DT_CENTER | DT_VCENTER, "");
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    EXPECT_EQ(Drawn(text, ground).xLeft, kCx) << "nothing drawn";
    ASSERT_TRUE(WinSetWindowText(text, "Now"));
    EXPECT_LT(Drawn(text, ground).xLeft, kCx);

    const LONG red = 0xFF0000;
    ASSERT_TRUE(WinSetPresParam(text, PP_FOREGROUNDCOLOR, sizeof(red), &red));
    EXPECT_TRUE(Shows(text, red));

    // The background comes through the owners, else it is the dialog's.
    const LONG blue = 0x2040A0;
    ASSERT_TRUE(WinSetPresParam(owner_, PP_BACKGROUNDCOLOR, sizeof(blue), &blue));
    // The text is centred, so a pixel near the corner shows pure background. The parameter is set
    // on the owner alone, and the control must both inherit it and repaint.
    EXPECT_EQ(Pixel(text, 2, 2), blue);
    ASSERT_TRUE(WinRemovePresParam(owner_, PP_BACKGROUNDCOLOR));
    EXPECT_EQ(Pixel(text, 2, 2), ground);

    // Disabled, in the disabled colour.
    ASSERT_TRUE(WinRemovePresParam(text, PP_FOREGROUNDCOLOR));
    WinEnableWindow(text, FALSE);
    EXPECT_FALSE(Shows(text, red));
    EXPECT_TRUE(Shows(text, Sys(SYSCLR_DISABLEDTEXT)));
}

TEST_F(StaticTest, AutoSizeFitsTheText)
{
    // Created far too small at 4 by 4, so a larger size can only come from the control fitting
    // itself. The bounds are wide because the exact size depends on the font.
    const HWND text = MakeStatic(SS_TEXT | SS_AUTOSIZE, "Fitted", 4, 4);
    RECTL rect{};
    WinQueryWindowRect(text, &rect);
    EXPECT_GT(rect.xRight, 20);
    EXPECT_LT(rect.xRight, 80);
    EXPECT_GT(rect.yTop, 8);
    EXPECT_LT(rect.yTop, 30);
}

// ---- group boxes -----------------------------------------------------------

TEST_F(StaticTest, GroupBoxFramesWithItsTextInTheTopLine)
{
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    const LONG border = Sys(SYSCLR_BORDER);
    const HWND group = MakeStatic(SS_GROUPBOX, "Options", 120, 60);
    EXPECT_EQ(Pixel(group, 0, 30), border);
    EXPECT_EQ(Pixel(group, 119, 30), border);
    EXPECT_EQ(Pixel(group, 60, 0), border);
    EXPECT_EQ(Pixel(group, 60, 30), ground);
    // The top line runs through the middle of the text, and stops for it.
    LONG top = 59;
    // Column 110 is right of the text and left of the frame's edge at 119, so the first border
    // pixel met from above is the top line. The limit of 30 ends the search when there is none,
    // and the check for more than 45 then fails.
    while (top > 30 && Pixel(group, 110, top) != border)
    {
        --top;
    }
    EXPECT_GT(top, 45);
    EXPECT_LT(top, 59);
    EXPECT_NE(Pixel(group, 3, top), ground) << "the line before the text";
    EXPECT_EQ(Pixel(group, 5, top), ground) << "a gap before the text";
}

TEST_F(StaticTest, ThinGroupBoxIsASeparatorLine)
{
    POINTL units{2, 2};
    // TRUE converts dialog units to pixels, which depend on the font: with characters averaging 6
    // by 16, two units are 3 pixels across and 4 up. The separator's thickness is therefore
    // computed, not fixed.
    ASSERT_TRUE(WinMapDlgPoints(owner_, &units, 1, TRUE));
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    const HWND across = MakeStatic(SS_GROUPBOX, "", 100, units.y);
    const RECTL line = Drawn(across, ground);
    // The line is one pixel thick although the window is units.y high, and it runs the full
    // length.
    EXPECT_EQ(line.yTop - line.yBottom, 1);
    EXPECT_EQ(line.xLeft, 0);
    EXPECT_EQ(line.xRight, 100);

    const HWND down = MakeStatic(SS_GROUPBOX | WS_GROUP, "", units.x, 60, 200);
    const RECTL column = Drawn(down, ground);
    EXPECT_EQ(column.xRight - column.xLeft, 1);
    EXPECT_EQ(column.yTop - column.yBottom, 60);
}

// ---- rectangles and frames -------------------------------------------------

TEST_F(StaticTest, RectanglesFillAndFramesOutline)
{
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    const LONG fore = Sys(SYSCLR_WINDOWFRAME);
    const LONG back = Sys(SYSCLR_BACKGROUND);
    struct Case
    {
        ULONG type;
        bool filled;
        int shade; // 1 foreground, 0 halftone, -1 background
    };
    const std::vector<Case> cases{
        {SS_FGNDRECT, true, 1},   {SS_HALFTONERECT, true, 0},   {SS_BKGNDRECT, true, -1},
        {SS_FGNDFRAME, false, 1}, {SS_HALFTONEFRAME, false, 0}, {SS_BKGNDFRAME, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const HWND shape = MakeStatic(c.type, "", 40, 30);
        // The left edge is the reference: the right and top edges must equal it, and the middle
        // tells a filled shape from an outline.
        const LONG edge = Pixel(shape, 0, 15);
        const LONG inside = Pixel(shape, 20, 15);
        EXPECT_EQ(Pixel(shape, 39, 15), edge);
        EXPECT_EQ(Pixel(shape, 20, 29), edge);
        EXPECT_EQ(inside, c.filled ? edge : ground);
        switch (c.shade)
        {
        case 1:
            EXPECT_EQ(edge, fore);
            break;
        case -1:
            EXPECT_EQ(edge, back);
            break;
        default:
            // No exact halftone is demanded, only a shade strictly between the foreground and the
            // ground, compared in the lowest byte, which is blue.
            EXPECT_NE(edge, fore);
            EXPECT_NE(edge, ground);
            EXPECT_LT(edge & 0xFF, ground & 0xFF);
            EXPECT_GT(edge & 0xFF, fore & 0xFF);
            break;
        }
        WinDestroyWindow(shape);
    }
    // The foreground colour is the presentation parameter's.
    const LONG green = 0x00A000;
    const HWND shape = MakeStatic(SS_FGNDRECT, "", 40, 30);
    ASSERT_TRUE(WinSetPresParam(shape, PP_FOREGROUNDCOLOR, sizeof(green), &green));
    EXPECT_EQ(Pixel(shape, 20, 15), green);
}

// ---- images ----------------------------------------------------------------

TEST_F(StaticTest, ImagesByHandleAndById)
{
    const LONG ground = Sys(SYSCLR_DIALOGBACKGROUND);
    // FALSE asks for the system's own handle and not a copy, so it can be compared with what the
    // controls return and needs no destroying.
    const HPOINTER question = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE);
    ASSERT_NE(question, 0u);
    const HWND icon = MakeStatic(SS_ICON, "", 60, 50);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, nullptr, nullptr)), 0);
    EXPECT_EQ(Drawn(icon, ground).xLeft, 60) << "nothing to show yet";
    WinSendMsg(icon, SM_SETHANDLE, MPFROMLONG(question), nullptr);
    EXPECT_EQ(ULONG(LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, nullptr, nullptr))), question);
    const RECTL drawn = Drawn(icon, ground);
    // A 32 by 32 icon in 60 by 50 leaves (60 - 32) / 2 = 14 and (50 - 32) / 2 = 9, so it covers 14
    // to 46 and 9 to 41. These are limits, not equalities, as an icon's outer pixels may be
    // transparent.
    EXPECT_GE(drawn.xLeft, 14) << "centred";
    EXPECT_LE(drawn.xRight, 46);
    EXPECT_GE(drawn.yBottom, 9);
    EXPECT_LE(drawn.yTop, 41);

    // A system icon by its id in the text.
    const HWND sys = MakeStatic(SS_SYSICON, "#12", 40, 40, 100);
    EXPECT_EQ(ULONG(LONGFROMMR(WinSendMsg(sys, SM_QUERYHANDLE, nullptr, nullptr))), question);
    // New text must replace the image as well, since the text holds the id.
    ASSERT_TRUE(WinSetWindowText(sys, "#13"));
    EXPECT_EQ(ULONG(LONGFROMMR(WinSendMsg(sys, SM_QUERYHANDLE, nullptr, nullptr))),
              WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONERROR, FALSE));

    // A pointer id the program has no resource for shows nothing.
    const HWND missing = MakeStatic(SS_ICON, "#4711", 40, 40, 150);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(missing, SM_QUERYHANDLE, nullptr, nullptr)), 0);
    EXPECT_EQ(Drawn(missing, ground).xLeft, 40);

    // A bitmap, centred at its own size.
    const HPS screen = WinGetScreenPS(HWND_DESKTOP);
    ASSERT_NE(screen, 0u);
    // Ten columns by six rows of one colour. At 32 bits a row is 40 bytes, already a multiple of
    // four, so no padding is needed.
    std::vector<ULONG> pixels(10 * 6, 0xFFC02020);
    BITMAPINFOHEADER2 info{sizeof(BITMAPINFOHEADER2), 10, 6, 1, 32};
    const HBITMAP bitmap = GpiCreateBitmap(screen, &info, CBM_INIT, pixels.data(), nullptr);
    // Released before the assertion, which would otherwise leave the test with the screen's
    // presentation space still held.
    WinReleasePS(screen);
    ASSERT_NE(bitmap, 0u);
    const HWND picture = MakeStatic(SS_BITMAP, "", 40, 30, 200);
    WinSendMsg(picture, SM_SETHANDLE, MPFROMLONG(bitmap), nullptr);
    const RECTL shown = Drawn(picture, ground);
    // Every pixel of the bitmap differs from the ground, so the edges are exact: (40 - 10) / 2 =
    // 15 to 25 across and (30 - 6) / 2 = 12 to 18 up.
    EXPECT_EQ(shown.xLeft, 15);
    EXPECT_EQ(shown.xRight, 25);
    EXPECT_EQ(shown.yBottom, 12);
    EXPECT_EQ(shown.yTop, 18);
    EXPECT_EQ(Pixel(picture, 20, 15), 0xC02020);
    // The window goes first: deleting the bitmap afterwards succeeds only if the control did not
    // delete it.
    WinDestroyWindow(picture);
    EXPECT_TRUE(GpiDeleteBitmap(bitmap)) << "the image stays the caller's";
}

// ---- pictures --------------------------------------------------------------

// The types side by side, at scale 1 and 2, for a person to look at.
TEST_F(StaticTest, PictureOfTheTypes)
{
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 440,
                                             172, 0, HWND_TOP, 0, nullptr, nullptr);
            // HWND_BOTTOM puts each control behind those made before, so the group box, made
            // first, lies in front of the controls within its frame.
            auto make = [top](ULONG style, PCSZ text, LONG x, LONG y, LONG cx, LONG cy)
            {
                return WinCreateWindow(top, WC_STATIC, text, WS_VISIBLE | style, x, y, cx, cy, top,
                                       HWND_BOTTOM, 1, nullptr, nullptr);
            };
            make(SS_GROUPBOX | DT_MNEMONIC, "~Group box", 6, 6, 200, 160);
            make(SS_TEXT | DT_MNEMONIC | DT_VCENTER, "~Left label:", 14, 126, 90, 16);
            make(SS_TEXT | DT_RIGHT | DT_VCENTER, "Right", 110, 126, 86, 16);
            make(SS_TEXT | DT_CENTER | DT_WORDBREAK,
                 "A centred text that is long enough to wrap onto lines", 14, 84, 182, 40);
            make(SS_TEXT | DT_HALFTONE | DT_VCENTER, "Halftone text", 14, 64, 90, 16);
            make(SS_TEXT | DT_VCENTER | WS_DISABLED, "Disabled text", 110, 64, 86, 16);
            make(SS_GROUPBOX, "", 14, 56, 182, 3);
            make(SS_SYSICON, "#11", 14, 12, 40, 40);
            make(SS_SYSICON, "#14", 58, 12, 40, 40);
            make(SS_GROUPBOX, "", 104, 12, 3, 40);
            make(SS_TEXT | DT_VCENTER, "Icons", 114, 24, 80, 16);
            const LONG x0 = 220;
            const ULONG shapes[] = {SS_FGNDRECT,  SS_HALFTONERECT,  SS_BKGNDRECT,
                                    SS_FGNDFRAME, SS_HALFTONEFRAME, SS_BKGNDFRAME};
            for (int i = 0; i < 6; ++i)
            {
                // Three to a row, 70 apart, with the second row 50 lower: index 4 lands at x 290,
                // y 50. Rectangles come out above their matching frames.
                make(shapes[i], "", x0 + (i % 3) * 70, 100 - (i / 3) * 50, 60, 40);
            }
            // The scale goes into the path so that the two pictures can be told apart.
            const std::string path = PicturePath("statics", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            WinDestroyWindow(top);
        });
}

} // namespace
