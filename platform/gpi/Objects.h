// The objects behind HDC, HPS and HBITMAP, shared by the drawing sources.
#pragma once

#include "common/HandleTable.h"
#include "gpi/Surface.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace platform::gpi
{

struct DeviceContext
{
    int scale = 1;
};

struct Bitmap
{
    std::shared_ptr<Surface> surface;
    HPS selectedInto = 0;
};

class Font;

struct PresentationSpace
{
    std::mutex mutex;
    std::shared_ptr<DeviceContext> dc; // null for a surface presentation space
    int scale = 1;
    std::shared_ptr<Surface> surface;
    HBITMAP bitmap = 0;
    std::vector<RECTL> surfaceClip; // surface coordinates; empty: the whole surface
    POINTL origin{0, 0};            // where the space's (0, 0) lies on the surface
    std::optional<RECTL> clipRect;  // the space's coordinates

    bool rgbMode = false;
    std::array<LONG, 16> colorTable{};
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG backMix = BM_LEAVEALONE;
    LONG lineType = LINETYPE_SOLID;
    LONG pattern = PATSYM_SOLID;
    POINTL position{0, 0};

    bool inPath = false;
    std::vector<std::vector<POINTL>> figures;
    std::vector<std::vector<POINTL>> path; // the figures of the ended path

    std::shared_ptr<Font> font;
};

HandleTable<DeviceContext>& DeviceContexts();
HandleTable<PresentationSpace>& PresentationSpaces();
HandleTable<Bitmap>& Bitmaps();

// The operation's answer on the presentation space, under its lock; `failure`
// when the handle is not that of a live presentation space.
template <typename Operation>
std::invoke_result_t<Operation, PresentationSpace&>
WithPS(HPS hps, std::invoke_result_t<Operation, PresentationSpace&> failure, Operation operation)
{
    auto ps = PresentationSpaces().Find(hps);
    if (!ps)
    {
        return failure;
    }
    std::lock_guard lock(ps->mutex);
    return operation(*ps);
}

// A point or rectangle of the presentation space's coordinates in those of
// its surface, and back. Every call converts at its entry, so what lies
// behind it draws in surface coordinates only.
POINTL ToSurface(const PresentationSpace& ps, POINTL p);
RECTL ToSurface(const PresentationSpace& ps, const RECTL& r);
POINTL FromSurface(const PresentationSpace& ps, POINTL p);
RECTL FromSurface(const PresentationSpace& ps, const RECTL& r);

// Coordinates beyond this distance from the origin lie far outside every
// surface; drawing cuts them to it, which keeps the arithmetic behind the
// calls and cairo's fixed-point coordinates in range.
inline constexpr LONG kDrawingRange = 1 << 21;
RECTL WithinDrawingRange(const RECTL& r);

// The default colour table.
const std::array<LONG, 16>& DefaultColorTable();

// 0xRRGGBB of a colour value in the presentation space's colour mode;
// foreground tells what CLR_DEFAULT means (black, else white).
std::optional<LONG> ResolveColor(const PresentationSpace& ps, LONG color, bool foreground);

// A cairo context on the presentation space's surface with the clip applied
// and y flipped, so that user space is the logical PM coordinates; null
// without a surface. Antialiasing is off, so integer rectangles fill whole
// pixels.
struct CairoDeleter
{
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
CairoPtr DrawingContext(const PresentationSpace& ps);

// The clip of the presentation space as rectangles in the surface's logical
// coordinates (the surface rectangle without clipping).
std::vector<RECTL> ClipRectangles(const PresentationSpace& ps);

void SetSourceRgb(cairo_t* cr, LONG rgb);

// An 8 × 8 mask of a pattern symbol: bit x of row y is set where the pattern
// draws in the foreground colour (rows count upwards from y = 0).
std::optional<std::array<BYTE, 8>> PatternMask(LONG patternSymbol);
// A cairo source for the pattern in the colours of the presentation space;
// background pixels are transparent unless the back mix is BM_OVERPAINT.
cairo_pattern_t* CreateAreaSource(const PresentationSpace& ps, LONG patternSymbol, LONG foreRgb,
                                  LONG backRgb);
// The halftone mask: every other pixel, as a cairo pattern for cairo_mask.
cairo_pattern_t* CreateHalftoneMask(int scale);

// Fills the listed logical pixels with the current source.
void FillPixels(cairo_t* cr, const std::vector<POINTL>& pixels);

} // namespace platform::gpi
