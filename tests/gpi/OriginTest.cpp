// Surface presentation spaces whose (0, 0) lies elsewhere on the surface, as
// a child window's does on its top-level window's surface.
#include "MemoryPS.h"
#include "gpi/Pointer.h"
#include "gpi/Surface.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using gpitest::MemoryPS;

namespace
{

constexpr LONG kRed = 0xFF0000;
constexpr ULONG kProgramIcon = 1;
constexpr POINTL kOrigin{10, 20};

// A white surface and a presentation space on it whose (0, 0) is at `origin`.
class OffsetPS
{
public:
    explicit OffsetPS(POINTL origin, LONG cx = 40, LONG cy = 40, std::vector<RECTL> clip = {})
        : surface_(platform::gpi::Surface::Create(cx, cy, 1))
    {
        hps_ = platform::gpi::CreateSurfacePS(surface_, std::move(clip));
        EXPECT_NE(hps_, 0u);
        EXPECT_TRUE(GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr));
        const RECTL all{-origin.x, -origin.y, cx - origin.x, cy - origin.y};
        EXPECT_TRUE(platform::gpi::SetSurfaceOrigin(hps_, origin));
        EXPECT_TRUE(WinFillRect(hps_, &all, RGB_WHITE));
    }
    ~OffsetPS() { GpiDestroyPS(hps_); }
    OffsetPS(const OffsetPS&) = delete;
    OffsetPS& operator=(const OffsetPS&) = delete;

    HPS hps() const { return hps_; }
    // 0xRRGGBB of a pixel of the surface's own coordinates.
    LONG SurfaceRgb(LONG x, LONG y) const
    {
        const HPS plain = platform::gpi::CreateSurfacePS(surface_);
        const ULONG argb = platform::gpi::QueryPixel(plain, x, y).value_or(0);
        GpiDestroyPS(plain);
        return LONG(argb & 0xFFFFFF);
    }
    // The surface's pixels where `rgb` lies, one string a row from the top.
    std::vector<std::string> SurfaceRows(LONG rgb) const
    {
        std::vector<std::string> rows;
        for (LONG y = surface_->Height() - 1; y >= 0; --y)
        {
            std::string row;
            for (LONG x = 0; x < surface_->Width(); ++x)
            {
                row += SurfaceRgb(x, y) == rgb ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> AllRows() const
    {
        std::vector<std::string> rows;
        for (LONG y = surface_->Height() - 1; y >= 0; --y)
        {
            std::string row;
            for (LONG x = 0; x < surface_->Width(); ++x)
            {
                row += std::to_string(SurfaceRgb(x, y)) + ",";
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    std::shared_ptr<platform::gpi::Surface> surface_;
    HPS hps_ = 0;
};

// Exactly the pixels of r (surface coordinates) are red.
void ExpectOnlyRect(const OffsetPS& ps, const RECTL& r)
{
    for (LONG y = 0; y < 40; ++y)
    {
        for (LONG x = 0; x < 40; ++x)
        {
            const bool inside = x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
            EXPECT_EQ(ps.SurfaceRgb(x, y) == kRed, inside) << x << "," << y;
        }
    }
}

struct SquareCase
{
    const char* name;
    std::function<bool(HPS)> draw; // red over (0, 0)-(4, 4), both included
};

TEST(SurfaceOriginTest, CallsDrawingTheSquareAtZeroLandAtTheOrigin)
{
    MemoryPS red(5, 5, 1, kRed);
    const SquareCase cases[] = {
        {"WinFillRect",
         [](HPS hps)
         {
             const RECTL r{0, 0, 5, 5};
             return WinFillRect(hps, &r, kRed) == TRUE;
         }},
        {"GpiBox",
         [](HPS hps)
         {
             const POINTL start{0, 0}, end{4, 4};
             GpiSetColor(hps, kRed);
             return GpiMove(hps, &start) && GpiBox(hps, DRO_OUTLINEFILL, &end, 0, 0) == GPI_OK;
         }},
        {"GpiFillPath",
         [](HPS hps)
         {
             gpitest::FillQuad(hps, kRed, {0, 0}, {4, 0}, {4, 4}, {0, 4});
             return true;
         }},
        {"WinDrawBorder",
         [](HPS hps)
         {
             const RECTL r{0, 0, 5, 5};
             return WinDrawBorder(hps, &r, 1, 1, kRed, kRed, DB_INTERIOR) == TRUE;
         }},
        {"GpiBitBlt",
         [&red](HPS hps)
         {
             const POINTL points[] = {{0, 0}, {5, 5}, {0, 0}};
             return GpiBitBlt(hps, red.hps(), 3, points, ROP_SRCCOPY, BBO_IGNORE) == GPI_OK;
         }},
        {"WinDrawBitmap",
         [&red](HPS hps)
         {
             const RECTL at{0, 0, 0, 0};
             return WinDrawBitmap(hps, red.hbm(), nullptr, &at, 0, 0, DBM_NORMAL) == TRUE;
         }},
    };
    for (const SquareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        OffsetPS ps(kOrigin);
        ASSERT_TRUE(c.draw(ps.hps()));
        ExpectOnlyRect(ps, {10, 20, 15, 25});
    }
}

TEST(SurfaceOriginTest, LinesAndTheCurrentPositionAreInTheSpacesCoordinates)
{
    OffsetPS ps(kOrigin);
    GpiSetColor(ps.hps(), kRed);
    const POINTL start{0, 0}, end{2, 2};
    ASSERT_TRUE(GpiMove(ps.hps(), &start));
    ASSERT_EQ(GpiLine(ps.hps(), &end), GPI_OK);
    POINTL position{};
    ASSERT_TRUE(GpiQueryCurrentPosition(ps.hps(), &position));
    EXPECT_EQ(position.x, 2);
    EXPECT_EQ(position.y, 2);
    for (LONG i = 0; i <= 2; ++i)
    {
        EXPECT_EQ(ps.SurfaceRgb(10 + i, 20 + i), kRed) << i;
    }
    EXPECT_EQ(ps.SurfaceRgb(2, 2), RGB_WHITE);
    EXPECT_EQ(platform::gpi::QueryPixel(ps.hps(), 1, 1).value_or(0) & 0xFFFFFF, ULONG(kRed));
    // (-11, 0) of the space lies left of the surface.
    EXPECT_FALSE(platform::gpi::QueryPixel(ps.hps(), -11, 0));
    EXPECT_FALSE(platform::gpi::QueryPixel(ps.hps(), std::numeric_limits<LONG>::max(), 0));
}

TEST(SurfaceOriginTest, ClipBoxIsInTheSpacesCoordinatesAndTheSurfaceClipInTheSurfaces)
{
    OffsetPS ps(kOrigin, 40, 40, {RECTL{0, 0, 12, 40}});
    RECTL box{};
    ASSERT_EQ(GpiQueryClipBox(ps.hps(), &box), RGN_RECT);
    EXPECT_EQ(box.xLeft, -10);
    EXPECT_EQ(box.yBottom, -20);
    EXPECT_EQ(box.xRight, 2);
    EXPECT_EQ(box.yTop, 20);

    const RECTL clip{1, 1, 4, 4};
    ASSERT_EQ(GpiIntersectClipRectangle(ps.hps(), &clip), RGN_RECT);
    ASSERT_EQ(GpiQueryClipBox(ps.hps(), &box), RGN_RECT);
    EXPECT_EQ(box.xLeft, 1);
    EXPECT_EQ(box.yBottom, 1);
    EXPECT_EQ(box.xRight, 2);
    EXPECT_EQ(box.yTop, 4);

    const RECTL all{0, 0, 5, 5};
    ASSERT_TRUE(WinFillRect(ps.hps(), &all, kRed));
    ExpectOnlyRect(ps, {11, 21, 12, 24});
}

TEST(SurfaceOriginTest, BitBltBetweenTwoOffsetSpacesUsesBothOrigins)
{
    OffsetPS source(kOrigin);
    OffsetPS target({3, 5});
    const RECTL square{0, 0, 2, 2};
    ASSERT_TRUE(WinFillRect(source.hps(), &square, kRed));
    const POINTL points[] = {{1, 1}, {3, 3}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(target.hps(), source.hps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    ExpectOnlyRect(target, {4, 6, 6, 8});
}

// Text and pointers: drawing at p with the origin at o gives the surface that
// drawing at p + o with the origin at (0, 0) gives.
TEST(SurfaceOriginTest, TextAndPointersMoveWithTheOrigin)
{
    HPOINTER icon = platform::gpi::LoadPointer(0, kProgramIcon);
    ASSERT_NE(icon, 0u);
    struct Case
    {
        const char* name;
        std::function<void(HPS, POINTL)> draw; // at the given point of the space
    };
    const Case cases[] = {
        {"GpiCharStringAt",
         [](HPS hps, POINTL at)
         {
             GpiSetColor(hps, kRed);
             at.y += 4;
             EXPECT_EQ(GpiCharStringAt(hps, &at, 2, "Ag"), GPI_OK);
         }},
        {"WinDrawText",
         [](HPS hps, POINTL at)
         {
             RECTL r{at.x, at.y, at.x + 18, at.y + 14};
             EXPECT_GT(WinDrawText(hps, -1, "~Ag", &r, kRed, RGB_WHITE,
                                   DT_LEFT | DT_BOTTOM | DT_MNEMONIC | DT_UNDERSCORE),
                       0);
         }},
        {"WinDrawPointer", [icon](HPS hps, POINTL at)
         { EXPECT_TRUE(WinDrawPointer(hps, at.x, at.y, icon, DP_NORMAL)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OffsetPS offset(kOrigin);
        OffsetPS plain({0, 0});
        c.draw(offset.hps(), {-2, -3});
        c.draw(plain.hps(), {kOrigin.x - 2, kOrigin.y - 3});
        EXPECT_EQ(offset.AllRows(), plain.AllRows());
        EXPECT_NE(plain.SurfaceRows(RGB_WHITE), std::vector<std::string>(40, std::string(40, '#')));
    }
    EXPECT_TRUE(WinDestroyPointer(icon));
}

TEST(SurfaceOriginTest, TextExtentIsInTheSpacesCoordinates)
{
    OffsetPS offset(kOrigin);
    OffsetPS plain({0, 0});
    RECTL inOffset{0, 0, 30, 14};
    RECTL inPlain{10, 20, 40, 34};
    ASSERT_GT(WinDrawText(offset.hps(), -1, "Ag", &inOffset, 0, 0,
                          DT_CENTER | DT_VCENTER | DT_QUERYEXTENT),
              0);
    ASSERT_GT(
        WinDrawText(plain.hps(), -1, "Ag", &inPlain, 0, 0, DT_CENTER | DT_VCENTER | DT_QUERYEXTENT),
        0);
    EXPECT_EQ(inOffset.xLeft + 10, inPlain.xLeft);
    EXPECT_EQ(inOffset.yBottom + 20, inPlain.yBottom);
    EXPECT_EQ(inOffset.xRight + 10, inPlain.xRight);
    EXPECT_EQ(inOffset.yTop + 20, inPlain.yTop);
}

TEST(SurfaceOriginTest, OnlySurfaceSpacesTakeAnOrigin)
{
    MemoryPS memory(4, 4);
    EXPECT_FALSE(platform::gpi::SetSurfaceOrigin(memory.hps(), kOrigin));
    EXPECT_FALSE(platform::gpi::SetSurfaceOrigin(0, kOrigin));
}

} // namespace
