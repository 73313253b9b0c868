// Surfaces, device contexts, presentation spaces, bitmaps, colours and clip.
#include "gpi/Objects.h"

#include "gpi/Snapshot.h"
#include "platform/win.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace platform::gpi
{

namespace
{

// Holds the objects behind device context, presentation space and bitmap handles, and implements
// the Dev and Gpi calls on them. Handle tables give out shared pointers, so an object in use
// outlives its handle. A presentation space draws on a Surface, given at creation or taken from
// the bitmap that GpiSetBitmap selects. Coordinates are logical with y upwards: ToSurface adds the
// origin, DrawingContext flips y and applies the clip, and the surface's device scale leads to
// device pixels. selectionMutex covers the link between bitmap and space, while each space's own
// mutex guards its attributes.
constexpr LONG kMaxSurfaceSide = 16384;
// Read by DevOpenDC when no compatible device context is given; objects already made keep the
// scale they were created with.
std::atomic<int> displayScale{1};
std::mutex selectionMutex; // guards Bitmap::selectedInto and PresentationSpace::bitmap

bool ValidScale(int scale)
{
    return scale == 1 || scale == 2;
}

} // namespace

// ---- surfaces --------------------------------------------------------------

Surface::Surface(cairo_surface_t* surface, LONG width, LONG height, int scale)
    : surface_(surface), width_(width), height_(height), scale_(scale)
{
}

// Releases the reference that Create handed over; a cairo context or pattern still using the
// surface holds its own.
Surface::~Surface()
{
    cairo_surface_destroy(surface_);
}

// Takes logical sizes: 100 by 50 at scale 2 makes an image of 200 by 100 pixels. Returns null for
// a side outside 1 to 16384, a scale other than 1 or 2, or when cairo can't make the image.
std::shared_ptr<Surface> Surface::Create(LONG width, LONG height, int scale)
{
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        !ValidScale(scale))
    {
        return nullptr;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    // cairo reports failure through the status of a non-null surface, which is destroyed like any
    // other.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_set_device_scale(surface, scale, scale);
    return std::shared_ptr<Surface>(new Surface(surface, width, height, scale));
}

// Counts device rows from the top of the image, the opposite of logical y, and checks no bounds.
// Code that writes through the pointer must mark the surface dirty afterwards, and code that reads
// must flush it first.
ULONG* Surface::Row(int deviceRow) const
{
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // ARGB32 rows are 4-byte aligned.
    return reinterpret_cast<ULONG*>(static_cast<void*>(data + std::ptrdiff_t(deviceRow) * stride));
}

void SetDisplayScale(int scale)
{
    if (ValidScale(scale))
    {
        displayScale = scale;
    }
}

int DisplayScale()
{
    return displayScale;
}

// ---- handle tables ---------------------------------------------------------

HandleTable<DeviceContext>& DeviceContexts()
{
    static HandleTable<DeviceContext> table(HandleKind::DeviceContext);
    return table;
}

HandleTable<PresentationSpace>& PresentationSpaces()
{
    static HandleTable<PresentationSpace> table(HandleKind::PresentationSpace);
    return table;
}

HandleTable<Bitmap>& Bitmaps()
{
    static HandleTable<Bitmap> table(HandleKind::Bitmap);
    return table;
}

HDC OpenMemoryDC(int scale)
{
    if (!ValidScale(scale))
    {
        return 0;
    }
    auto dc = std::make_shared<DeviceContext>();
    dc->scale = scale;
    return DeviceContexts().Add(std::move(dc));
}

namespace
{

HPS AddPresentationSpace(std::shared_ptr<PresentationSpace> ps)
{
    // Filled before the space has a handle, so no other thread can see it yet and no lock is
    // needed.
    ps->colorTable = DefaultColorTable();
    return PresentationSpaces().Add(std::move(ps));
}

} // namespace

HPS CreateSurfacePS(std::shared_ptr<Surface> surface, std::vector<RECTL> clip)
{
    if (!surface)
    {
        return 0;
    }
    auto ps = std::make_shared<PresentationSpace>();
    // Read before the next line moves the pointer away.
    ps->scale = surface->Scale();
    ps->surface = std::move(surface);
    ps->surfaceClip = std::move(clip);
    return AddPresentationSpace(std::move(ps));
}

// Replaces the clip of a space made by CreateSurfacePS; one with a device context is refused. The
// rectangles are in surface coordinates, and an empty list means the whole surface, not nothing.
bool SetSurfaceClip(HPS hps, std::vector<RECTL> clip)
{
    auto ps = PresentationSpaces().Find(hps);
    if (!ps || ps->dc)
    {
        return false;
    }
    std::lock_guard lock(ps->mutex);
    ps->surfaceClip = std::move(clip);
    return true;
}

// Sets where the caller's (0, 0) falls on the surface. A clip rectangle from
// GpiIntersectClipRectangle is kept in the caller's coordinates and so moves along, while
// surfaceClip stays where it is.
bool SetSurfaceOrigin(HPS hps, POINTL origin)
{
    auto ps = PresentationSpaces().Find(hps);
    if (!ps || ps->dc)
    {
        return false;
    }
    std::lock_guard lock(ps->mutex);
    ps->origin = origin;
    return true;
}

namespace
{

// v + by, held within the range of LONG however far out a caller's
// coordinates lie.
LONG Shifted(LONG v, long long by)
{
    constexpr long long kLow = std::numeric_limits<LONG>::min();
    constexpr long long kHigh = std::numeric_limits<LONG>::max();
    // Added in long long and clamped, so a coordinate near the limit sticks there instead of
    // wrapping to the other side.
    return LONG(std::clamp(v + by, kLow, kHigh));
}

RECTL Shifted(const RECTL& r, long long dx, long long dy)
{
    return {Shifted(r.xLeft, dx), Shifted(r.yBottom, dy), Shifted(r.xRight, dx),
            Shifted(r.yTop, dy)};
}

} // namespace

// With the origin at (10, 20), the point (5, 5) becomes (15, 25), and FromSurface takes it back. A
// coordinate that was clamped doesn't come back exactly.
POINTL ToSurface(const PresentationSpace& ps, POINTL p)
{
    return {Shifted(p.x, ps.origin.x), Shifted(p.y, ps.origin.y)};
}

RECTL ToSurface(const PresentationSpace& ps, const RECTL& r)
{
    return Shifted(r, ps.origin.x, ps.origin.y);
}

// Clamps each edge on its own, so a rectangle wholly past one side ends with two equal edges and
// is empty.
RECTL WithinDrawingRange(const RECTL& r)
{
    const auto bound = [](LONG v) { return std::clamp(v, -kDrawingRange, kDrawingRange); };
    return {bound(r.xLeft), bound(r.yBottom), bound(r.xRight), bound(r.yTop)};
}

POINTL FromSurface(const PresentationSpace& ps, POINTL p)
{
    // Widened before negating, as the smallest LONG has no positive counterpart in its own type.
    return {Shifted(p.x, -static_cast<long long>(ps.origin.x)),
            Shifted(p.y, -static_cast<long long>(ps.origin.y))};
}

RECTL FromSurface(const PresentationSpace& ps, const RECTL& r)
{
    return Shifted(r, -static_cast<long long>(ps.origin.x), -static_cast<long long>(ps.origin.y));
}

// Hands out a shared pointer copied under the lock, so the surface stays alive even if another
// bitmap is selected afterwards. The lock doesn't cover what the caller then does with the pixels.
std::shared_ptr<Surface> SurfaceOf(HPS hps)
{
    auto ps = PresentationSpaces().Find(hps);
    if (!ps)
    {
        return nullptr;
    }
    std::lock_guard lock(ps->mutex);
    return ps->surface;
}

std::shared_ptr<Surface> BitmapSurface(HBITMAP hbm)
{
    auto bitmap = Bitmaps().Find(hbm);
    return bitmap ? bitmap->surface : nullptr;
}

// Gives the stored 32-bit value, alpha included, at a point in the caller's coordinates. There is
// no value for a bad handle, a space without a surface or a point outside it; the clip plays no
// part.
std::optional<ULONG> QueryPixel(HPS hps, LONG x, LONG y)
{
    std::shared_ptr<Surface> surface;
    POINTL at{x, y};
    {
        auto ps = PresentationSpaces().Find(hps);
        if (!ps)
        {
            return std::nullopt;
        }
        std::lock_guard lock(ps->mutex);
        surface = ps->surface;
        at = ToSurface(*ps, at);
    }
    x = at.x;
    y = at.y;
    if (!surface || x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height())
    {
        return std::nullopt;
    }
    // Drawing may still be pending in cairo, so it is flushed before the memory is read directly.
    cairo_surface_flush(surface->Cairo());
    const int scale = surface->Scale();
    // Turns y around and picks the lowest device row and leftmost device column of the logical
    // pixel. At height 10 and scale 2, y = 0 reads device row 19 and x = 3 reads device column 6.
    return surface->Row((surface->Height() - 1 - y) * scale + scale - 1)[x * scale];
}

bool SavePng(const Surface& surface, const char* path)
{
    return path != nullptr &&
           cairo_surface_write_to_png(surface.Cairo(), path) == CAIRO_STATUS_SUCCESS;
}

bool SavePng(HPS hps, const char* path)
{
    auto surface = SurfaceOf(hps);
    return surface && SavePng(*surface, path);
}

bool SaveBitmapPng(HBITMAP hbm, const char* path)
{
    auto surface = BitmapSurface(hbm);
    return surface && SavePng(*surface, path);
}

// ---- colours ---------------------------------------------------------------

const std::array<LONG, 16>& DefaultColorTable()
{
    static const std::array<LONG, 16> table = {
        0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
        0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
    };
    return table;
}

// Turns a colour number into 0xRRGGBB, or no value. The order matters: special numbers come first,
// then system colours, and what is left is read as an RGB value or a table index, depending on
// rgbMode. foreground matters for CLR_DEFAULT alone, which is black as a foreground and white as a
// background.
std::optional<LONG> ResolveColor(const PresentationSpace& ps, LONG color, bool foreground)
{
    switch (color)
    {
    case CLR_DEFAULT:
        return foreground ? RGB_BLACK : RGB_WHITE;
    case CLR_WHITE:
    case CLR_FALSE:
        return RGB_WHITE;
    case CLR_BLACK:
    case CLR_TRUE:
        return RGB_BLACK;
    default:
        break;
    }
    // The system colours stand for their values in either mode.
    if (color >= SYSCLR_FIRST && color <= SYSCLR_LAST)
    {
        const LONG rgb = WinQuerySysColor(HWND_DESKTOP, color, 0);
        return rgb >= 0 ? std::optional<LONG>(rgb) : std::nullopt;
    }
    if (ps.rgbMode)
    {
        if (color < 0 || color > 0xFFFFFF)
        {
            return std::nullopt;
        }
        return color;
    }
    if (color < 0 || color >= LONG(ps.colorTable.size()))
    {
        return std::nullopt;
    }
    return ps.colorTable[std::size_t(color)];
}

void SetSourceRgb(cairo_t* cr, LONG rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

// ---- drawing context and clip ----------------------------------------------

namespace
{

std::optional<RECTL> Intersect(const RECTL& a, const RECTL& b)
{
    // Takes the larger of the low edges and the smaller of the high ones. Rectangles that merely
    // touch share no pixel: 0 to 10 and 10 to 20 give left 10 and right 10, so no value.
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
            std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop)
    {
        return std::nullopt;
    }
    return r;
}

} // namespace

// Works out the visible area in surface coordinates: each surfaceClip rectangle is cut to the
// surface and then to clipRect, which is shifted by the origin first. The result is empty when
// there is no surface or nothing is left.
std::vector<RECTL> ClipRectangles(const PresentationSpace& ps)
{
    std::vector<RECTL> result;
    if (!ps.surface)
    {
        return result;
    }
    const RECTL whole{0, 0, ps.surface->Width(), ps.surface->Height()};
    std::vector<RECTL> base = ps.surfaceClip.empty() ? std::vector<RECTL>{whole} : ps.surfaceClip;
    for (const RECTL& rect : base)
    {
        auto inside = Intersect(rect, whole);
        if (inside && ps.clipRect)
        {
            inside = Intersect(*inside, ToSurface(ps, *ps.clipRect));
        }
        if (inside)
        {
            result.push_back(*inside);
        }
    }
    return result;
}

// Returns a context in surface coordinates with y upwards, or null without a surface. The origin
// isn't part of its matrix, so points in the caller's coordinates need ToSurface first.
CairoPtr DrawingContext(const PresentationSpace& ps)
{
    if (!ps.surface)
    {
        return nullptr;
    }
    CairoPtr cr(cairo_create(ps.surface->Cairo()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    {
        return nullptr;
    }
    cairo_matrix_t flip;
    // Maps y to height - y: at height 10, y = 0 lands on the bottom edge and y = 10 on the top
    // one. The height is logical because the device scale is applied after this matrix.
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, ps.surface->Height());
    cairo_set_matrix(cr.get(), &flip);
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    // Gathered in one path and clipped once; clipping to each in turn would leave just the part
    // they share.
    for (const RECTL& rect : ClipRectangles(ps))
    {
        cairo_rectangle(cr.get(), rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                        rect.yTop - rect.yBottom);
    }
    // No rectangle means nothing is visible: an empty path clips everything.
    cairo_clip(cr.get());
    return cr;
}

// ---- patterns --------------------------------------------------------------

std::optional<std::array<BYTE, 8>> PatternMask(LONG patternSymbol)
{
    using Mask = std::array<BYTE, 8>;
    // An unknown symbol gives no value, which GpiSetPattern uses as its validity check, so a new
    // symbol has to be added here before it can be set.
    switch (patternSymbol)
    {
    case PATSYM_DEFAULT:
    case PATSYM_SOLID:
        return Mask{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    case PATSYM_NOSHADE:
    case PATSYM_BLANK:
        return Mask{};
    case PATSYM_HALFTONE:
    case PATSYM_DENSE4:
        return Mask{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    case PATSYM_DENSE1:
        return Mask{0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD};
    case PATSYM_DENSE2:
        return Mask{0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF};
    case PATSYM_DENSE3:
        return Mask{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD};
    case PATSYM_DENSE5:
        return Mask{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
    case PATSYM_DENSE6:
        return Mask{0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00};
    case PATSYM_DENSE7:
        return Mask{0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00};
    case PATSYM_DENSE8:
        return Mask{0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    case PATSYM_VERT:
        return Mask{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    case PATSYM_HORIZ:
        return Mask{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    case PATSYM_DIAG1: // rising, wide
        return Mask{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    case PATSYM_DIAG2: // rising, dense
        return Mask{0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    case PATSYM_DIAG3: // falling, wide
        return Mask{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    case PATSYM_DIAG4: // falling, dense
        return Mask{0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
    case PATSYM_HATCH:
        return Mask{0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    case PATSYM_DIAGHATCH:
        return Mask{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    default:
        return std::nullopt;
    }
}

namespace
{

ULONG OpaqueArgb(LONG rgb)
{
    // At full alpha the premultiplied form cairo stores equals the plain colour.
    return 0xFF000000u | ULONG(rgb & 0xFFFFFF);
}

// A repeating pattern of 8 × 8 logical pixels in which a set mask bit gets
// `on` and a clear one `off`.
cairo_pattern_t* CreateMaskSource(const std::array<BYTE, 8>& mask, ULONG on, ULONG off,
                                  cairo_format_t format, int scale)
{
    // The tile is built in device pixels, so each mask bit covers scale by scale of them. For A8
    // the on and off values are ignored; otherwise four bytes a pixel are written.
    const int side = 8 * scale;
    cairo_surface_t* tile = cairo_image_surface_create(format, side, side);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int row = 0; row < side; ++row)
    {
        // Tile rows run downwards in pattern space, which the flipped user
        // space maps to rows counting upwards from y = 0.
        const BYTE bits = mask[std::size_t(row / scale)];
        for (int column = 0; column < side; ++column)
        {
            // Bit 0 is the leftmost column. At scale 2, columns 0 and 1 read bit 0 and column 5
            // reads bit 2.
            const bool set = (bits >> (column / scale)) & 1;
            if (format == CAIRO_FORMAT_A8)
            {
                data[row * stride + column] = set ? 0xFF : 0;
            }
            else
            {
                const ULONG value = set ? on : off;
                std::memcpy(data + row * stride + column * 4, &value, 4);
            }
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern keeps its own reference to the tile.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t matrix;
    // A pattern matrix maps user space to the pattern, so 8 logical pixels span the whole tile of
    // 8 * scale. The tile repeats from user (0, 0), not from the shape being filled, so
    // neighbouring areas line up.
    cairo_matrix_init_scale(&matrix, scale, scale);
    cairo_pattern_set_matrix(pattern, &matrix);
    return pattern;
}

} // namespace

cairo_pattern_t* CreateAreaSource(const PresentationSpace& ps, LONG patternSymbol, LONG foreRgb,
                                  LONG backRgb)
{
    // The caller owns the returned pattern. An unknown symbol takes the solid mask and so fills
    // with the fore colour throughout.
    auto mask = PatternMask(patternSymbol);
    if (!mask)
    {
        mask = PatternMask(PATSYM_SOLID);
    }
    if (patternSymbol == PATSYM_SOLID || patternSymbol == PATSYM_DEFAULT)
    {
        return cairo_pattern_create_rgb(((foreRgb >> 16) & 0xFF) / 255.0,
                                        ((foreRgb >> 8) & 0xFF) / 255.0, (foreRgb & 0xFF) / 255.0);
    }
    // Clear bits get the back colour under BM_OVERPAINT; otherwise 0 makes them fully transparent.
    const ULONG off = ps.backMix == BM_OVERPAINT ? OpaqueArgb(backRgb) : 0;
    return CreateMaskSource(*mask, OpaqueArgb(foreRgb), off, CAIRO_FORMAT_ARGB32, ps.scale);
}

cairo_pattern_t* CreateHalftoneMask(int scale)
{
    return CreateMaskSource(*PatternMask(PATSYM_HALFTONE), 0, 0, CAIRO_FORMAT_A8, scale);
}

void FillPixels(cairo_t* cr, const std::vector<POINTL>& pixels)
{
    if (pixels.empty())
    {
        return;
    }
    // The whole list goes into one path and one fill. Under the winding rule a pixel listed twice
    // is still filled, where even-odd would cancel it. The rule stays set on cr afterwards.
    cairo_new_path(cr);
    for (const POINTL& pixel : pixels)
    {
        cairo_rectangle(cr, pixel.x, pixel.y, 1, 1);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

} // namespace platform::gpi

using namespace platform::gpi;

// ---- device contexts and presentation spaces -------------------------------

HDC DevOpenDC(HAB, LONG lType, PCSZ, LONG, const void*, HDC hdcComp)
{
    // Other types are refused. The scale comes from hdcComp when it is given, which matters later
    // because GpiSetBitmap demands equal scales of bitmap and space.
    if (lType != OD_MEMORY)
    {
        return 0;
    }
    int scale = DisplayScale();
    if (hdcComp != 0)
    {
        auto compatible = DeviceContexts().Find(hdcComp);
        if (!compatible)
        {
            return 0;
        }
        scale = compatible->scale;
    }
    return OpenMemoryDC(scale);
}

BOOL DevCloseDC(HDC hdc)
{
    // Presentation spaces made on it hold their own shared pointer, so the object lasts as long as
    // they do.
    return DeviceContexts().Remove(hdc) ? TRUE : FALSE;
}

HPS GpiCreatePS(HAB, HDC hdc, const SIZEL*, ULONG)
{
    auto dc = DeviceContexts().Find(hdc);
    if (!dc)
    {
        return 0;
    }
    // The space starts without a surface, so DrawingContext yields null until GpiSetBitmap selects
    // a bitmap.
    auto ps = std::make_shared<PresentationSpace>();
    ps->scale = dc->scale;
    ps->dc = std::move(dc);
    return AddPresentationSpace(std::move(ps));
}

BOOL GpiDestroyPS(HPS hps)
{
    auto ps = PresentationSpaces().Remove(hps);
    if (!ps)
    {
        return FALSE;
    }
    // Releases the bitmap the space had selected, which GpiDeleteBitmap would otherwise go on
    // refusing. The comparison with hps leaves a bitmap alone that belongs to another space.
    std::lock_guard lock(selectionMutex);
    if (auto bitmap = Bitmaps().Find(ps->bitmap); bitmap && bitmap->selectedInto == hps)
    {
        bitmap->selectedInto = 0;
    }
    return TRUE;
}

// ---- colours ---------------------------------------------------------------

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            const LONG* alTable)
{
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      if ((flOptions & ~LCOL_RESET) != 0)
                      {
                          return FALSE;
                      }
                      // The reset runs before the format is handled, so LCOLF_CONSECRGB then
                      // replaces entries of a default table rather than of the current one.
                      if (flOptions & LCOL_RESET)
                      {
                          ps.colorTable = DefaultColorTable();
                          ps.rgbMode = false;
                      }
                      switch (lFormat)
                      {
                      case LCOLF_DEFAULT:
                          ps.colorTable = DefaultColorTable();
                          ps.rgbMode = false;
                          return TRUE;
                      case LCOLF_RGB:
                          // The table is left as it is and serves again when a consecutive load,
                          // even one with count 0, ends RGB mode.
                          ps.rgbMode = true;
                          return TRUE;
                      case LCOLF_CONSECRGB:
                          // Checked before an entry is written. With 16 entries, start 14 and
                          // count 2 fill the last two, while count 3 is refused.
                          if (lCount < 0 || lStart < 0 || (lCount > 0 && alTable == nullptr) ||
                              lStart + lCount > LONG(ps.colorTable.size()))
                          {
                              return FALSE;
                          }
                          for (LONG i = 0; i < lCount; ++i)
                          {
                              ps.colorTable[std::size_t(lStart + i)] = alTable[i] & 0xFFFFFF;
                          }
                          ps.rgbMode = false;
                          return TRUE;
                      default:
                          return FALSE;
                      }
                  });
}

namespace
{

// Stores a colour that resolves in the presentation space's colour table.
BOOL SetColorAttribute(HPS hps, LONG lColor, bool foreground, LONG PresentationSpace::*attribute)
{
    // Tests that the number resolves now but stores the number itself, so the colour follows later
    // changes of the table. The member pointer lets the fore and back colour setters share this.
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      if (!ResolveColor(ps, lColor, foreground))
                      {
                          return FALSE;
                      }
                      ps.*attribute = lColor;
                      return TRUE;
                  });
}

} // namespace

BOOL GpiSetColor(HPS hps, LONG lColor)
{
    return SetColorAttribute(hps, lColor, true, &PresentationSpace::color);
}

LONG GpiQueryColor(HPS hps)
{
    return WithPS(hps, CLR_ERROR, [](PresentationSpace& ps) { return ps.color; });
}

BOOL GpiSetBackColor(HPS hps, LONG lColor)
{
    return SetColorAttribute(hps, lColor, false, &PresentationSpace::backColor);
}

LONG GpiQueryBackColor(HPS hps)
{
    return WithPS(hps, CLR_ERROR, [](PresentationSpace& ps) { return ps.backColor; });
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG lColor)
{
    // -1 stands for a bad handle as well as for a colour that doesn't resolve. CLR_DEFAULT is
    // answered as a foreground, so black.
    return WithPS(hps, -1,
                  [&](PresentationSpace& ps) -> LONG
                  { return ResolveColor(ps, lColor, true).value_or(-1); });
}

BOOL GpiSetBackMix(HPS hps, LONG lMixMode)
{
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      // The default is stored as the mode it stands for, so GpiQueryBackMix
                      // reports BM_LEAVEALONE.
                      if (lMixMode == BM_DEFAULT)
                      {
                          lMixMode = BM_LEAVEALONE;
                      }
                      if (lMixMode != BM_OVERPAINT && lMixMode != BM_LEAVEALONE)
                      {
                          return FALSE;
                      }
                      ps.backMix = lMixMode;
                      return TRUE;
                  });
}

LONG GpiQueryBackMix(HPS hps)
{
    return WithPS(hps, GPI_ERROR, [](PresentationSpace& ps) { return ps.backMix; });
}

BOOL GpiSetLineType(HPS hps, LONG lLineType)
{
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      if (lLineType < LINETYPE_DEFAULT || lLineType > LINETYPE_ALTERNATE)
                      {
                          return FALSE;
                      }
                      ps.lineType = lLineType == LINETYPE_DEFAULT ? LINETYPE_SOLID : lLineType;
                      return TRUE;
                  });
}

LONG GpiQueryLineType(HPS hps)
{
    return WithPS(hps, GPI_ERROR, [](PresentationSpace& ps) { return ps.lineType; });
}

BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol)
{
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      if (!PatternMask(lPatternSymbol))
                      {
                          return FALSE;
                      }
                      ps.pattern = lPatternSymbol == PATSYM_DEFAULT ? PATSYM_SOLID : lPatternSymbol;
                      return TRUE;
                  });
}

LONG GpiQueryPattern(HPS hps)
{
    return WithPS(hps, GPI_ERROR, [](PresentationSpace& ps) { return ps.pattern; });
}

// ---- clipping --------------------------------------------------------------

LONG GpiIntersectClipRectangle(HPS hps, const RECTL* prcl)
{
    if (prcl == nullptr)
    {
        return RGN_ERROR;
    }
    return WithPS(hps, RGN_ERROR,
                  [&](PresentationSpace& ps) -> LONG
                  {
                      // Works in the caller's coordinates and can narrow the clip but not widen
                      // it: {0, 0, 10, 10} followed by {5, 5, 20, 20} leaves {5, 5, 10, 10}.
                      // GpiResetClipRectangle lifts the limit.
                      RECTL rect = *prcl;
                      if (ps.clipRect)
                      {
                          rect = Intersect(rect, *ps.clipRect).value_or(RECTL{0, 0, 0, 0});
                      }
                      // An empty or inverted result is stored as an empty rectangle, not as no
                      // rectangle, because an unset clipRect means no restriction.
                      if (rect.xLeft >= rect.xRight || rect.yBottom >= rect.yTop)
                      {
                          rect = RECTL{0, 0, 0, 0};
                      }
                      ps.clipRect = rect;
                      return rect.xLeft < rect.xRight ? RGN_RECT : RGN_NULL;
                  });
}

BOOL GpiResetClipRectangle(HPS hps)
{
    return WithPS(hps, FALSE,
                  [](PresentationSpace& ps) -> BOOL
                  {
                      ps.clipRect.reset();
                      return TRUE;
                  });
}

LONG GpiQueryClipBox(HPS hps, RECTL* prcl)
{
    if (prcl == nullptr)
    {
        return RGN_ERROR;
    }
    return WithPS(hps, RGN_ERROR,
                  [&](PresentationSpace& ps) -> LONG
                  {
                      // Takes in the surface bounds and surfaceClip as well as clipRect. Without a
                      // surface the list is empty and the answer is RGN_NULL.
                      std::vector<RECTL> rects = ClipRectangles(ps);
                      if (rects.empty())
                      {
                          *prcl = RECTL{0, 0, 0, 0};
                          return RGN_NULL;
                      }
                      // Grows to the smallest rectangle round them, gaps included: {0, 0, 10, 10}
                      // and {20, 5, 30, 8} give {0, 0, 30, 10}.
                      RECTL box = rects.front();
                      for (const RECTL& r : rects)
                      {
                          box.xLeft = std::min(box.xLeft, r.xLeft);
                          box.yBottom = std::min(box.yBottom, r.yBottom);
                          box.xRight = std::max(box.xRight, r.xRight);
                          box.yTop = std::max(box.yTop, r.yTop);
                      }
                      *prcl = FromSurface(ps, box);
                      return RGN_RECT;
                  });
}

// ---- bitmaps ---------------------------------------------------------------

namespace
{

// cairo's ARGB32 holds channels already multiplied by alpha. Adding 127 before the division rounds
// to the nearest: for 0x80FF0000 the red is (255 * 128 + 127) / 255 = 128, giving 0x80800000.
ULONG Premultiply(ULONG argb)
{
    const ULONG alpha = argb >> 24;
    auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * alpha + 127) / 255); };
    return (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Expects width * height pixels of four bytes, bottom row first and with no padding between rows;
// the buffer's size can't be checked here. Each source pixel is repeated over scale by scale
// device pixels.
void LoadInitData(Surface& surface, const BYTE* data)
{
    const int scale = surface.Scale();
    const LONG width = surface.Width();
    for (int deviceRow = 0; deviceRow < surface.DeviceHeight(); ++deviceRow)
    {
        // At height 3 and scale 2, device rows 0 and 1 read source row 2, and device rows 4 and 5
        // read source row 0.
        const LONG logicalRowFromBottom = surface.Height() - 1 - deviceRow / scale;
        const BYTE* source = data + std::size_t(logicalRowFromBottom) * std::size_t(width) * 4;
        ULONG* target = surface.Row(deviceRow);
        for (int x = 0; x < surface.DeviceWidth(); ++x)
        {
            ULONG value;
            // Copied as bytes, since the caller's data need not be aligned for ULONG.
            std::memcpy(&value, source + std::size_t(x / scale) * 4, 4);
            target[x] = Premultiply(value);
        }
    }
    cairo_surface_mark_dirty(surface.Cairo());
}

} // namespace

HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmp, ULONG flOptions,
                        const void* pbInitData, const void*)
{
    // The unsigned sizes are bounded here, before the casts to LONG below. A bit count of 0 is
    // accepted like 32.
    if (pbmp == nullptr || pbmp->cx == 0 || pbmp->cy == 0 || pbmp->cx > ULONG(kMaxSurfaceSide) ||
        pbmp->cy > ULONG(kMaxSurfaceSide) || (pbmp->cBitCount != 0 && pbmp->cBitCount != 32) ||
        ((flOptions & CBM_INIT) && pbInitData == nullptr))
    {
        return 0;
    }
    auto ps = PresentationSpaces().Find(hps);
    if (!ps)
    {
        return 0;
    }
    // The space lends its scale and nothing more; the bitmap isn't selected into it. Without
    // CBM_INIT the pixels start at zero, fully transparent.
    auto surface = Surface::Create(LONG(pbmp->cx), LONG(pbmp->cy), ps->scale);
    if (!surface)
    {
        return 0;
    }
    if (flOptions & CBM_INIT)
    {
        LoadInitData(*surface, static_cast<const BYTE*>(pbInitData));
    }
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->surface = std::move(surface);
    return Bitmaps().Add(std::move(bitmap));
}

BOOL GpiDeleteBitmap(HBITMAP hbm)
{
    // Held over both the test and the removal, so the bitmap can't be selected in between.
    std::lock_guard lock(selectionMutex);
    auto bitmap = Bitmaps().Find(hbm);
    if (!bitmap || bitmap->selectedInto != 0)
    {
        return FALSE; // a selected bitmap is deselected first
    }
    Bitmaps().Remove(hbm);
    return TRUE;
}

HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm)
{
    auto ps = PresentationSpaces().Find(hps);
    if (!ps || !ps->dc)
    {
        return HBM_ERROR;
    }
    // Takes both mutexes together in a way that avoids deadlock, whichever order other threads
    // use.
    std::scoped_lock lock(selectionMutex, ps->mutex);
    std::shared_ptr<Bitmap> bitmap;
    if (hbm != 0)
    {
        bitmap = Bitmaps().Find(hbm);
        // What can fail is tested before the first change, so HBM_ERROR leaves the old selection
        // in place. Selecting again the bitmap this space already has is allowed.
        if (!bitmap || (bitmap->selectedInto != 0 && bitmap->selectedInto != hps) ||
            bitmap->surface->Scale() != ps->scale)
        {
            return HBM_ERROR;
        }
    }
    const HBITMAP previous = ps->bitmap;
    // The old bitmap is released before the new one is marked. When both are the same, the other
    // order would leave it marked free while still selected.
    if (auto old = Bitmaps().Find(previous))
    {
        old->selectedInto = 0;
    }
    ps->bitmap = hbm;
    // With hbm 0 the space is left without a surface.
    ps->surface = bitmap ? bitmap->surface : nullptr;
    if (bitmap)
    {
        bitmap->selectedInto = hps;
    }
    // A deleted bitmap can't stay selected, so a stale previous handle reads 0.
    return Bitmaps().Contains(previous) ? previous : 0;
}

// Reports the logical size: a bitmap of 100 by 50 at scale 2 holds 200 by 100 device pixels but
// answers 100 by 50.
BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData)
{
    auto bitmap = Bitmaps().Find(hbm);
    if (!bitmap || pbmpData == nullptr)
    {
        return FALSE;
    }
    *pbmpData = BITMAPINFOHEADER2{sizeof(BITMAPINFOHEADER2), ULONG(bitmap->surface->Width()),
                                  ULONG(bitmap->surface->Height()), 1, 32};
    return TRUE;
}
