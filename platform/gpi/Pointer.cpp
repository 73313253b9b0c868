// Pointers and icons from resources, WinDrawPointer and WinDrawBitmap.
#include "gpi/Pointer.h"

#include "gpi/Objects.h"
#include "gpi/SystemPointers.h"
#include "platform/dos.h"

#include <algorithm>
#include <cstring>

namespace platform::gpi
{

namespace
{

// Logical side length of a pointer as drawn; DP_MINI halves it to 16.
constexpr LONG kIconSide = 32;

HandleTable<Pointer>& Pointers()
{
    // Built on the first call, so the order in which other sources' statics are set up doesn't
    // matter.
    static HandleTable<Pointer> table(HandleKind::Pointer);
    return table;
}

std::shared_ptr<Surface> ImageFromPixels(const res::PointerImage& image)
{
    // The byte count must match the dimensions exactly, because the copy below trusts it: a 32 by
    // 32 picture needs 4096 bytes. Widening before multiplying keeps large dimensions from
    // overflowing an int.
    if (image.cx == 0 || image.cy == 0 ||
        image.pixels.size() != std::size_t(image.cx) * std::size_t(image.cy) * 4)
    {
        return nullptr;
    }
    auto surface = Surface::Create(image.cx, image.cy, 1);
    if (!surface)
    {
        return nullptr;
    }
    // Rows are copied one at a time, since a row of the surface may take more memory than its
    // pixels fill.
    const std::size_t rowBytes = std::size_t(image.cx) * 4;
    for (int row = 0; row < image.cy; ++row)
    {
        // Both run from the top row down, as little-endian 0xAARRGGBB.
        std::memcpy(surface->Row(row), image.pixels.data() + std::size_t(row) * rowBytes, rowBytes);
    }
    // Cairo has to be told that the pixels changed behind its back, or it may go on using stale
    // contents.
    cairo_surface_mark_dirty(surface->Cairo());
    return surface;
}

// A copy with inverted colours (the alpha stays).
std::shared_ptr<Surface> Inverted(const Surface& source)
{
    // Taking over the scale gives the copy the same device size, so the loops can use one set of
    // bounds for both surfaces.
    auto copy = Surface::Create(source.Width(), source.Height(), source.Scale());
    if (!copy)
    {
        return nullptr;
    }
    // Finishes pending cairo drawing before the pixels are read directly.
    cairo_surface_flush(source.Cairo());
    for (int row = 0; row < source.DeviceHeight(); ++row)
    {
        const ULONG* in = source.Row(row);
        ULONG* out = copy->Row(row);
        for (int x = 0; x < source.DeviceWidth(); ++x)
        {
            // Premultiplied: a channel c of alpha a inverts to a - c.
            const ULONG alpha = in[x] >> 24;
            // The multiplication puts alpha in all three channels, so one subtraction inverts them
            // together. No channel borrows from its neighbour as long as c <= a: alpha 0x80 with
            // 0x204060 gives 0x808080 - 0x204060 = 0x604020.
            const ULONG rgb = (alpha * 0x010101u) - (in[x] & 0xFFFFFF);
            out[x] = (alpha << 24) | rgb;
        }
    }
    cairo_surface_mark_dirty(copy->Cairo());
    return copy;
}

// Paints `image` (source rectangle in its logical pixels, y downwards) into
// the logical target rectangle, optionally through the halftone mask.
void PaintImage(PresentationSpace& ps, cairo_t* cr, const Surface& image, double srcX, double srcY,
                double srcW, double srcH, const RECTL& target, bool halftone)
{
    const LONG width = target.xRight - target.xLeft;
    const LONG height = target.yTop - target.yBottom;
    if (halftone)
    {
        // The picture goes to a temporary layer first, so that the mask can be applied to the
        // finished result.
        cairo_push_group(cr);
    }
    cairo_save(cr);
    // Drops the y flip of DrawingContext, which would turn the image upside down. The clip is not
    // affected by the matrix and stays in force.
    cairo_identity_matrix(cr);
    // The target counts y upwards, cairo now downwards: with a surface 100 high, a yTop of 40
    // starts 60 below the top edge.
    cairo_translate(cr, target.xLeft, ps.surface->Height() - target.yTop);
    // Divides by the source size, so callers must pass a source that is not empty.
    cairo_scale(cr, width / srcW, height / srcH);
    // Shifts the image so that the wanted part begins at (0, 0), where the rectangle below is
    // filled.
    cairo_set_source_surface(cr, image.Cairo(), -srcX, -srcY);
    // Enlarging replicates pixels, as bitmaps always did; only a reduction
    // (a larger picture of an icon) is filtered.
    const bool reduced =
        width * ps.scale < srcW * image.Scale() || height * ps.scale < srcH * image.Scale();
    // The comparison is in device pixels. A picture 64 wide drawn 32 logical pixels wide is
    // reduced at scale 1 (32 < 64), but matches exactly at scale 2 and is then copied unfiltered.
    cairo_pattern_set_filter(cairo_get_source(cr),
                             reduced ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, srcW, srcH);
    cairo_fill(cr);
    // Must come before the group is popped, as saves and restores have to balance within a group.
    cairo_restore(cr);
    if (halftone)
    {
        cairo_pop_group_to_source(cr);
        cairo_pattern_t* mask = CreateHalftoneMask(ps.scale);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    }
}

} // namespace

HPOINTER CreatePointer(std::vector<PointerPicture> pictures, LONG systemId)
{
    // BestPicture relies on at least one picture, and the sort below dereferences each image, so
    // neither an empty list nor a null image gets past here.
    if (pictures.empty() ||
        std::any_of(pictures.begin(), pictures.end(), [](const auto& p) { return !p.image; }))
    {
        return 0;
    }
    // Ascending width is what lets BestPicture stop at the first picture that is large enough.
    std::sort(pictures.begin(), pictures.end(),
              [](const auto& a, const auto& b) { return a.image->Width() < b.image->Width(); });
    auto pointer = std::make_shared<Pointer>();
    pointer->pictures = std::move(pictures);
    pointer->systemId = systemId;
    return Pointers().Add(std::move(pointer));
}

HPOINTER CreatePointer(const std::vector<res::PointerImage>& images)
{
    std::vector<PointerPicture> pictures;
    for (const res::PointerImage& image : images)
    {
        auto surface = ImageFromPixels(image);
        if (!surface)
        {
            // One unusable picture fails the whole pointer; the surfaces made so far are released
            // with the vector.
            return 0;
        }
        pictures.push_back({std::move(surface), {image.xHotspot, image.yHotspot}});
    }
    return CreatePointer(std::move(pictures));
}

HPOINTER LoadPointer(HMODULE hmod, ULONG id)
{
    ULONG size = 0;
    PVOID data = nullptr;
    if (DosQueryResourceSize(hmod, RT_POINTER, id, &size) != NO_ERROR ||
        DosGetResource(hmod, RT_POINTER, id, &data) != NO_ERROR)
    {
        return 0;
    }
    // The queried size bounds what the parser may read from the resource.
    auto images = res::ParsePointer(res::Bytes(static_cast<const std::byte*>(data), size));
    return images ? CreatePointer(*images) : 0;
}

std::shared_ptr<const Pointer> FindPointer(HPOINTER hptr)
{
    return Pointers().Find(hptr);
}

// `side` is in device pixels. Picks the narrowest picture at least that wide, else the widest: of
// widths 32 and 64, a side of 40 gives 64, and so does 100. The reference is valid only as long as
// the pointer lives.
const PointerPicture& BestPicture(const Pointer& pointer, int side)
{
    for (const PointerPicture& picture : pointer.pictures)
    {
        if (picture.image->Width() >= side)
        {
            return picture;
        }
    }
    return pointer.pictures.back();
}

// Chooses the picture as WinDrawPointer does for this side and scale, then shrinks or enlarges its
// hot spot to match. A hot spot at x = 10 in a picture 64 wide lands at 10 * 32 / 64 = 5 for a
// side of 32; fractions are cut off.
POINTL HotSpot(const Pointer& pointer, LONG side, int scale)
{
    const PointerPicture& picture = BestPicture(pointer, int(side) * scale);
    const LONG width = picture.image->Width();
    return {picture.hotspot.x * side / width, picture.hotspot.y * side / width};
}

} // namespace platform::gpi

using namespace platform::gpi;

BOOL WinDestroyPointer(HPOINTER hptr)
{
    // Shared system pointers are refused, since other users still hold the same handle.
    if (IsSharedSystemPointer(hptr))
    {
        return FALSE;
    }
    return Pointers().Remove(hptr) ? TRUE : FALSE;
}

BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs)
{
    // This reference keeps the pictures alive until drawing ends, even if the handle is destroyed
    // meanwhile.
    auto pointer = Pointers().Find(hptr);
    if (!pointer || (fs & ~(DP_HALFTONED | DP_INVERTED | DP_MINI)) != 0)
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      CairoPtr cr = DrawingContext(ps);
                      if (!cr)
                      {
                          return FALSE;
                      }
                      const LONG side = (fs & DP_MINI) ? kIconSide / 2 : kIconSide;
                      // At scale 2 a full-size pointer asks for a picture 64 wide, so the finer
                      // picture is used where there is one.
                      const PointerPicture& picture = BestPicture(*pointer, side * ps.scale);
                      std::shared_ptr<Surface> image = picture.image;
                      if (fs & DP_INVERTED)
                      {
                          // Works on a copy; the pointer's own picture must stay unchanged for
                          // later draws.
                          image = Inverted(*image);
                          if (!image)
                          {
                              return FALSE;
                          }
                      }
                      // (x, y) is the lower left corner of the drawn square; the hot spot plays no
                      // part here.
                      PaintImage(ps, cr.get(), *image, 0, 0, image->Width(), image->Height(),
                                 ToSurface(ps, RECTL{x, y, x + side, y + side}), fs & DP_HALFTONED);
                      return TRUE;
                  });
}

BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* prclSrc, const RECTL* prclDst, LONG, LONG,
                   ULONG fl)
{
    auto bitmap = Bitmaps().Find(hbm);
    if (!bitmap || prclDst == nullptr ||
        (fl & ~(DBM_INVERT | DBM_HALFTONE | DBM_STRETCH | DBM_IMAGEATTRS)) != 0)
    {
        return FALSE;
    }
    std::shared_ptr<Surface> image = bitmap->surface;
    const RECTL whole{0, 0, image->Width(), image->Height()};
    const RECTL source = prclSrc != nullptr ? *prclSrc : whole;
    // The source must lie wholly inside the bitmap and not be empty, which also keeps the divisors
    // in PaintImage above zero.
    if (source.xLeft < 0 || source.yBottom < 0 || source.xRight > whole.xRight ||
        source.yTop > whole.yTop || source.xLeft >= source.xRight || source.yBottom >= source.yTop)
    {
        return FALSE;
    }
    RECTL target = *prclDst;
    // Without DBM_STRETCH only the lower left corner of the target counts: a source 10 by 20 drawn
    // at (5, 5) ends at (15, 25), whatever the caller gave as the other corner.
    if (!(fl & DBM_STRETCH))
    {
        target.xRight = target.xLeft + (source.xRight - source.xLeft);
        target.yTop = target.yBottom + (source.yTop - source.yBottom);
    }
    if (target.xLeft >= target.xRight || target.yBottom >= target.yTop)
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      CairoPtr cr = DrawingContext(ps);
                      // A bitmap can't be drawn onto itself, as the same surface would be read and
                      // written at once.
                      if (!cr || ps.surface == image)
                      {
                          return FALSE;
                      }
                      std::shared_ptr<Surface> drawn = image;
                      if (fl & DBM_INVERT)
                      {
                          drawn = Inverted(*image);
                          if (!drawn)
                          {
                              return FALSE;
                          }
                      }
                      // PaintImage wants the source's top edge counted downwards: in a bitmap 100
                      // high, a yTop of 40 becomes 60.
                      PaintImage(ps, cr.get(), *drawn, source.xLeft, image->Height() - source.yTop,
                                 source.xRight - source.xLeft, source.yTop - source.yBottom,
                                 ToSurface(ps, target), fl & DBM_HALFTONE);
                      return TRUE;
                  });
}
