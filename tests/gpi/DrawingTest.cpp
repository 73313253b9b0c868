// Boxes, lines, patterns, paths, blits, clipping and handle checks, pixel by
// pixel on small memory presentation spaces.
#include "MemoryPS.h"
#include "gpi/Objects.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using gpitest::MemoryPS;

namespace
{

// Colours are 0xRRGGBB. Tests that read surface rows directly compare with the same value under an
// opaque alpha byte, so kGreen shows up there as 0xFF00FF00.
constexpr LONG kRed = 0xFF0000;
constexpr LONG kGreen = 0x00FF00;
constexpr LONG kBlue = 0x0000FF;

// The box runs from the current position to the given point with both corners filled: x 2 to 5 and
// y 1 to 3, which is 4 x 3 = 12 pixels. WinFillRect follows the other rule and leaves out its
// right and top edges.
TEST(GpiBoxTest, FillIncludesBothCorners)
{
    MemoryPS ps(10, 8);
    GpiSetColor(ps.hps(), kRed);
    const POINTL start{2, 1}, end{5, 3};
    // The box takes its first corner from the current position, so the move has to come before it.
    GpiMove(ps.hps(), &start);
    ASSERT_EQ(GpiBox(ps.hps(), DRO_FILL, &end, 0, 0), GPI_OK);
    for (LONG y = 0; y < 8; ++y)
    {
        for (LONG x = 0; x < 10; ++x)
        {
            const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
            EXPECT_EQ(ps.Rgb(x, y), inside ? kRed : RGB_WHITE) << x << "," << y;
        }
    }
}

TEST(GpiBoxTest, OutlineDrawsOnlyTheEdges)
{
    MemoryPS ps(8, 8);
    GpiSetColor(ps.hps(), kBlue);
    const POINTL start{1, 1}, end{5, 4};
    GpiMove(ps.hps(), &start);
    ASSERT_EQ(GpiBox(ps.hps(), DRO_OUTLINE, &end, 0, 0), GPI_OK);
    // Row takes y, the first x, a count and a colour, and gives '#' where the pixel has that
    // colour and '.' where it has another. A string therefore checks one colour at a time.
    EXPECT_EQ(ps.Row(4, 0, 8, kBlue), ".#####..");
    EXPECT_EQ(ps.Row(3, 0, 8, kBlue), ".#...#..");
    EXPECT_EQ(ps.Row(2, 0, 8, kBlue), ".#...#..");
    EXPECT_EQ(ps.Row(1, 0, 8, kBlue), ".#####..");
    // Rows 0 and 5 touch the box from outside, so an edge drawn one pixel too low or too high
    // shows here.
    EXPECT_EQ(ps.Row(0, 0, 8, kBlue), "........");
    EXPECT_EQ(ps.Row(5, 0, 8, kBlue), "........");
}

// y = 0 is the bottom row of the surface: the last row of the cairo image.
TEST(GpiBoxTest, OriginIsTheLowerLeftDevicePixel)
{
    MemoryPS ps(6, 4);
    // Right and top are exclusive, so {0, 0, 2, 1} covers just the pixels (0, 0) and (1, 0).
    const RECTL bottomLeft{0, 0, 2, 1};
    ASSERT_TRUE(WinFillRect(ps.hps(), &bottomLeft, kGreen));
    auto surface = platform::gpi::SurfaceOf(ps.hps());
    ASSERT_TRUE(surface);
    // Cairo may hold back drawing; the flush is needed before the pixel memory is read directly.
    cairo_surface_flush(surface->Cairo());
    // Surface rows count from the top. With 4 rows, y = 0 is row 4 - 1 - 0 = 3.
    EXPECT_EQ(surface->Row(3)[0], 0xFF00FF00u);
    EXPECT_EQ(surface->Row(3)[1], 0xFF00FF00u);
    EXPECT_EQ(surface->Row(3)[2], 0xFFFFFFFFu);
    EXPECT_EQ(surface->Row(0)[0], 0xFFFFFFFFu);
}

// The rectangle is given in logical pixels, and each of them covers scale x scale device pixels.
// The test walks the device pixels and maps each one back to its logical pixel.
TEST(WinFillRectTest, ExcludesRightAndTopAtBothScales)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        MemoryPS ps(8, 6, scale);
        const RECTL rect{1, 2, 4, 5};
        ASSERT_TRUE(WinFillRect(ps.hps(), &rect, kRed));
        auto surface = platform::gpi::SurfaceOf(ps.hps());
        cairo_surface_flush(surface->Cairo());
        int filled = 0;
        for (int row = 0; row < surface->DeviceHeight(); ++row)
        {
            for (int x = 0; x < surface->DeviceWidth(); ++x)
            {
                // Summing the bool counts the red pixels, for the total checked after the loops.
                const bool red = surface->Row(row)[x] == 0xFFFF0000u;
                filled += red;
                const LONG lx = x / scale;
                // Turns a top-down device row into a bottom-up logical y. At scale 2 the surface
                // has 12 rows: row 11 gives 0, row 3 gives (12 - 1 - 3) / 2 = 4, the last filled
                // y, and row 1 gives 5, which is already outside.
                const LONG ly = (surface->DeviceHeight() - 1 - row) / scale;
                EXPECT_EQ(red, lx >= 1 && lx < 4 && ly >= 2 && ly < 5) << x << "," << row;
            }
        }
        // Nine logical pixels make 9 device pixels at scale 1 and 36 at scale 2. The loops take
        // their limits from the surface itself, so this total also catches a surface that is too
        // small.
        EXPECT_EQ(filled, 3 * 3 * scale * scale);
    }
}

struct LineTypeCase
{
    LONG lineType;
    const char* pixels; // of a 24-pixel horizontal line from x = 0
};

// A line includes both its ends, so x 0 to 23 gives 24 pixels. Each type repeats from the start of
// the line; LINETYPE_DASHDOT, for example, is six on, two off, one on, one off, a period of 10.
TEST(GpiLineTest, LineTypesDrawTheirPixelPatterns)
{
    const LineTypeCase cases[] = {
        {LINETYPE_SOLID, "########################"},
        {LINETYPE_DEFAULT, "########################"},
        {LINETYPE_ALTERNATE, "#.#.#.#.#.#.#.#.#.#.#.#."},
        {LINETYPE_DOT, "#..#..#..#..#..#..#..#.."},
        {LINETYPE_SHORTDASH, "####....####....####...."},
        {LINETYPE_DASHDOT, "######..#.######..#.####"},
        {LINETYPE_DOUBLEDOT, "#.#...#.#...#.#...#.#..."},
        {LINETYPE_LONGDASH, "########....########...."},
        {LINETYPE_DASHDOUBLEDOT, "######..#.#.######..#.#."},
        {LINETYPE_INVISIBLE, "........................"},
    };
    for (const LineTypeCase& c : cases)
    {
        SCOPED_TRACE(c.lineType);
        // A fresh space for each type starts from a white surface. The line lies on the middle of
        // three rows, so a stray pixel above or below it is seen.
        MemoryPS ps(24, 3);
        GpiSetColor(ps.hps(), RGB_BLACK);
        ASSERT_TRUE(GpiSetLineType(ps.hps(), c.lineType));
        const POINTL start{0, 1}, end{23, 1};
        GpiMove(ps.hps(), &start);
        ASSERT_EQ(GpiLine(ps.hps(), &end), GPI_OK);
        EXPECT_EQ(ps.Row(1, 0, 24, RGB_BLACK), c.pixels);
        EXPECT_EQ(ps.Row(0, 0, 24, RGB_BLACK), std::string(24, '.'));
        EXPECT_EQ(ps.Row(2, 0, 24, RGB_BLACK), std::string(24, '.'));
        POINTL position{};
        GpiQueryCurrentPosition(ps.hps(), &position);
        // The current position moves to the end of the line for each type in the table,
        // LINETYPE_INVISIBLE included, though that one draws nothing.
        EXPECT_EQ(position.x, 23);
    }
}

// The dots of a polyline keep their rhythm around the corner, and the corner
// pixel is drawn once.
TEST(GpiLineTest, PolylineContinuesTheLineTypeAcrossJoints)
{
    MemoryPS ps(6, 6);
    GpiSetColor(ps.hps(), RGB_BLACK);
    GpiSetLineType(ps.hps(), LINETYPE_ALTERNATE);
    const POINTL start{0, 0};
    // Numbered along the line, the pixels are (0,0), (1,0), (2,0), (3,0), (3,1), (3,2), (3,3), and
    // the even ones are drawn: 0, 2, 4 and 6. If the corner (3,0) counted twice, (3,1) would
    // become number 5 and row 1 would stay empty.
    const POINTL points[] = {{3, 0}, {3, 3}};
    GpiMove(ps.hps(), &start);
    ASSERT_EQ(GpiPolyLine(ps.hps(), 2, points), GPI_OK);
    EXPECT_EQ(ps.Row(0, 0, 6, RGB_BLACK), "#.#...");
    EXPECT_EQ(ps.Row(1, 0, 6, RGB_BLACK), "...#..");
    EXPECT_EQ(ps.Row(2, 0, 6, RGB_BLACK), "......");
    EXPECT_EQ(ps.Row(3, 0, 6, RGB_BLACK), "...#..");
}

// Equal steps in x and y give one pixel per column, five in all, with no doubled pixels beside
// them. The line runs downwards, from y = 4 to y = 0.
TEST(GpiLineTest, DiagonalLineHitsEveryStep)
{
    MemoryPS ps(5, 5);
    GpiSetColor(ps.hps(), kBlue);
    const POINTL start{0, 4}, end{4, 0};
    GpiMove(ps.hps(), &start);
    GpiLine(ps.hps(), &end);
    for (LONG y = 0; y < 5; ++y)
    {
        for (LONG x = 0; x < 5; ++x)
        {
            EXPECT_EQ(ps.Rgb(x, y), x + y == 4 ? kBlue : RGB_WHITE) << x << "," << y;
        }
    }
}

// The counts are written out by hand and so check the masks independently of the code that
// supplies them.
struct PatternCase
{
    LONG symbol;
    int setPixels; // of the 64 in one 8 x 8 cell
};

// Each pattern fills its mask in the foreground colour, anchored at the
// origin; the other pixels get the back colour with BM_OVERPAINT and keep
// what was there with BM_LEAVEALONE.
TEST(GpiPatternTest, PatternsFillTheirMasks)
{
    const PatternCase cases[] = {
        {PATSYM_SOLID, 64},  {PATSYM_NOSHADE, 0}, {PATSYM_HALFTONE, 32},  {PATSYM_DENSE1, 56},
        {PATSYM_DENSE2, 56}, {PATSYM_DENSE3, 48}, {PATSYM_DENSE4, 32},    {PATSYM_DENSE5, 16},
        {PATSYM_DENSE6, 8},  {PATSYM_DENSE7, 4},  {PATSYM_DENSE8, 2},     {PATSYM_VERT, 8},
        {PATSYM_HORIZ, 8},   {PATSYM_DIAG1, 8},   {PATSYM_DIAG2, 16},     {PATSYM_DIAG3, 8},
        {PATSYM_DIAG4, 16},  {PATSYM_HATCH, 15},  {PATSYM_DIAGHATCH, 16},
    };
    for (const PatternCase& c : cases)
    {
        for (LONG mix : {BM_OVERPAINT, BM_LEAVEALONE})
        {
            SCOPED_TRACE(testing::Message() << "pattern " << c.symbol << " mix " << mix);
            // The green ground differs from both the black foreground and the red back colour, so
            // a pixel that was left alone can be told from one that was painted.
            MemoryPS ps(19, 18, 1, kGreen);
            GpiSetColor(ps.hps(), RGB_BLACK);
            GpiSetBackColor(ps.hps(), kRed);
            GpiSetBackMix(ps.hps(), mix);
            ASSERT_TRUE(GpiSetPattern(ps.hps(), c.symbol));
            // The box starts at (1, 1), off the 8-pixel grid. A pattern anchored at the corner of
            // the box instead of the origin would be shifted by one pixel and fail.
            const POINTL start{1, 1}, end{16, 16};
            GpiMove(ps.hps(), &start);
            ASSERT_EQ(GpiBox(ps.hps(), DRO_FILL, &end, 0, 0), GPI_OK);
            // The mask has one byte for each of 8 rows. The result is dereferenced unchecked, so
            // the table above may hold only symbols that PatternMask knows.
            const auto mask = *platform::gpi::PatternMask(c.symbol);
            int set = 0;
            for (LONG y = 0; y < 18; ++y)
            {
                for (LONG x = 0; x < 19; ++x)
                {
                    const bool inside = x >= 1 && x <= 16 && y >= 1 && y <= 16;
                    // Row 0 of the mask belongs to y = 0 and bit 0 to the leftmost column. Pixel
                    // (9, 10) is decided by bit 1 of mask[2].
                    const bool bit = (mask[std::size_t(y % 8)] >> (x % 8)) & 1;
                    LONG expected = kGreen;
                    if (inside)
                    {
                        expected = bit ? RGB_BLACK : (mix == BM_OVERPAINT ? kRed : kGreen);
                    }
                    EXPECT_EQ(ps.Rgb(x, y), expected) << x << "," << y;
                    // Counts mask bits over the one cell x 8 to 15, y 8 to 15. It lies wholly
                    // inside the box, so the total can be compared with the 64-pixel counts in the
                    // table.
                    set += (x >= 8 && x < 16 && y >= 8 && y < 16 && bit);
                }
            }
            EXPECT_EQ(set, c.setPixels);
        }
    }
}

// The checkerboard must come out in 2 x 2 blocks of device pixels; a pattern applied per device
// pixel would alternate twice as finely.
TEST(GpiPatternTest, HalftoneAtScaleTwoUsesWholeLogicalPixels)
{
    MemoryPS ps(4, 4, 2);
    GpiSetColor(ps.hps(), RGB_BLACK);
    GpiSetPattern(ps.hps(), PATSYM_HALFTONE);
    const POINTL start{0, 0}, end{3, 3};
    GpiMove(ps.hps(), &start);
    GpiBox(ps.hps(), DRO_FILL, &end, 0, 0);
    auto surface = platform::gpi::SurfaceOf(ps.hps());
    cairo_surface_flush(surface->Cairo());
    for (int row = 0; row < 8; ++row)
    {
        for (int x = 0; x < 8; ++x)
        {
            // The surface is 8 x 8 device pixels for 4 x 4 logical ones. Row 7 is y = 0, so the
            // lower left block has lx + ly = 0 and is black, and the block to its right has 1 and
            // stays white.
            const LONG lx = x / 2, ly = (7 - row) / 2;
            const bool black = ((lx + ly) % 2) == 0;
            EXPECT_EQ(surface->Row(row)[x], black ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << row;
        }
    }
}

// A refused value must leave the attribute as it was, so each query afterwards still returns the
// default.
TEST(GpiPatternTest, UnknownSymbolsAndLineTypesAreRefused)
{
    MemoryPS ps(2, 2);
    EXPECT_FALSE(GpiSetPattern(ps.hps(), 20));
    EXPECT_FALSE(GpiSetPattern(ps.hps(), -1));
    EXPECT_EQ(GpiQueryPattern(ps.hps()), PATSYM_SOLID);
    EXPECT_FALSE(GpiSetLineType(ps.hps(), 10));
    EXPECT_EQ(GpiQueryLineType(ps.hps()), LINETYPE_SOLID);
    EXPECT_FALSE(GpiSetBackMix(ps.hps(), 7));
    EXPECT_EQ(GpiQueryBackMix(ps.hps()), BM_LEAVEALONE);
}

// Which trapezoid of a bevel a pixel belongs to (the last drawn wins), from
// the geometry alone: 0 none, 1 right, 2 bottom, 3 left, 4 top.
int BevelPart(LONG x, LONG y, const RECTL& rect, LONG d)
{
    // Right and top are exclusive in a RECTL, so r and t step back to the last pixel inside. For
    // {2, 1, 16, 13} that gives l = 2, b = 1, r = 15, t = 12.
    const LONG l = rect.xLeft, b = rect.yBottom, r = rect.xRight - 1, t = rect.yTop - 1;
    // A bevel of depth d covers d pixels, the outermost plus k further in. At depth 1, k is 0 and
    // each part is a single line.
    const LONG k = d - 1;
    int part = 0;
    // Each column further in is one pixel shorter at both ends. With r = 15, column 15 spans y 1
    // to 12 and column 14 spans y 2 to 11.
    if (x >= r - k && x <= r && y >= b + (r - x) && y <= t - (r - x))
    {
        part = 1;
    }
    // Neighbouring parts share the pixels on the corner diagonals. The tests run in drawing order
    // and overwrite part, so (15, 1) goes from right to bottom.
    if (y >= b && y <= b + k && x >= l + (y - b) && x <= r - (y - b))
    {
        part = 2;
    }
    if (x >= l && x <= l + k && y >= b + (x - l) && y <= t - (x - l))
    {
        part = 3;
    }
    // Coming last, the top keeps both of its corners, (2, 12) from the left part and (15, 12) from
    // the right.
    if (y >= t - k && y <= t && x >= l + (t - y) && x <= r - (t - y))
    {
        part = 4;
    }
    return part;
}

TEST(GpiPathTest, BevelTrapezoidsFillTheirPixels)
{
    // At depth 5 the bottom part takes y 1 to 5 and the top part y 8 to 12, so opposite parts
    // still do not meet. A depth above 6 would make them overlap in this 12-pixel-high rectangle.
    for (LONG depth : {1, 2, 3, 5})
    {
        SCOPED_TRACE(depth);
        MemoryPS ps(18, 15);
        GpiSetBackMix(ps.hps(), BM_OVERPAINT);
        const RECTL rect{2, 1, 16, 13};
        gpitest::DrawBevel(ps.hps(), rect, depth, kGreen, kBlue);
        for (LONG y = 0; y < 15; ++y)
        {
            for (LONG x = 0; x < 18; ++x)
            {
                const int part = BevelPart(x, y, rect, depth);
                // Right and bottom are blue, left and top green. The drawing order is therefore
                // visible where the two colours meet: the lower left and upper right corner pixels
                // must be green.
                const LONG expected = part == 0 ? RGB_WHITE : part <= 2 ? kBlue : kGreen;
                EXPECT_EQ(ps.Rgb(x, y), expected) << x << "," << y;
            }
        }
    }
}

// The path holds only two sides of the triangle; filling closes it from (4, 7) back to (1, 1).
// Pixels on the edges belong to the figure, so the base is 7 wide and the tip a single pixel.
TEST(GpiPathTest, FillsAPolygonInsideAndOnItsEdges)
{
    MemoryPS ps(9, 9);
    GpiSetColor(ps.hps(), kRed);
    GpiBeginPath(ps.hps(), 1);
    const POINTL start{1, 1};
    const POINTL points[] = {{7, 1}, {4, 7}};
    GpiMove(ps.hps(), &start);
    GpiPolyLine(ps.hps(), 2, points);
    ASSERT_TRUE(GpiEndPath(ps.hps()));
    ASSERT_EQ(GpiFillPath(ps.hps(), 1, FPATH_ALTERNATE), GPI_OK);
    EXPECT_EQ(ps.Row(1, 0, 9, kRed), ".#######.");
    EXPECT_EQ(ps.Row(7, 0, 9, kRed), "....#....");
    EXPECT_EQ(ps.Row(0, 0, 9, kRed), ".........");
    EXPECT_EQ(ps.Rgb(4, 4), kRed);
    // The path is used up.
    EXPECT_EQ(GpiFillPath(ps.hps(), 1, FPATH_ALTERNATE), GPI_OK);
}

// The calls build on each other: each line depends on the path state left by the ones before, so
// their order matters.
TEST(GpiPathTest, PathCallsOutOfOrderFail)
{
    MemoryPS ps(4, 4);
    EXPECT_FALSE(GpiEndPath(ps.hps()));
    EXPECT_TRUE(GpiBeginPath(ps.hps(), 1));
    // A path that is already open refuses a second begin, and path 1 stays open for the checks
    // that follow.
    EXPECT_FALSE(GpiBeginPath(ps.hps(), 1));
    EXPECT_EQ(GpiFillPath(ps.hps(), 1, FPATH_ALTERNATE), GPI_ERROR); // still open
    const POINTL corner{2, 2};
    // In contrast to moves and lines, a filled box is an error while a path is open.
    EXPECT_EQ(GpiBox(ps.hps(), DRO_FILL, &corner, 0, 0), GPI_ERROR);
    EXPECT_TRUE(GpiEndPath(ps.hps()));
    // The closed path has the number 1, so asking for 2 fails.
    EXPECT_EQ(GpiFillPath(ps.hps(), 2, FPATH_ALTERNATE), GPI_ERROR);
    // No path is open any more, so it is the number 0 itself that is refused.
    EXPECT_FALSE(GpiBeginPath(ps.hps(), 0));
}

// Inside a path, the move and the line only record the figure. The pixels appear when the closed
// path is stroked.
TEST(GpiPathTest, StrokeDrawsTheFigureAsLines)
{
    MemoryPS ps(6, 4);
    GpiSetColor(ps.hps(), kBlue);
    GpiBeginPath(ps.hps(), 1);
    const POINTL start{0, 2}, end{5, 2};
    GpiMove(ps.hps(), &start);
    GpiLine(ps.hps(), &end);
    GpiEndPath(ps.hps());
    EXPECT_EQ(ps.Row(2, 0, 6, kBlue), "......"); // nothing drawn while in a path
    ASSERT_EQ(GpiStrokePath(ps.hps(), 1, 0), GPI_OK);
    EXPECT_EQ(ps.Row(2, 0, 6, kBlue), "######");
}

// ---- bit-block transfer ----------------------------------------------------

void PaintQuadrants(const MemoryPS& ps)
{
    const LONG colors[] = {kRed, kGreen, kBlue, 0x123456};
    for (LONG y = 0; y < ps.cy(); ++y)
    {
        for (LONG x = 0; x < ps.cx(); ++x)
        {
            const RECTL pixel{x, y, x + 1, y + 1};
            // Gives each pixel its own colour at the sizes used here, so a copy that is shifted or
            // flipped cannot match by chance. Down a column, y * 3 modulo 4 picks a different base
            // colour for up to four rows; adding x separates the columns. Pixel (1, 0) takes entry
            // 1 and becomes 0x00FF01.
            WinFillRect(ps.hps(), &pixel, colors[(x + y * 3) % 4] + x);
        }
    }
}

TEST(GpiBitBltTest, SourceCopyCopiesThePixels)
{
    MemoryPS source(4, 3);
    PaintQuadrants(source);
    MemoryPS target(10, 10);
    // The points are the target's lower left, the target's upper right, which is exclusive, and
    // the source's lower left. Here (3, 2) to (7, 5) is 4 x 3, the size of the source.
    const POINTL points[] = {{3, 2}, {7, 5}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(target.hps(), source.hps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    for (LONG y = 0; y < 10; ++y)
    {
        for (LONG x = 0; x < 10; ++x)
        {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            // Subtracting the target's lower left gives the source pixel: (6, 4) comes from (3,
            // 2).
            EXPECT_EQ(target.Rgb(x, y), inside ? source.Rgb(x - 3, y - 2) : RGB_WHITE)
                << x << "," << y;
        }
    }
}

TEST(GpiBitBltTest, FourPointsStretchTheSource)
{
    MemoryPS source(2, 2);
    PaintQuadrants(source);
    MemoryPS target(4, 4);
    // The fourth point is the exclusive upper right of the source. A 2 x 2 source on a 4 x 4
    // target makes each pixel a 2 x 2 block, so target (3, 1) shows source (1, 0).
    const POINTL points[] = {{0, 0}, {4, 4}, {0, 0}, {2, 2}};
    ASSERT_EQ(GpiBitBlt(target.hps(), source.hps(), 4, points, ROP_SRCCOPY, 0), GPI_OK);
    for (LONG y = 0; y < 4; ++y)
    {
        for (LONG x = 0; x < 4; ++x)
        {
            EXPECT_EQ(target.Rgb(x, y), source.Rgb(x / 2, y / 2)) << x << "," << y;
        }
    }
}

// The operations work bit by bit on each colour byte. For ROP_SRCPAINT, 0F | 00 = 0F, 0F | FF = FF
// and 0F | 33 = 3F, which gives 0x0FFF3F.
TEST(GpiBitBltTest, RasterOperationsCombineTheBits)
{
    struct Case
    {
        LONG rop;
        LONG expected; // source 0x0F0F0F onto 0x00FF33
    };
    const Case cases[] = {{ROP_SRCPAINT, 0x0FFF3F},  {ROP_SRCAND, 0x000F03},
                          {ROP_SRCINVERT, 0x0FF03C}, {ROP_NOTSRCCOPY, 0xF0F0F0},
                          {ROP_DSTINVERT, 0xFF00CC}, {ROP_ZERO, 0x000000},
                          {ROP_ONE, 0xFFFFFF},       {ROP_PATCOPY, 0x123456}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rop);
        MemoryPS source(2, 2, 1, 0x0F0F0F);
        // The target is made anew for each case because the previous operation has changed it.
        MemoryPS target(2, 2, 1, 0x00FF33);
        // Only ROP_PATCOPY shows this colour: it paints the target's own pattern, solid by
        // default, and ignores the source.
        GpiSetColor(target.hps(), 0x123456);
        const POINTL points[] = {{0, 0}, {2, 2}, {0, 0}};
        ASSERT_EQ(GpiBitBlt(target.hps(), source.hps(), 3, points, c.rop, 0), GPI_OK);
        EXPECT_EQ(target.Rgb(1, 1), c.expected);
    }
}

TEST(GpiBitBltTest, OverlappingCopyWithinOnePresentationSpace)
{
    MemoryPS ps(6, 1);
    PaintQuadrants(ps);
    std::vector<LONG> before;
    for (LONG x = 0; x < 6; ++x)
    {
        // The old colours are saved first, since the blit overwrites the pixels it reads from.
        before.push_back(ps.Rgb(x, 0));
    }
    // Pixels 0 to 4 move one to the right, onto 1 to 5. Copying from left to right in place would
    // spread pixel 0 over the whole row.
    const POINTL points[] = {{1, 0}, {6, 1}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(ps.hps(), ps.hps(), 3, points, ROP_SRCCOPY, 0), GPI_OK);
    for (LONG x = 1; x < 6; ++x)
    {
        EXPECT_EQ(ps.Rgb(x, 0), before[std::size_t(x - 1)]);
    }
}

// Coordinates are logical on both sides, so equal sizes at scales 1 and 2 still turn each source
// pixel into a 2 x 2 block of device pixels.
TEST(GpiBitBltTest, CopiesBetweenScales)
{
    MemoryPS source(2, 2, 1);
    PaintQuadrants(source);
    MemoryPS target(2, 2, 2);
    const POINTL points[] = {{0, 0}, {2, 2}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(target.hps(), source.hps(), 3, points, ROP_SRCCOPY, 0), GPI_OK);
    auto surface = platform::gpi::SurfaceOf(target.hps());
    for (int row = 0; row < 4; ++row)
    {
        for (int x = 0; x < 4; ++x)
        {
            // The mask drops the alpha byte, which Rgb values do not carry. Rows run from the top:
            // row 3 is source y 0, row 0 is source y 1.
            EXPECT_EQ(LONG(surface->Row(row)[x] & 0xFFFFFF), source.Rgb(x / 2, (3 - row) / 2));
        }
    }
}

// ---- clipping --------------------------------------------------------------

TEST(GpiClipTest, ClipRectangleLimitsDrawingAndBlits)
{
    MemoryPS ps(8, 8);
    const RECTL clip{2, 3, 5, 7};
    // The clip excludes right and top as well, leaving x 2 to 4 and y 3 to 6.
    ASSERT_EQ(GpiIntersectClipRectangle(ps.hps(), &clip), RGN_RECT);
    RECTL box{};
    ASSERT_EQ(GpiQueryClipBox(ps.hps(), &box), RGN_RECT);
    EXPECT_EQ(box.xLeft, 2);
    EXPECT_EQ(box.yTop, 7);
    const RECTL all{0, 0, 8, 8};
    WinFillRect(ps.hps(), &all, kRed);
    MemoryPS source(8, 8, 1, kBlue);
    // The blit covers only x 0 to 3. Within the clip, columns 2 and 3 turn blue, while column 4
    // keeps the red of the fill before it.
    const POINTL points[] = {{0, 0}, {4, 8}, {0, 0}};
    GpiBitBlt(ps.hps(), source.hps(), 3, points, ROP_SRCCOPY, 0);
    for (LONG y = 0; y < 8; ++y)
    {
        for (LONG x = 0; x < 8; ++x)
        {
            LONG expected = RGB_WHITE;
            if (x >= 2 && x < 5 && y >= 3 && y < 7)
            {
                expected = x < 4 ? kBlue : kRed;
            }
            EXPECT_EQ(ps.Rgb(x, y), expected) << x << "," << y;
        }
    }
}

TEST(GpiClipTest, IntersectionsNarrowAndResetRestores)
{
    MemoryPS ps(8, 8);
    const RECTL first{0, 0, 4, 4};
    const RECTL second{2, 2, 8, 8};
    const RECTL apart{6, 6, 8, 8};
    GpiIntersectClipRectangle(ps.hps(), &first);
    // Each call narrows the clip already in force: {0, 0, 4, 4} with {2, 2, 8, 8} leaves {2, 2, 4,
    // 4}.
    GpiIntersectClipRectangle(ps.hps(), &second);
    RECTL box{};
    GpiQueryClipBox(ps.hps(), &box);
    EXPECT_EQ(box.xLeft, 2);
    EXPECT_EQ(box.yBottom, 2);
    EXPECT_EQ(box.xRight, 4);
    EXPECT_EQ(box.yTop, 4);
    // This rectangle overlaps the second one but not the remaining {2, 2, 4, 4}, so RGN_NULL also
    // shows that the clip was not simply replaced.
    EXPECT_EQ(GpiIntersectClipRectangle(ps.hps(), &apart), RGN_NULL);
    const RECTL all{0, 0, 8, 8};
    WinFillRect(ps.hps(), &all, kRed);
    EXPECT_EQ(ps.Rgb(3, 3), RGB_WHITE); // an empty clip draws nothing
    // The reset must lift even an empty clip and give back the whole 8 x 8 surface.
    ASSERT_TRUE(GpiResetClipRectangle(ps.hps()));
    GpiQueryClipBox(ps.hps(), &box);
    EXPECT_EQ(box.xRight, 8);
    WinFillRect(ps.hps(), &all, kRed);
    EXPECT_EQ(ps.Rgb(7, 7), kRed);
}

TEST(GpiClipTest, SurfaceClipListsLimitASurfacePresentationSpace)
{
    auto surface = platform::gpi::Surface::Create(6, 2, 1);
    ASSERT_TRUE(surface);
    // The clip is a list of two separate rectangles: a 2 x 2 block on the left and two pixels of
    // the bottom row on the right. Drawing must reach both and skip the gap between them.
    HPS hps = platform::gpi::CreateSurfacePS(surface, {RECTL{0, 0, 2, 2}, RECTL{4, 0, 6, 1}});
    ASSERT_NE(hps, 0u);
    // This space is made directly rather than through MemoryPS, so the test itself switches it to
    // RGB values before it uses kGreen.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    const RECTL all{0, 0, 6, 2};
    WinFillRect(hps, &all, kGreen);
    // A pixel that cannot be read also comes out as 0, the same as one that was left unpainted.
    auto rgb = [&](LONG x, LONG y)
    { return LONG(platform::gpi::QueryPixel(hps, x, y).value_or(0) & 0xFFFFFF); };
    EXPECT_EQ(rgb(1, 1), kGreen);
    EXPECT_EQ(rgb(2, 0), 0);
    EXPECT_EQ(rgb(5, 0), kGreen);
    // x = 5 lies within the second rectangle, but y = 1 is its exclusive top.
    EXPECT_EQ(rgb(5, 1), 0);
    EXPECT_TRUE(GpiDestroyPS(hps));
}

// ---- colours ---------------------------------------------------------------

TEST(GpiColorTest, IndexModeUsesTheDefaultTableAndLoadedEntries)
{
    MemoryPS ps(2, 1);
    // From here on colours are table indices, until the LCOLF_RGB call below switches back to
    // direct values.
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps(), LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr));
    EXPECT_EQ(GpiQueryRGBColor(ps.hps(), 0, CLR_BLUE), 0x0000FF);
    EXPECT_EQ(GpiQueryRGBColor(ps.hps(), 0, CLR_PALEGRAY), 0xCCCCCC);
    EXPECT_EQ(GpiQueryRGBColor(ps.hps(), 0, CLR_WHITE), 0xFFFFFF);
    // Index 16 is past the end of the table, so there is no colour to report.
    EXPECT_EQ(GpiQueryRGBColor(ps.hps(), 0, 16), -1);
    EXPECT_FALSE(GpiSetColor(ps.hps(), 99));
    const LONG table[] = {0x102030};
    // Loads one entry starting at index 3; the fill below then names the colour by that index.
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps(), 0, LCOLF_CONSECRGB, 3, 1, table));
    const RECTL pixel{0, 0, 1, 1};
    WinFillRect(ps.hps(), &pixel, 3);
    EXPECT_EQ(ps.Rgb(0, 0), 0x102030);
    // Two entries from index 15 would run on to 16, past the end. The array has only one element,
    // so the range must be refused before a second one is read.
    EXPECT_FALSE(GpiCreateLogColorTable(ps.hps(), 0, LCOLF_CONSECRGB, 15, 2, table));
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps(), 0, LCOLF_RGB, 0, 0, nullptr));
    EXPECT_TRUE(GpiSetColor(ps.hps(), 0xABCDEF));
    // The value needs a 25th bit; the largest RGB colour is 0xFFFFFF.
    EXPECT_FALSE(GpiSetColor(ps.hps(), 0x1000000));
}

TEST(WinDrawBorderTest, DrawsTheFrameAndOptionallyTheInside)
{
    MemoryPS ps(8, 6);
    const RECTL rect{1, 1, 7, 5};
    // The sides are 2 wide and the top and bottom 1 high, drawn inside the rectangle. Of x 1 to 6
    // and y 1 to 4 this leaves x 3 and 4, y 2 and 3 for the red inside, which DB_INTERIOR asks
    // for.
    ASSERT_TRUE(WinDrawBorder(ps.hps(), &rect, 2, 1, kBlue, kRed, DB_INTERIOR));
    EXPECT_EQ(ps.Row(4, 0, 8, kBlue), ".######.");
    EXPECT_EQ(ps.Row(3, 0, 8, kBlue), ".##..##.");
    EXPECT_EQ(ps.Row(3, 0, 8, kRed), "...##...");
    EXPECT_EQ(ps.Row(1, 0, 8, kBlue), ".######.");
    EXPECT_EQ(ps.Row(5, 0, 8, kBlue), "........");
}

// ---- handles ---------------------------------------------------------------

TEST(GpiHandleTest, StaleAndForeignHandlesFailCleanly)
{
    HDC hdc = platform::gpi::OpenMemoryDC(1);
    HPS stalePs = GpiCreatePS(0, hdc, nullptr, 0);
    const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), 4, 4, 1, 32};
    HBITMAP staleBitmap = GpiCreateBitmap(stalePs, &header, 0, nullptr, nullptr);
    ASSERT_NE(stalePs, 0u);
    ASSERT_NE(staleBitmap, 0u);
    ASSERT_TRUE(GpiDeleteBitmap(staleBitmap));
    ASSERT_TRUE(GpiDestroyPS(stalePs));
    // Created after the stale objects are gone, so a new object must not make an old handle valid
    // again.
    MemoryPS live(4, 4);

    // Covers zero, a destroyed presentation space, live handles of other kinds (a bitmap and a
    // device context) and numbers that were not handed out.
    const HPS badPs[] = {0, stalePs, live.hbm(), hdc, 0xFFFFFFFF, 12345};
    for (HPS hps : badPs)
    {
        SCOPED_TRACE(hps);
        const POINTL point{1, 1};
        RECTL rect{0, 0, 4, 4};
        EXPECT_FALSE(GpiSetColor(hps, 0));
        EXPECT_EQ(GpiQueryColor(hps), CLR_ERROR);
        EXPECT_FALSE(GpiMove(hps, &point));
        EXPECT_EQ(GpiLine(hps, &point), GPI_ERROR);
        EXPECT_EQ(GpiBox(hps, DRO_FILL, &point, 0, 0), GPI_ERROR);
        EXPECT_FALSE(WinFillRect(hps, &rect, 0));
        EXPECT_EQ(WinDrawText(hps, -1, "x", &rect, 0, 0, 0), 0);
        EXPECT_FALSE(GpiSetFontNameSize(hps, "8.Helv"));
        EXPECT_EQ(GpiCharStringAt(hps, &point, 1, "x"), GPI_ERROR);
        EXPECT_EQ(GpiSetBitmap(hps, 0), HBM_ERROR);
        EXPECT_EQ(GpiCreateBitmap(hps, &header, 0, nullptr, nullptr), 0u);
        EXPECT_FALSE(GpiBeginPath(hps, 1));
        EXPECT_EQ(GpiIntersectClipRectangle(hps, &rect), RGN_ERROR);
        const POINTL points[] = {{0, 0}, {2, 2}, {0, 0}};
        EXPECT_EQ(GpiBitBlt(hps, live.hps(), 3, points, ROP_SRCCOPY, 0), GPI_ERROR);
        // The blit is tried with the bad handle as target and then as source, because each side
        // has to be checked on its own.
        EXPECT_EQ(GpiBitBlt(live.hps(), hps, 3, points, ROP_SRCCOPY, 0), GPI_ERROR);
        EXPECT_FALSE(GpiDestroyPS(hps));
    }
    // Zero is left out on purpose: for GpiSetBitmap it is a valid value that deselects the current
    // bitmap.
    const HBITMAP badBitmaps[] = {staleBitmap, live.hps(), 0xFFFFFFFF, 7};
    for (HBITMAP hbm : badBitmaps)
    {
        SCOPED_TRACE(hbm);
        BITMAPINFOHEADER2 query{};
        const RECTL dst{0, 0, 1, 1};
        EXPECT_FALSE(GpiQueryBitmapParameters(hbm, &query));
        EXPECT_EQ(GpiSetBitmap(live.hps(), hbm), HBM_ERROR);
        EXPECT_FALSE(GpiDeleteBitmap(hbm));
        EXPECT_FALSE(WinDrawBitmap(live.hps(), hbm, nullptr, &dst, 0, 0, DBM_NORMAL));
    }
    EXPECT_FALSE(WinDrawPointer(live.hps(), 0, 0, 0x50001234, DP_NORMAL));
    EXPECT_FALSE(WinDestroyPointer(live.hps()));
    // The device context stays open until here because the loop above needs it as a live handle of
    // the wrong kind. It can be closed once; afterwards no presentation space can be created on
    // it.
    EXPECT_TRUE(DevCloseDC(hdc));
    EXPECT_FALSE(DevCloseDC(hdc));
    EXPECT_EQ(GpiCreatePS(0, hdc, nullptr, 0), 0u);
}

TEST(GpiHandleTest, NullPointersAndBadArgumentsFail)
{
    MemoryPS ps(4, 4);
    EXPECT_FALSE(GpiMove(ps.hps(), nullptr));
    EXPECT_EQ(GpiLine(ps.hps(), nullptr), GPI_ERROR);
    EXPECT_EQ(GpiPolyLine(ps.hps(), 2, nullptr), GPI_ERROR);
    // A negative count is refused as well, here together with a null array.
    EXPECT_EQ(GpiPolyLine(ps.hps(), -1, nullptr), GPI_ERROR);
    EXPECT_EQ(GpiBox(ps.hps(), DRO_FILL, nullptr, 0, 0), GPI_ERROR);
    const POINTL point{1, 1};
    EXPECT_EQ(GpiBox(ps.hps(), 4, &point, 0, 0), GPI_ERROR);
    EXPECT_FALSE(WinFillRect(ps.hps(), nullptr, 0));
    EXPECT_EQ(WinDrawText(ps.hps(), -1, "x", nullptr, 0, 0, 0), 0);
    EXPECT_EQ(WinDrawText(ps.hps(), 3, nullptr, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(GpiBitBlt(ps.hps(), ps.hps(), 3, nullptr, ROP_SRCCOPY, 0), GPI_ERROR);
    const POINTL points[] = {{0, 0}, {2, 2}, {0, 0}};
    // Three points are the minimum, so a count of 2 fails even though the array holds enough of
    // them.
    EXPECT_EQ(GpiBitBlt(ps.hps(), ps.hps(), 2, points, ROP_SRCCOPY, 0), GPI_ERROR);
    EXPECT_EQ(GpiQueryClipBox(ps.hps(), nullptr), RGN_ERROR);
    EXPECT_EQ(GpiCreateBitmap(ps.hps(), nullptr, 0, nullptr, nullptr), 0u);
    // A width of zero is refused; the other fields match the valid header below.
    const BITMAPINFOHEADER2 empty{sizeof(BITMAPINFOHEADER2), 0, 4, 1, 32};
    EXPECT_EQ(GpiCreateBitmap(ps.hps(), &empty, 0, nullptr, nullptr), 0u);
    const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), 4, 4, 1, 32};
    // CBM_INIT announces initial pixels, so a null data pointer is an error here, though the
    // header is good.
    EXPECT_EQ(GpiCreateBitmap(ps.hps(), &header, CBM_INIT, nullptr, nullptr), 0u);
    EXPECT_EQ(DevOpenDC(0, 3, "*", 0, nullptr, 0), 0u);
    EXPECT_EQ(DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0x70000001), 0u);
}

// The steps depend on each other: a bitmap has to leave one space before it can enter another, and
// GpiSetBitmap returns the one selected before, or 0 if there was none.
TEST(GpiBitmapTest, ABitmapIsSelectedIntoOnePresentationSpaceAtATime)
{
    MemoryPS first(4, 4);
    MemoryPS second(4, 4);
    EXPECT_EQ(GpiSetBitmap(second.hps(), first.hbm()), HBM_ERROR);
    EXPECT_FALSE(GpiDeleteBitmap(first.hbm())); // still selected
    EXPECT_EQ(GpiSetBitmap(first.hps(), 0), first.hbm());
    // The exchange returns the second space's own bitmap, which is then selected nowhere.
    EXPECT_EQ(GpiSetBitmap(second.hps(), first.hbm()), second.hbm());
    const RECTL all{0, 0, 4, 4};
    EXPECT_FALSE(WinFillRect(first.hps(), &all, 0)); // nothing to draw on
    EXPECT_TRUE(WinFillRect(second.hps(), &all, 0x445566));
    // The last two calls hand each space its own bitmap back, so both MemoryPS objects end as they
    // began.
    EXPECT_EQ(GpiSetBitmap(second.hps(), second.hbm()), first.hbm());
    EXPECT_EQ(GpiSetBitmap(first.hps(), first.hbm()), 0u);
    // The pixels belong to the bitmap, so what was painted through the second space is seen
    // through the first.
    EXPECT_EQ(first.Rgb(0, 0), 0x445566);
}

TEST(GpiBitmapTest, ParametersAndInitialData)
{
    // At scale 2 the new 2 x 2 bitmap gets a 4 x 4 device surface, while its parameters still
    // report the logical size.
    MemoryPS ps(4, 4, 2);
    // Bottom row first, not premultiplied.
    const ULONG pixels[] = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0xFFFFFFFF};
    const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), 2, 2, 1, 32};
    HBITMAP hbm = GpiCreateBitmap(ps.hps(), &header, CBM_INIT, pixels, nullptr);
    ASSERT_NE(hbm, 0u);
    BITMAPINFOHEADER2 query{};
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &query));
    EXPECT_EQ(query.cx, 2u);
    EXPECT_EQ(query.cy, 2u);
    EXPECT_EQ(query.cBitCount, 32);
    auto surface = platform::gpi::BitmapSurface(hbm);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->Scale(), 2);
    EXPECT_EQ(surface->Row(3)[0], 0xFFFF0000u); // lower left
    EXPECT_EQ(surface->Row(0)[3], 0xFFFFFFFFu); // upper right
    // Rows 0 and 1 show the upper logical row, so this is pixels[2], 0x800000FF. Blue is
    // multiplied by the alpha: 0xFF * 0x80 / 0xFF = 0x80.
    EXPECT_EQ(surface->Row(1)[0], 0x80000080u); // premultiplied
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
}

} // namespace

// Coordinates anywhere in the 32-bit range draw what lies on the surface, as
// the same figure with small coordinates would, without overflowing or
// walking pixels that cannot show.
namespace
{

// The distance from kMin to kMax is 2^32 - 1 and does not fit a LONG, so even a simple width or
// slope at these limits needs wider arithmetic.
constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

TEST(GpiExtremeCoordinatesTest, LinesAcrossTheWholeRangeDrawTheirVisiblePart)
{
    MemoryPS ps(8, 6);
    GpiSetColor(ps.hps(), kRed);
    const POINTL farLeft{kMin, 2}, farRight{kMax, 2};
    GpiMove(ps.hps(), &farLeft);
    ASSERT_EQ(GpiLine(ps.hps(), &farRight), GPI_OK);
    EXPECT_EQ(ps.Row(2, 0, 8, kRed), "########");
    EXPECT_EQ(ps.Row(1, 0, 8, kRed), "........");

    // A diagonal through the surface keeps its slope when it is cut.
    const POINTL low{-1000000, -1000000}, high{1000000, 1000000};
    GpiSetColor(ps.hps(), kBlue);
    GpiMove(ps.hps(), &low);
    ASSERT_EQ(GpiLine(ps.hps(), &high), GPI_OK);
    for (LONG i = 0; i < 6; ++i)
    {
        // The blue line also crosses the red one, at (2, 2), and wins there because it is drawn
        // later.
        EXPECT_EQ(ps.Rgb(i, i), kBlue) << i;
    }
    // A line whose slope or start had been rounded while cutting it to the surface could stray
    // onto this neighbour of the diagonal.
    EXPECT_EQ(ps.Rgb(1, 0), RGB_WHITE);
}

TEST(GpiExtremeCoordinatesTest, BoxesRectanglesAndBordersAtTheLimits)
{
    MemoryPS ps(6, 4);
    GpiSetColor(ps.hps(), kGreen);
    const POINTL corner{kMin, kMin}, opposite{kMax, kMax};
    GpiMove(ps.hps(), &corner);
    ASSERT_EQ(GpiBox(ps.hps(), DRO_FILL, &opposite, 0, 0), GPI_OK);
    EXPECT_EQ(ps.Row(0, 0, 6, kGreen), "######");
    EXPECT_EQ(ps.Row(3, 0, 6, kGreen), "######");

    const RECTL huge{kMin, kMin, kMax, kMax};
    ASSERT_TRUE(WinFillRect(ps.hps(), &huge, kRed));
    EXPECT_EQ(ps.Row(2, 0, 6, kRed), "######");

    // The border's inner edges lie beyond the surface: only the inside shows.
    ASSERT_TRUE(WinDrawBorder(ps.hps(), &huge, 5, 5, kBlue, kGreen, DB_INTERIOR));
    EXPECT_EQ(ps.Row(1, 0, 6, kGreen), "######");

    // Wholly off the surface: the call still succeeds but paints nothing, so the green of the
    // border's inside remains.
    const RECTL beyond{kMax - 10, kMax - 10, kMax, kMax};
    ASSERT_TRUE(WinFillRect(ps.hps(), &beyond, kBlue));
    EXPECT_EQ(ps.Row(1, 0, 6, kGreen), "######");
}

TEST(GpiExtremeCoordinatesTest, FilledPathWithFarCornersFillsTheSurface)
{
    MemoryPS ps(6, 6);
    GpiSetColor(ps.hps(), kRed);
    GpiBeginPath(ps.hps(), 1);
    const POINTL start{kMin, kMin};
    // At y = 0 the slanting sides are about 2^30 pixels away to the left and right, so the whole
    // surface lies deep inside the triangle.
    const POINTL points[] = {{kMax, kMin}, {0, kMax}};
    GpiMove(ps.hps(), &start);
    GpiPolyLine(ps.hps(), 2, points);
    ASSERT_TRUE(GpiEndPath(ps.hps()));
    ASSERT_EQ(GpiFillPath(ps.hps(), 1, FPATH_ALTERNATE), GPI_OK);
    for (LONG y = 0; y < 6; ++y)
    {
        EXPECT_EQ(ps.Row(y, 0, 6, kRed), "######") << y;
    }
}

TEST(GpiExtremeCoordinatesTest, TextAtTheLimitsDrawsNothingAndKeepsThePosition)
{
    MemoryPS ps(20, 10);
    const POINTL at{kMax - 1, 0};
    EXPECT_EQ(GpiCharStringAt(ps.hps(), &at, 4, "Wide"), GPI_OK);
    POINTL position{};
    ASSERT_TRUE(GpiQueryCurrentPosition(ps.hps(), &position));
    // The text starts one pixel before the limit, and its width would carry the position past it.
    // The position stops at kMax instead of wrapping to a negative value.
    EXPECT_EQ(position.x, kMax);
    RECTL huge{kMin, kMin, kMax, kMax};
    // The result is the number of characters handled, 4 for "Text". The rectangle's width and
    // height both exceed a LONG, which the centring has to cope with.
    EXPECT_EQ(WinDrawText(ps.hps(), -1, "Text", &huge, kRed, RGB_WHITE, DT_CENTER | DT_VCENTER), 4);
    for (LONG y = 0; y < 10; ++y)
    {
        EXPECT_EQ(ps.Row(y, 0, 20, kRed), std::string(20, '.')) << y;
    }
}

} // namespace
