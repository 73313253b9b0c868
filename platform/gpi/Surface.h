// The drawing objects behind the handles of gpi.h, for the window system's
// own use: a window's backing surface becomes the target of a presentation
// space in the same way a memory bitmap does.
#pragma once

#include "platform/gpi.h"

#include <cairo.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::gpi
{

// A cairo ARGB32 image surface of width × height logical pixels at a scale
// of 1 or 2 device pixels per logical pixel.
class Surface
{
public:
    // Null when the size or scale is out of range or cairo fails.
    static std::shared_ptr<Surface> Create(LONG width, LONG height, int scale);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    cairo_surface_t* Cairo() const { return surface_; }
    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    int Scale() const { return scale_; }
    // Device pixels, rows from top to bottom, premultiplied 0xAARRGGBB.
    ULONG* Row(int deviceRow) const;
    int DeviceWidth() const { return width_ * scale_; }
    int DeviceHeight() const { return height_ * scale_; }

private:
    Surface(cairo_surface_t* surface, LONG width, LONG height, int scale);

    cairo_surface_t* surface_;
    LONG width_;
    LONG height_;
    int scale_;
};

// The scale of memory device contexts opened without a compatible one; the
// display driver sets it to the display's scale.
void SetDisplayScale(int scale);
int DisplayScale();

// A memory device context of the given scale (1 or 2); 0 on failure.
HDC OpenMemoryDC(int scale);

// A presentation space drawing directly on a surface (a window's backing
// surface). The clip rectangles, in the surface's logical coordinates whatever
// the origin, limit every drawing call (none: the whole surface); 0 on
// failure.
HPS CreateSurfacePS(std::shared_ptr<Surface> surface, std::vector<RECTL> clip = {});
// Replaces the surface clip of such a presentation space (surface
// coordinates).
bool SetSurfaceClip(HPS hps, std::vector<RECTL> clip);
// Puts the point (0, 0) of such a presentation space at `origin` of its
// surface (logical coordinates, lower left origin): every coordinate its calls
// take or return is relative to it, the clip rectangle set by
// GpiIntersectClipRectangle included. A new one has its origin at (0, 0).
bool SetSurfaceOrigin(HPS hps, POINTL origin);

// The surface a presentation space draws on (null without one), and that of a
// bitmap.
std::shared_ptr<Surface> SurfaceOf(HPS hps);
std::shared_ptr<Surface> BitmapSurface(HBITMAP hbm);

// The premultiplied 0xAARRGGBB value of the logical pixel (x, y) of the
// presentation space's coordinates (its lower left device pixel at scale 2).
std::optional<ULONG> QueryPixel(HPS hps, LONG x, LONG y);

} // namespace platform::gpi
