// The system pointers and icons, the system bitmaps and the screen
// presentation space; a sheet of every picture is saved as PNG.
#include "MemoryPS.h"
#include "gpi/Pointer.h"
#include "gpi/Snapshot.h"
#include "gpi/SystemPointers.h"
#include "platform/win.h"
#include "support/TestRun.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using gpitest::MemoryPS;

namespace
{

constexpr LONG kSide = 32;

// The pixels a pointer draws at 0, 0 of a transparent presentation space.
std::vector<ULONG> Drawn(HPOINTER hptr, int scale)
{
    MemoryPS ps(kSide, kSide, scale, -1);
    EXPECT_TRUE(WinDrawPointer(ps.hps(), 0, 0, hptr, DP_NORMAL));
    std::vector<ULONG> pixels;
    for (LONG y = 0; y < kSide; ++y)
    {
        for (LONG x = 0; x < kSide; ++x)
        {
            pixels.push_back(ps.Argb(x, y));
        }
    }
    return pixels;
}

int Opaque(const std::vector<ULONG>& pixels)
{
    return int(
        std::count_if(pixels.begin(), pixels.end(), [](ULONG p) { return (p >> 24) > 0x80; }));
}

// Whether the picture has some ink within two pixels of the point (image
// pixels from the lower left).
bool InkNear(const platform::gpi::Surface& image, POINTL p)
{
    for (int dy = -2; dy <= 2; ++dy)
    {
        for (int dx = -2; dx <= 2; ++dx)
        {
            const int x = int(p.x) + dx;
            const int row = image.DeviceHeight() - 1 - (int(p.y) + dy);
            if (x >= 0 && x < image.DeviceWidth() && row >= 0 && row < image.DeviceHeight() &&
                (image.Row(row)[x] >> 24) > 0x40)
            {
                return true;
            }
        }
    }
    return false;
}

class SystemPointerTest : public testing::Test
{
protected:
    void SetUp() override { hab_ = WinInitialize(0); }
    void TearDown() override { WinTerminate(hab_); }
    HAB hab_ = 0;
};

TEST_F(SystemPointerTest, EveryIdDrawsItsOwnPictureAtBothSizes)
{
    std::vector<std::vector<ULONG>> pictures;
    for (LONG id = 1; id <= SPTR_CPTR; ++id)
    {
        SCOPED_TRACE(id);
        const HPOINTER hptr = WinQuerySysPointer(HWND_DESKTOP, id, FALSE);
        ASSERT_NE(hptr, 0u);
        auto pointer = platform::gpi::FindPointer(hptr);
        ASSERT_TRUE(pointer);
        EXPECT_EQ(pointer->systemId, id);
        for (int scale : {1, 2})
        {
            const auto& picture = platform::gpi::BestPicture(*pointer, kSide * scale);
            EXPECT_EQ(picture.image->Width(), kSide * scale);
            EXPECT_GE(picture.hotspot.x, 0);
            EXPECT_GE(picture.hotspot.y, 0);
            EXPECT_LT(picture.hotspot.x, picture.image->Width());
            EXPECT_LT(picture.hotspot.y, picture.image->Height());
            if (id != SPTR_APPICON) // the program's own icon keeps its hot spot
            {
                EXPECT_TRUE(InkNear(*picture.image, picture.hotspot)) << scale;
            }
            const auto drawn = Drawn(hptr, scale);
            EXPECT_GT(Opaque(drawn), 60) << scale;
            if (scale == 1)
            {
                pictures.push_back(drawn);
            }
        }
    }
    for (std::size_t a = 0; a < pictures.size(); ++a)
    {
        for (std::size_t b = a + 1; b < pictures.size(); ++b)
        {
            EXPECT_NE(pictures[a], pictures[b]) << a + 1 << " and " << b + 1;
        }
    }
}

TEST_F(SystemPointerTest, TheSharedOneStaysAndCopiesAreTheCallers)
{
    const HPOINTER shared = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE), shared);
    EXPECT_FALSE(WinDestroyPointer(shared));
    EXPECT_TRUE(platform::gpi::FindPointer(shared));

    const HPOINTER copy = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
    const HPOINTER another = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, shared);
    EXPECT_NE(another, copy);
    auto original = platform::gpi::FindPointer(shared);
    auto copied = platform::gpi::FindPointer(copy);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->systemId, SPTR_WAIT);
    EXPECT_EQ(copied->pictures.front().image, original->pictures.front().image);
    EXPECT_EQ(Drawn(copy, 1), Drawn(shared, 1));

    EXPECT_TRUE(WinDestroyPointer(copy));
    EXPECT_FALSE(WinDestroyPointer(copy));
    EXPECT_TRUE(WinDestroyPointer(another));
    EXPECT_TRUE(WinDrawPointer(MemoryPS(kSide, kSide).hps(), 0, 0, shared, DP_NORMAL));
}

TEST_F(SystemPointerTest, EveryThreadGetsTheSameSharedPointers)
{
    constexpr int kThreads = 6;
    std::array<std::array<HPOINTER, SPTR_CPTR + 1>, kThreads> seen{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &seen]
            {
                // Each thread asks in its own order, so the first ask of an id
                // comes from different threads at once.
                for (LONG i = 0; i < SPTR_CPTR; ++i)
                {
                    const LONG id = 1 + (i + t * 7) % SPTR_CPTR;
                    seen[t][id] = WinQuerySysPointer(HWND_DESKTOP, id, FALSE);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (LONG id = 1; id <= SPTR_CPTR; ++id)
    {
        EXPECT_NE(seen[0][id], 0u) << id;
        for (int t = 1; t < kThreads; ++t)
        {
            EXPECT_EQ(seen[t][id], seen[0][id]) << id;
        }
    }
}

TEST_F(SystemPointerTest, BadIdsGiveNoPointer)
{
    for (LONG id : {LONG{0}, LONG{-1}, SPTR_CPTR + 1, LONG{1000}})
    {
        for (BOOL copy : {FALSE, TRUE})
        {
            EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, id, copy), 0u) << id;
            EXPECT_EQ(WinGetLastError(hab_), PMERR_PARAMETER_OUT_OF_RANGE);
        }
    }
    EXPECT_FALSE(WinDestroyPointer(0));
}

TEST_F(SystemPointerTest, WinLoadPointerFindsTheProgramIconOnly)
{
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 4242), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 7, 1), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_RESOURCE_NOT_FOUND);

    const HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, 1);
    ASSERT_NE(icon, 0u);
    EXPECT_GT(Opaque(Drawn(icon, 1)), 60);
    // The application icon is the program's, under a handle of its own.
    const HPOINTER appIcon = WinQuerySysPointer(HWND_DESKTOP, SPTR_APPICON, FALSE);
    EXPECT_NE(appIcon, icon);
    EXPECT_EQ(Drawn(appIcon, 1), Drawn(icon, 1));
    EXPECT_EQ(Drawn(appIcon, 2), Drawn(icon, 2));
    EXPECT_TRUE(WinDestroyPointer(icon));
}

TEST_F(SystemPointerTest, DesktopCursorsForThePointersOnly)
{
    EXPECT_STREQ(platform::gpi::SystemCursorName(SPTR_ARROW), "default");
    EXPECT_STREQ(platform::gpi::SystemCursorName(SPTR_TEXT), "text");
    EXPECT_STREQ(platform::gpi::SystemCursorName(SPTR_SIZENWSE), "nwse-resize");
    EXPECT_STREQ(platform::gpi::SystemCursorName(SPTR_HAND), "pointer");
    EXPECT_EQ(platform::gpi::SystemCursorName(SPTR_FOLDER), nullptr);
    EXPECT_EQ(platform::gpi::SystemCursorName(0), nullptr);
}

// How many inked pixels a bitmap has on the line `offset` pixels from its
// centre: a row (above the centre for positive offsets) or a column (right
// of it).
int InkOnLine(const MemoryPS& ps, bool row, LONG offset)
{
    int ink = 0;
    for (LONG i = 0; i < ps.cx(); ++i)
    {
        const LONG x = row ? i : ps.cx() / 2 + offset;
        const LONG y = row ? ps.cy() / 2 + offset : i;
        ink += (ps.Argb(x, y) >> 24) > 0x40;
    }
    return ink;
}

TEST_F(SystemPointerTest, SystemBitmapsAreNewBitmapsOfTheirGlyph)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        platform::gpi::SetDisplayScale(scale);
        std::vector<std::vector<ULONG>> glyphs;
        for (ULONG id = 1; id <= SBMP_COUNT; ++id)
        {
            SCOPED_TRACE(id);
            const HBITMAP hbm = WinGetSysBitmap(HWND_DESKTOP, id);
            ASSERT_NE(hbm, 0u);
            const HBITMAP again = WinGetSysBitmap(HWND_DESKTOP, id);
            EXPECT_NE(again, hbm);
            EXPECT_TRUE(GpiDeleteBitmap(again));
            BITMAPINFOHEADER2 header{sizeof(header), 0, 0, 0, 0};
            ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &header));
            EXPECT_EQ(header.cx, 16u);
            EXPECT_EQ(header.cy, 16u);
            EXPECT_EQ(platform::gpi::BitmapSurface(hbm)->Scale(), scale);

            MemoryPS ps(16, 16, scale, -1);
            const RECTL at{0, 0, 0, 0};
            ASSERT_TRUE(WinDrawBitmap(ps.hps(), hbm, nullptr, &at, 0, 0, DBM_NORMAL));
            std::vector<ULONG> pixels;
            for (LONG y = 0; y < 16; ++y)
            {
                for (LONG x = 0; x < 16; ++x)
                {
                    pixels.push_back(ps.Argb(x, y));
                }
            }
            EXPECT_GT(Opaque(pixels), 10);
            glyphs.push_back(pixels);
            // An arrow is narrow at its point and wide at its base.
            switch (id)
            {
            case SBMP_ARROWUP:
                EXPECT_LT(InkOnLine(ps, true, 1), InkOnLine(ps, true, -2));
                break;
            case SBMP_ARROWDOWN:
                EXPECT_LT(InkOnLine(ps, true, -2), InkOnLine(ps, true, 1));
                break;
            case SBMP_ARROWRIGHT:
                EXPECT_LT(InkOnLine(ps, false, 1), InkOnLine(ps, false, -2));
                break;
            case SBMP_ARROWLEFT:
                EXPECT_LT(InkOnLine(ps, false, -2), InkOnLine(ps, false, 1));
                break;
            default:
                break;
            }
            EXPECT_TRUE(GpiDeleteBitmap(hbm));
        }
        for (std::size_t a = 0; a < glyphs.size(); ++a)
        {
            for (std::size_t b = a + 1; b < glyphs.size(); ++b)
            {
                EXPECT_NE(glyphs[a], glyphs[b]) << a + 1 << " and " << b + 1;
            }
        }
    }
    platform::gpi::SetDisplayScale(1);
    EXPECT_EQ(WinGetSysBitmap(HWND_DESKTOP, 0), 0u);
    EXPECT_EQ(WinGetSysBitmap(HWND_DESKTOP, SBMP_COUNT + 1), 0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_PARAMETER_OUT_OF_RANGE);
}

TEST_F(SystemPointerTest, ScreenPSMakesBitmapsOfTheDisplayScale)
{
    platform::gpi::SetDisplayScale(2);
    const HPS hps = WinGetScreenPS(HWND_DESKTOP);
    platform::gpi::SetDisplayScale(1);
    ASSERT_NE(hps, 0u);
    const BITMAPINFOHEADER2 header{sizeof(header), 8, 8, 1, 32};
    const HBITMAP hbm = GpiCreateBitmap(hps, &header, 0, nullptr, nullptr);
    ASSERT_NE(hbm, 0u);
    EXPECT_EQ(platform::gpi::BitmapSurface(hbm)->Scale(), 2);
    ASSERT_EQ(GpiSetBitmap(hps, hbm), 0u);
    const RECTL all{0, 0, 8, 8};
    EXPECT_TRUE(WinFillRect(hps, &all, CLR_RED));

    EXPECT_TRUE(WinReleasePS(hps));
    EXPECT_FALSE(WinReleasePS(hps));
    EXPECT_EQ(GpiCreateBitmap(hps, &header, 0, nullptr, nullptr), 0u);
    // The bitmap outlives the space it was selected into.
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(WinReleasePS(0));
}

// Every system pointer on a light and on a dark ground, and the system
// bitmaps below, at both scales.
TEST_F(SystemPointerTest, SheetOfEveryPictureIsSavedAsPng)
{
    constexpr LONG kCell = 40;
    constexpr LONG kColumns = 10;
    constexpr LONG kRows = 2 * (SPTR_CPTR / kColumns) + 1;
    for (int scale : {1, 2})
    {
        MemoryPS sheet(kColumns * kCell, kRows * kCell, scale, 0xF4F5F7);
        const RECTL dark{0, kCell, kColumns * kCell, 3 * kCell};
        WinFillRect(sheet.hps(), &dark, 0x2E3238);
        for (LONG i = 0; i < SPTR_CPTR; ++i)
        {
            const HPOINTER hptr = WinQuerySysPointer(HWND_DESKTOP, i + 1, FALSE);
            const LONG x = (i % kColumns) * kCell + 4;
            const LONG y = (kRows - 1 - i / kColumns) * kCell + 4;
            EXPECT_TRUE(WinDrawPointer(sheet.hps(), x, y, hptr, DP_NORMAL));
            EXPECT_TRUE(WinDrawPointer(sheet.hps(), x, y - 2 * kCell, hptr, DP_NORMAL));
        }
        platform::gpi::SetDisplayScale(scale);
        for (ULONG id = 1; id <= SBMP_COUNT; ++id)
        {
            const HBITMAP hbm = WinGetSysBitmap(HWND_DESKTOP, id);
            const RECTL at{LONG(id - 1) * kCell + 12, 12, 0, 0};
            EXPECT_TRUE(WinDrawBitmap(sheet.hps(), hbm, nullptr, &at, 0, 0, DBM_NORMAL));
            GpiDeleteBitmap(hbm);
        }
        platform::gpi::SetDisplayScale(1);
        const std::string path =
            testrun::PictureFolder() + "tandrel-system-pointers@" + std::to_string(scale) + "x.png";
        ASSERT_TRUE(platform::gpi::SavePng(sheet.hps(), path.c_str()));
        std::printf("system pointers: %s\n", path.c_str());
    }
}

} // namespace
