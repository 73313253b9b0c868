// Icons from the program's resources, WinDrawPointer, WinDrawBitmap, and a
// composite snapshot saved as PNG.
#include "gpi/Pointer.h"

#include "MemoryPS.h"
#include "gpi/Snapshot.h"
#include "platform/dos.h"
#include "platform/resfmt.h"
#include "support/TestRun.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using gpitest::MemoryPS;

namespace
{

constexpr ULONG kProgramIcon = 1;
constexpr ULONG kFrames[] = {1003, 1010, 1004, 1005, 1006, 1007, 1008, 1009};

std::vector<res::PointerImage> ResourceImages(ULONG id)
{
    ULONG size = 0;
    PVOID data = nullptr;
    EXPECT_EQ(DosQueryResourceSize(0, RT_POINTER, id, &size), NO_ERROR);
    EXPECT_EQ(DosGetResource(0, RT_POINTER, id, &data), NO_ERROR);
    auto images = res::ParsePointer(res::Bytes(static_cast<const std::byte*>(data), size));
    return images ? *images : std::vector<res::PointerImage>{};
}

ULONG ImagePixel(const res::PointerImage& image, int column, int rowFromTop)
{
    ULONG value;
    std::memcpy(
        &value,
        image.pixels.data() + (std::size_t(rowFromTop) * image.cx + std::size_t(column)) * 4, 4);
    return value;
}

const res::PointerImage& ImageOfSize(const std::vector<res::PointerImage>& images, int side)
{
    for (const auto& image : images)
    {
        if (image.cx == side)
        {
            return image;
        }
    }
    ADD_FAILURE() << "no image of " << side << " pixels";
    return images.front();
}

class PointerFixture : public testing::Test
{
protected:
    void TearDown() override
    {
        for (HPOINTER pointer : pointers_)
        {
            EXPECT_TRUE(WinDestroyPointer(pointer));
        }
    }
    HPOINTER Load(ULONG id)
    {
        HPOINTER pointer = platform::gpi::LoadPointer(0, id);
        EXPECT_NE(pointer, 0u) << id;
        if (pointer != 0)
        {
            pointers_.push_back(pointer);
        }
        return pointer;
    }

private:
    std::vector<HPOINTER> pointers_;
};

// At scale 1 the 32-pixel picture is drawn as it is; at scale 2 the 64-pixel
// one, one device pixel per image pixel.
TEST_F(PointerFixture, ProgramIconDrawsItsPictureOfTheRightSize)
{
    const auto images = ResourceImages(kProgramIcon);
    ASSERT_GE(images.size(), 4u);
    HPOINTER icon = Load(kProgramIcon);
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        MemoryPS ps(40, 40, scale, -1); // transparent
        ASSERT_TRUE(WinDrawPointer(ps.hps(), 4, 3, icon, DP_NORMAL));
        const res::PointerImage& image = ImageOfSize(images, 32 * scale);
        auto surface = platform::gpi::SurfaceOf(ps.hps());
        cairo_surface_flush(surface->Cairo());
        int differences = 0;
        for (int row = 0; row < 32 * scale; ++row)
        {
            // The icon's top row is logical row 3 + 31.
            const int deviceRow = (40 - 3 - 32) * scale + row;
            for (int x = 0; x < 32 * scale; ++x)
            {
                differences += surface->Row(deviceRow)[4 * scale + x] != ImagePixel(image, x, row);
            }
        }
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(ps.Argb(3, 3), 0u);  // left of the icon
        EXPECT_EQ(ps.Argb(4, 35), 0u); // above it
    }
}

TEST_F(PointerFixture, TheEightFramesLoadAndDiffer)
{
    std::vector<std::vector<ULONG>> drawn;
    for (ULONG id : kFrames)
    {
        SCOPED_TRACE(id);
        HPOINTER frame = Load(id);
        MemoryPS ps(32, 32, 1, -1);
        ASSERT_TRUE(WinDrawPointer(ps.hps(), 0, 0, frame, DP_NORMAL));
        std::vector<ULONG> pixels;
        int opaque = 0;
        for (LONG y = 0; y < 32; ++y)
        {
            for (LONG x = 0; x < 32; ++x)
            {
                pixels.push_back(ps.Argb(x, y));
                opaque += (ps.Argb(x, y) >> 24) == 0xFF;
            }
        }
        EXPECT_GT(opaque, 50);
        drawn.push_back(pixels);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        EXPECT_NE(drawn[i], drawn[(i + 1) % drawn.size()]) << i;
    }
}

TEST_F(PointerFixture, HalftonedAndInvertedLooks)
{
    HPOINTER icon = Load(kProgramIcon);
    MemoryPS normal(32, 32, 1, -1);
    MemoryPS halftoned(32, 32, 1, -1);
    MemoryPS inverted(32, 32, 1, -1);
    MemoryPS mini(32, 32, 1, -1);
    WinDrawPointer(normal.hps(), 0, 0, icon, DP_NORMAL);
    WinDrawPointer(halftoned.hps(), 0, 0, icon, DP_HALFTONED);
    WinDrawPointer(inverted.hps(), 0, 0, icon, DP_INVERTED);
    WinDrawPointer(mini.hps(), 0, 0, icon, DP_MINI);
    for (LONG y = 0; y < 32; ++y)
    {
        for (LONG x = 0; x < 32; ++x)
        {
            const ULONG pixel = normal.Argb(x, y);
            EXPECT_EQ(halftoned.Argb(x, y), (x + y) % 2 == 0 ? pixel : 0u) << x << "," << y;
            const ULONG alpha = pixel >> 24;
            const ULONG invertedRgb = alpha * 0x010101u - (pixel & 0xFFFFFF);
            EXPECT_EQ(inverted.Argb(x, y), (alpha << 24) | invertedRgb) << x << "," << y;
            if (x >= 16 || y >= 16)
            {
                EXPECT_EQ(mini.Argb(x, y), 0u) << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(WinDrawPointer(normal.hps(), 0, 0, icon, 0x80));
}

TEST_F(PointerFixture, BestPictureAndHotSpot)
{
    HPOINTER icon = Load(kProgramIcon);
    auto pointer = platform::gpi::FindPointer(icon);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(platform::gpi::BestPicture(*pointer, 16).image->Width(), 16);
    EXPECT_EQ(platform::gpi::BestPicture(*pointer, 40).image->Width(), 48);
    EXPECT_EQ(platform::gpi::BestPicture(*pointer, 64).image->Width(), 64);
    EXPECT_EQ(platform::gpi::BestPicture(*pointer, 200).image->Width(), 64);
    EXPECT_EQ(platform::gpi::LoadPointer(0, 4242), 0u);
    EXPECT_EQ(platform::gpi::LoadPointer(7, kProgramIcon), 0u);
}

TEST(PointerDataTest, DamagedImagesMakeNoPointer)
{
    const std::vector<std::byte> tooShort(8);
    res::PointerImage image{4, 4, 0, 0, res::Bytes(tooShort)};
    EXPECT_EQ(platform::gpi::CreatePointer(std::vector<res::PointerImage>{image}), 0u);
    EXPECT_EQ(platform::gpi::CreatePointer(std::vector<res::PointerImage>{}), 0u);
}

HBITMAP QuadBitmap(HPS hps)
{
    // Bottom row first: red, green / blue, white.
    const ULONG pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), 2, 2, 1, 32};
    return GpiCreateBitmap(hps, &header, CBM_INIT, pixels, nullptr);
}

TEST(WinDrawBitmapTest, DrawsAtThePointOrStretched)
{
    MemoryPS ps(8, 8);
    HBITMAP hbm = QuadBitmap(ps.hps());
    ASSERT_NE(hbm, 0u);
    const RECTL at{1, 2, 0, 0};
    ASSERT_TRUE(WinDrawBitmap(ps.hps(), hbm, nullptr, &at, 0, 0, DBM_NORMAL | DBM_IMAGEATTRS));
    EXPECT_EQ(ps.Rgb(1, 2), 0xFF0000);
    EXPECT_EQ(ps.Rgb(2, 2), 0x00FF00);
    EXPECT_EQ(ps.Rgb(1, 3), 0x0000FF);
    EXPECT_EQ(ps.Rgb(3, 2), RGB_WHITE);
    EXPECT_EQ(ps.Rgb(1, 4), RGB_WHITE);

    const RECTL stretched{4, 4, 8, 8};
    ASSERT_TRUE(WinDrawBitmap(ps.hps(), hbm, nullptr, &stretched, 0, 0, DBM_STRETCH));
    EXPECT_EQ(ps.Row(4, 4, 8, 0xFF0000), "##..");
    EXPECT_EQ(ps.Row(5, 4, 8, 0x00FF00), "..##");
    EXPECT_EQ(ps.Row(7, 4, 8, 0x0000FF), "##..");

    const RECTL part{1, 0, 2, 2}; // the right column
    const RECTL there{0, 0, 0, 0};
    ASSERT_TRUE(WinDrawBitmap(ps.hps(), hbm, &part, &there, 0, 0, DBM_INVERT));
    EXPECT_EQ(ps.Rgb(0, 0), 0xFF00FF);
    EXPECT_EQ(ps.Rgb(0, 1), 0x000000);
    EXPECT_EQ(ps.Rgb(1, 0), RGB_WHITE);

    const RECTL outside{1, 0, 3, 2};
    EXPECT_FALSE(WinDrawBitmap(ps.hps(), hbm, &outside, &there, 0, 0, DBM_NORMAL));
    EXPECT_FALSE(WinDrawBitmap(ps.hps(), hbm, nullptr, nullptr, 0, 0, DBM_NORMAL));
    EXPECT_FALSE(WinDrawBitmap(ps.hps(), ps.hbm(), nullptr, &there, 0, 0, DBM_NORMAL));
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
}

TEST(WinDrawBitmapTest, HalftoneKeepsEveryOtherPixel)
{
    MemoryPS ps(4, 4, 1, 0x000000);
    HBITMAP hbm = QuadBitmap(ps.hps());
    const RECTL all{0, 0, 4, 4};
    ASSERT_TRUE(WinDrawBitmap(ps.hps(), hbm, nullptr, &all, 0, 0, DBM_STRETCH | DBM_HALFTONE));
    for (LONG y = 0; y < 4; ++y)
    {
        for (LONG x = 0; x < 4; ++x)
        {
            EXPECT_EQ(ps.Rgb(x, y) == 0, (x + y) % 2 == 1) << x << "," << y;
        }
    }
    GpiDeleteBitmap(hbm);
}

// The picture of a button: a raised bevel, a centred icon drawn through a
// memory presentation space and copied in, and a label with a mnemonic.
void DrawComposite(const MemoryPS& ps, HPOINTER icon)
{
    const HPS hps = ps.hps();
    GpiSetBackMix(hps, BM_OVERPAINT);
    const RECTL all{0, 0, ps.cx(), ps.cy()};
    WinFillRect(hps, &all, 0xCCCCCC);
    const RECTL button{4, 4, 52, 52};
    gpitest::DrawBevel(hps, button, 3, 0xFFFFFF, 0x808080);

    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    HDC compatible = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, hdc);
    DevCloseDC(hdc);
    HPS memory = GpiCreatePS(0, compatible, nullptr, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), 42, 42, 1, 32};
    HBITMAP hbm = GpiCreateBitmap(memory, &header, 0, nullptr, nullptr);
    GpiSetBitmap(memory, hbm);
    GpiCreateLogColorTable(memory, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(memory, 0x808080);
    GpiSetBackColor(memory, 0xCCCCCC);
    GpiSetBackMix(memory, BM_OVERPAINT);
    GpiSetPattern(memory, PATSYM_DENSE6);
    const POINTL origin{0, 0}, corner{41, 41};
    GpiMove(memory, &origin);
    GpiBox(memory, DRO_FILL, &corner, 0, 0);
    WinDrawPointer(memory, 5, 5, icon, DP_NORMAL);
    const POINTL blit[] = {{7, 7}, {49, 49}, {0, 0}};
    GpiBitBlt(hps, memory, 3, blit, ROP_SRCCOPY, BBO_IGNORE);
    GpiSetBitmap(memory, 0);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(memory);
    DevCloseDC(compatible);

    GpiSetBackMix(hps, BM_LEAVEALONE);
    GpiSetFontNameSize(hps, "10.Helv Bold");
    RECTL text{56, 30, ps.cx() - 2, 52};
    WinDrawText(hps, -1, "~Search", &text, 0x000080, 0xCCCCCC, DT_MNEMONIC | DT_VCENTER);
    GpiSetFontNameSize(hps, "12.Times New Roman Italic");
    text = RECTL{56, 4, ps.cx() - 2, 28};
    WinDrawText(hps, -1, "Disabled", &text, 0x000000, 0xCCCCCC, DT_VCENTER | DT_HALFTONE);
    GpiSetColor(hps, 0x000000);
    GpiSetLineType(hps, LINETYPE_ALTERNATE);
    const POINTL focus[] = {{2, 2}, {53, 2}, {53, 53}, {2, 53}, {2, 2}};
    GpiMove(hps, &focus[0]);
    GpiPolyLine(hps, 4, focus + 1);
}

TEST_F(PointerFixture, CompositeSnapshotIsSavedAsPng)
{
    HPOINTER icon = Load(kFrames[0]);
    for (int scale : {1, 2})
    {
        platform::gpi::SetDisplayScale(scale);
        MemoryPS ps(140, 56, scale);
        DrawComposite(ps, icon);
        const std::string path =
            testrun::PictureFolder() + "tandrel-gpi-composite@" + std::to_string(scale) + "x.png";
        ASSERT_TRUE(platform::gpi::SavePng(ps.hps(), path.c_str()));
        ASSERT_TRUE(platform::gpi::SaveBitmapPng(ps.hbm(), path.c_str()));
        EXPECT_EQ(ps.Rgb(0, 0), 0xCCCCCC);
        EXPECT_EQ(ps.Rgb(4, 51), 0xFFFFFF); // bevel light, top left
        EXPECT_EQ(ps.Rgb(51, 4), 0x808080); // bevel dark, bottom right
    }
    platform::gpi::SetDisplayScale(1);
    EXPECT_FALSE(platform::gpi::SavePng(HPS(0), "never.png"));
}

} // namespace
