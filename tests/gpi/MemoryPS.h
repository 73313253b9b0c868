// A memory presentation space with a bitmap selected, in RGB mode, for
// pixel-level checks of the drawing calls.
#pragma once

#include "gpi/Surface.h"
#include "platform/gpi.h"

#include <gtest/gtest.h>
#include <string>

namespace gpitest
{

class MemoryPS
{
public:
    MemoryPS(LONG cx, LONG cy, int scale = 1, LONG fill = RGB_WHITE) : cx_(cx), cy_(cy)
    {
        hdc_ = platform::gpi::OpenMemoryDC(scale);
        hps_ = GpiCreatePS(0, hdc_, nullptr, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        const BITMAPINFOHEADER2 header{sizeof(BITMAPINFOHEADER2), ULONG(cx), ULONG(cy), 1, 32};
        hbm_ = GpiCreateBitmap(hps_, &header, 0, nullptr, nullptr);
        EXPECT_NE(hbm_, 0u);
        EXPECT_EQ(GpiSetBitmap(hps_, hbm_), 0u);
        EXPECT_TRUE(GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr));
        if (fill >= 0)
        {
            const RECTL all{0, 0, cx, cy};
            EXPECT_TRUE(WinFillRect(hps_, &all, fill));
        }
    }
    ~MemoryPS()
    {
        GpiSetBitmap(hps_, 0);
        GpiDeleteBitmap(hbm_);
        GpiDestroyPS(hps_);
        DevCloseDC(hdc_);
    }
    MemoryPS(const MemoryPS&) = delete;
    MemoryPS& operator=(const MemoryPS&) = delete;

    HPS hps() const { return hps_; }
    HBITMAP hbm() const { return hbm_; }
    LONG cx() const { return cx_; }
    LONG cy() const { return cy_; }

    // Premultiplied 0xAARRGGBB of a logical pixel.
    ULONG Argb(LONG x, LONG y) const
    {
        return platform::gpi::QueryPixel(hps_, x, y).value_or(0xDEADBEEF);
    }
    // 0xRRGGBB of an opaque pixel, -1 for a (partly) transparent one.
    LONG Rgb(LONG x, LONG y) const
    {
        const ULONG argb = Argb(x, y);
        return (argb >> 24) == 0xFF ? LONG(argb & 0xFFFFFF) : -1;
    }
    // '#' where the pixel has the colour, '.' elsewhere, for x0 <= x < x1.
    std::string Row(LONG y, LONG x0, LONG x1, LONG rgb) const
    {
        std::string row;
        for (LONG x = x0; x < x1; ++x)
        {
            row += Rgb(x, y) == rgb ? '#' : '.';
        }
        return row;
    }

private:
    LONG cx_, cy_;
    HDC hdc_ = 0;
    HPS hps_ = 0;
    HBITMAP hbm_ = 0;
};

// One filled trapezoid through its four corners.
inline void FillQuad(HPS hps, LONG color, POINTL a, POINTL b, POINTL c, POINTL d)
{
    GpiSetColor(hps, color);
    GpiBeginPath(hps, 1);
    GpiMove(hps, &a);
    const POINTL rest[] = {b, c, d};
    GpiPolyLine(hps, 3, rest);
    GpiEndPath(hps);
    GpiFillPath(hps, 1, FPATH_ALTERNATE);
}

// The four trapezoids of a bevel of depth d along the edges of r: raised, the
// top and left in `light` and the bottom and right in `dark`.
inline void DrawBevel(HPS hps, const RECTL& rect, LONG d, LONG light, LONG dark)
{
    const LONG l = rect.xLeft, b = rect.yBottom, r = rect.xRight - 1, t = rect.yTop - 1;
    const LONG k = d - 1;
    FillQuad(hps, dark, {r, t}, {r, b}, {r - k, b + k}, {r - k, t - k});
    FillQuad(hps, dark, {r, b}, {l, b}, {l + k, b + k}, {r - k, b + k});
    FillQuad(hps, light, {l, b}, {l, t}, {l + k, t - k}, {l + k, b + k});
    FillQuad(hps, light, {l, t}, {r, t}, {r - k, t - k}, {l + k, t - k});
}

} // namespace gpitest
