// Lines, boxes, paths, filled rectangles, borders and bit-block transfers.
#include "gpi/Objects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::gpi
{

namespace
{

// The on (1) and off (0) pixels of one cycle of a line type.
std::string_view LineCycle(LONG lineType)
{
    switch (lineType)
    {
    case LINETYPE_DOT:
        return "100";
    case LINETYPE_SHORTDASH:
        return "11110000";
    case LINETYPE_DASHDOT:
        return "1111110010";
    case LINETYPE_DOUBLEDOT:
        return "101000";
    case LINETYPE_LONGDASH:
        return "111111110000";
    case LINETYPE_DASHDOUBLEDOT:
        return "111111001010";
    case LINETYPE_INVISIBLE:
        return "0";
    case LINETYPE_ALTERNATE:
        return "10";
    default:
        return "1";
    }
}

// The pixels of a line from a to b, both included (Bresenham).
void AppendLinePixels(POINTL a, POINTL b, bool skipFirst, std::vector<POINTL>& pixels)
{
    const LONG dx = std::abs(b.x - a.x);
    const LONG dy = -std::abs(b.y - a.y);
    const LONG sx = a.x < b.x ? 1 : -1;
    const LONG sy = a.y < b.y ? 1 : -1;
    LONG error = dx + dy;
    POINTL p = a;
    bool first = true;
    for (;;)
    {
        if (!(first && skipFirst))
        {
            pixels.push_back(p);
        }
        first = false;
        if (p.x == b.x && p.y == b.y)
        {
            break;
        }
        const LONG twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx)
        {
            error += dx;
            p.y += sy;
        }
    }
}

// The pixels of a polyline; a joint between two segments counts once.
std::vector<POINTL> PolylinePixels(const std::vector<POINTL>& points)
{
    std::vector<POINTL> pixels;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        AppendLinePixels(points[i], points[i + 1], i > 0, pixels);
    }
    if (points.size() == 1)
    {
        pixels.push_back(points.front());
    }
    return pixels;
}

std::vector<POINTL> ApplyLineType(const std::vector<POINTL>& pixels, LONG lineType)
{
    const std::string_view cycle = LineCycle(lineType);
    std::vector<POINTL> on;
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        if (cycle[i % cycle.size()] == '1')
        {
            on.push_back(pixels[i]);
        }
    }
    return on;
}

std::vector<POINTL> ToSurface(const PresentationSpace& ps, std::vector<POINTL> points)
{
    for (POINTL& point : points)
    {
        point = ToSurface(ps, point);
    }
    return points;
}

// The points and figures are the presentation space's coordinates.
bool DrawPolyline(PresentationSpace& ps, const std::vector<POINTL>& points)
{
    auto color = ResolveColor(ps, ps.color, true);
    CairoPtr cr = DrawingContext(ps);
    if (!cr || !color)
    {
        return false;
    }
    SetSourceRgb(cr.get(), *color);
    FillPixels(cr.get(), ApplyLineType(PolylinePixels(ToSurface(ps, points)), ps.lineType));
    return true;
}

std::vector<std::vector<POINTL>> ToSurface(const PresentationSpace& ps,
                                           std::vector<std::vector<POINTL>> figures)
{
    for (std::vector<POINTL>& figure : figures)
    {
        figure = ToSurface(ps, std::move(figure));
    }
    return figures;
}

bool SetAreaSource(const PresentationSpace& ps, cairo_t* cr)
{
    auto fore = ResolveColor(ps, ps.color, true);
    auto back = ResolveColor(ps, ps.backColor, false);
    if (!fore || !back)
    {
        return false;
    }
    cairo_pattern_t* source = CreateAreaSource(ps, ps.pattern, *fore, *back);
    cairo_set_source(cr, source);
    cairo_pattern_destroy(source);
    return true;
}

// Fills closed figures with the area pattern, their edges included.
bool FillFigures(PresentationSpace& ps, const std::vector<std::vector<POINTL>>& figures,
                 cairo_fill_rule_t rule)
{
    CairoPtr cr = DrawingContext(ps);
    if (!cr || !SetAreaSource(ps, cr.get()))
    {
        return false;
    }
    // Interior: the pixels whose centres lie inside the polygon.
    cairo_new_path(cr.get());
    for (const auto& figure : ToSurface(ps, figures))
    {
        if (figure.empty())
        {
            continue;
        }
        cairo_move_to(cr.get(), figure.front().x + 0.5, figure.front().y + 0.5);
        for (const POINTL& point : figure)
        {
            cairo_line_to(cr.get(), point.x + 0.5, point.y + 0.5);
        }
        cairo_close_path(cr.get());
    }
    cairo_set_fill_rule(cr.get(), rule);
    cairo_fill(cr.get());
    // Edges: every pixel of the closed outline.
    std::vector<POINTL> edges;
    for (auto figure : ToSurface(ps, figures))
    {
        if (figure.empty())
        {
            continue;
        }
        figure.push_back(figure.front());
        std::vector<POINTL> outline = PolylinePixels(figure);
        edges.insert(edges.end(), outline.begin(), outline.end());
    }
    FillPixels(cr.get(), edges);
    return true;
}

void FillRectangle(cairo_t* cr, const RECTL& rect)
{
    if (rect.xLeft >= rect.xRight || rect.yBottom >= rect.yTop)
    {
        return;
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                    rect.yTop - rect.yBottom);
    cairo_fill(cr);
}

std::vector<POINTL>& CurrentFigure(PresentationSpace& ps)
{
    if (ps.figures.empty())
    {
        ps.figures.push_back({ps.position});
    }
    return ps.figures.back();
}

} // namespace

} // namespace platform::gpi

using namespace platform::gpi;

BOOL GpiMove(HPS hps, const POINTL* pptl)
{
    if (pptl == nullptr)
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      ps.position = *pptl;
                      if (ps.inPath)
                      {
                          ps.figures.push_back({*pptl});
                      }
                      return TRUE;
                  });
}

BOOL GpiQueryCurrentPosition(HPS hps, POINTL* pptl)
{
    if (pptl == nullptr)
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      *pptl = ps.position;
                      return TRUE;
                  });
}

LONG GpiPolyLine(HPS hps, LONG lCount, const POINTL* aptl)
{
    if (lCount < 0 || (lCount > 0 && aptl == nullptr))
    {
        return GPI_ERROR;
    }
    return WithPS(hps, GPI_ERROR,
                  [&](PresentationSpace& ps) -> LONG
                  {
                      if (lCount == 0)
                      {
                          return GPI_OK;
                      }
                      if (ps.inPath)
                      {
                          std::vector<POINTL>& figure = CurrentFigure(ps);
                          figure.insert(figure.end(), aptl, aptl + lCount);
                          ps.position = aptl[lCount - 1];
                          return GPI_OK;
                      }
                      std::vector<POINTL> points{ps.position};
                      points.insert(points.end(), aptl, aptl + lCount);
                      ps.position = aptl[lCount - 1];
                      return DrawPolyline(ps, points) ? GPI_OK : GPI_ERROR;
                  });
}

LONG GpiLine(HPS hps, const POINTL* pptl)
{
    return GpiPolyLine(hps, 1, pptl);
}

LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound)
{
    if (pptl == nullptr || lHRound != 0 || lVRound != 0 || lControl < DRO_FILL ||
        lControl > DRO_OUTLINEFILL)
    {
        return GPI_ERROR;
    }
    return WithPS(
        hps, GPI_ERROR,
        [&](PresentationSpace& ps) -> LONG
        {
            if (ps.inPath)
            {
                return GPI_ERROR;
            }
            const POINTL a = ps.position;
            const POINTL b = *pptl;
            const RECTL box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                            std::max(a.y, b.y) + 1};
            if (lControl & DRO_FILL)
            {
                CairoPtr cr = DrawingContext(ps);
                if (!cr || !SetAreaSource(ps, cr.get()))
                {
                    return GPI_ERROR;
                }
                FillRectangle(cr.get(), ToSurface(ps, box));
            }
            if ((lControl & DRO_OUTLINE) && !DrawPolyline(ps, {a, {b.x, a.y}, b, {a.x, b.y}, a}))
            {
                return GPI_ERROR;
            }
            // The current position stays at the starting corner.
            return GPI_OK;
        });
}

BOOL GpiBeginPath(HPS hps, LONG lPath)
{
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      if (lPath != 1 || ps.inPath)
                      {
                          return FALSE;
                      }
                      ps.inPath = true;
                      ps.figures.clear();
                      ps.path.clear();
                      return TRUE;
                  });
}

BOOL GpiEndPath(HPS hps)
{
    return WithPS(hps, FALSE,
                  [](PresentationSpace& ps) -> BOOL
                  {
                      if (!ps.inPath)
                      {
                          return FALSE;
                      }
                      ps.inPath = false;
                      ps.path = std::move(ps.figures);
                      ps.figures.clear();
                      return TRUE;
                  });
}

BOOL GpiCloseFigure(HPS hps)
{
    return WithPS(hps, FALSE,
                  [](PresentationSpace& ps) -> BOOL
                  {
                      if (!ps.inPath || ps.figures.empty())
                      {
                          return FALSE;
                      }
                      const POINTL start = ps.figures.back().front();
                      ps.figures.back().push_back(start);
                      ps.figures.push_back({start});
                      ps.position = start;
                      return TRUE;
                  });
}

LONG GpiFillPath(HPS hps, LONG lPath, LONG lOptions)
{
    return WithPS(hps, GPI_ERROR,
                  [&](PresentationSpace& ps) -> LONG
                  {
                      if (lPath != 1 || ps.inPath ||
                          (lOptions != FPATH_ALTERNATE && lOptions != FPATH_WINDING))
                      {
                          return GPI_ERROR;
                      }
                      auto figures = std::move(ps.path);
                      ps.path.clear();
                      const auto rule = lOptions == FPATH_WINDING ? CAIRO_FILL_RULE_WINDING
                                                                  : CAIRO_FILL_RULE_EVEN_ODD;
                      return FillFigures(ps, figures, rule) ? GPI_OK : GPI_ERROR;
                  });
}

LONG GpiStrokePath(HPS hps, LONG lPath, ULONG flOptions)
{
    return WithPS(hps, GPI_ERROR,
                  [&](PresentationSpace& ps) -> LONG
                  {
                      if (lPath != 1 || ps.inPath || flOptions != 0)
                      {
                          return GPI_ERROR;
                      }
                      auto figures = std::move(ps.path);
                      ps.path.clear();
                      for (const auto& figure : figures)
                      {
                          if (figure.size() > 1 && !DrawPolyline(ps, figure))
                          {
                              return GPI_ERROR;
                          }
                      }
                      return GPI_OK;
                  });
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor)
{
    if (prcl == nullptr)
    {
        return FALSE;
    }
    return WithPS(hps, FALSE,
                  [&](PresentationSpace& ps) -> BOOL
                  {
                      auto color = ResolveColor(ps, lColor, false);
                      CairoPtr cr = DrawingContext(ps);
                      if (!cr || !color)
                      {
                          return FALSE;
                      }
                      SetSourceRgb(cr.get(), *color);
                      FillRectangle(cr.get(), ToSurface(ps, *prcl));
                      return TRUE;
                  });
}

BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG flCmd)
{
    if (prcl == nullptr || cx < 0 || cy < 0 || (flCmd & ~DB_INTERIOR) != 0)
    {
        return FALSE;
    }
    return WithPS(
        hps, FALSE,
        [&](PresentationSpace& ps) -> BOOL
        {
            auto fore = ResolveColor(ps, clrFore, true);
            auto back = ResolveColor(ps, clrBack, false);
            CairoPtr cr = DrawingContext(ps);
            if (!cr || !fore || !back)
            {
                return FALSE;
            }
            const RECTL r = ToSurface(ps, *prcl);
            if (flCmd & DB_INTERIOR)
            {
                SetSourceRgb(cr.get(), *back);
                FillRectangle(cr.get(), {r.xLeft + cx, r.yBottom + cy, r.xRight - cx, r.yTop - cy});
            }
            SetSourceRgb(cr.get(), *fore);
            FillRectangle(cr.get(), {r.xLeft, r.yTop - cy, r.xRight, r.yTop});
            FillRectangle(cr.get(), {r.xLeft, r.yBottom, r.xRight, r.yBottom + cy});
            FillRectangle(cr.get(), {r.xLeft, r.yBottom + cy, r.xLeft + cx, r.yTop - cy});
            FillRectangle(cr.get(), {r.xRight - cx, r.yBottom + cy, r.xRight, r.yTop - cy});
            return TRUE;
        });
}

// ---- bit-block transfer ----------------------------------------------------

namespace
{

ULONG Rop(LONG rop, ULONG pattern, ULONG source, ULONG destination)
{
    ULONG result = 0;
    for (int minterm = 0; minterm < 8; ++minterm)
    {
        if (rop & (1 << minterm))
        {
            result |= ((minterm & 4) ? pattern : ~pattern) & ((minterm & 2) ? source : ~source) &
                      ((minterm & 1) ? destination : ~destination);
        }
    }
    return result;
}

struct BlitGeometry
{
    RECTL target;
    RECTL source;
};

// Copies (or combines) source device pixels into the target's clip, nearest
// pixel when the sizes or scales differ.
void Blit(PresentationSpace& target, const Surface& source, const BlitGeometry& g, LONG rop)
{
    Surface& out = *target.surface;
    const int st = out.Scale();
    const int ss = source.Scale();
    const LONG tw = (g.target.xRight - g.target.xLeft) * st;
    const LONG th = (g.target.yTop - g.target.yBottom) * st;
    const LONG sw = (g.source.xRight - g.source.xLeft) * ss;
    const LONG sh = (g.source.yTop - g.source.yBottom) * ss;
    cairo_surface_flush(out.Cairo());
    cairo_surface_flush(source.Cairo());

    // A blit within one surface reads the pixels as they were before it.
    std::vector<ULONG> copy;
    const bool same = &source == &out;
    if (same)
    {
        copy.resize(std::size_t(source.DeviceWidth()) * std::size_t(source.DeviceHeight()));
        for (int row = 0; row < source.DeviceHeight(); ++row)
        {
            std::memcpy(&copy[std::size_t(row) * std::size_t(source.DeviceWidth())],
                        source.Row(row), std::size_t(source.DeviceWidth()) * 4);
        }
    }
    auto sourcePixel = [&](LONG column, LONG row) -> ULONG
    {
        return same ? copy[std::size_t(row) * std::size_t(source.DeviceWidth()) +
                           std::size_t(column)]
                    : source.Row(int(row))[column];
    };
    const ULONG pattern = 0xFF000000u | ULONG(ResolveColor(target, target.color, true).value_or(0));

    for (const RECTL& clip : ClipRectangles(target))
    {
        const LONG x0 = std::max(clip.xLeft, g.target.xLeft) * st;
        const LONG x1 = std::min(clip.xRight, g.target.xRight) * st;
        const LONG y0 = std::max(clip.yBottom, g.target.yBottom) * st;
        const LONG y1 = std::min(clip.yTop, g.target.yTop) * st;
        for (LONG y = y0; y < y1; ++y) // device rows counted from the bottom
        {
            const LONG sy = g.source.yBottom * ss + (y - g.target.yBottom * st) * sh / th;
            if (sy < 0 || sy >= source.DeviceHeight())
            {
                continue;
            }
            const LONG sourceRow = source.DeviceHeight() - 1 - sy;
            ULONG* row = out.Row(int(out.DeviceHeight() - 1 - y));
            for (LONG x = x0; x < x1; ++x)
            {
                const LONG sx = g.source.xLeft * ss + (x - g.target.xLeft * st) * sw / tw;
                if (sx < 0 || sx >= source.DeviceWidth())
                {
                    continue;
                }
                const ULONG s = sourcePixel(sx, sourceRow);
                row[x] = rop == ROP_SRCCOPY ? s : (Rop(rop, pattern, s, row[x]) | 0xFF000000u);
            }
        }
    }
    cairo_surface_mark_dirty(out.Cairo());
}

} // namespace

LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL* aptl, LONG lRop,
               ULONG flOptions)
{
    if (aptl == nullptr || (lCount != 3 && lCount != 4) || lRop < 0 || lRop > 0xFF ||
        (flOptions & ~BBO_IGNORE) != 0)
    {
        return GPI_ERROR;
    }
    auto target = PresentationSpaces().Find(hpsTarget);
    auto source = PresentationSpaces().Find(hpsSource);
    if (!target || !source)
    {
        return GPI_ERROR;
    }
    BlitGeometry g;
    g.target = {aptl[0].x, aptl[0].y, aptl[1].x, aptl[1].y};
    if (lCount == 4)
    {
        g.source = {aptl[2].x, aptl[2].y, aptl[3].x, aptl[3].y};
    }
    else
    {
        g.source = {aptl[2].x, aptl[2].y, aptl[2].x + (aptl[1].x - aptl[0].x),
                    aptl[2].y + (aptl[1].y - aptl[0].y)};
    }
    if (g.target.xLeft >= g.target.xRight || g.target.yBottom >= g.target.yTop ||
        g.source.xLeft >= g.source.xRight || g.source.yBottom >= g.source.yTop)
    {
        return GPI_ERROR;
    }
    auto run = [&]() -> LONG
    {
        if (!target->surface || !source->surface)
        {
            return GPI_ERROR;
        }
        const BlitGeometry onSurfaces{ToSurface(*target, g.target), ToSurface(*source, g.source)};
        Blit(*target, *source->surface, onSurfaces, lRop);
        return GPI_OK;
    };
    if (target == source)
    {
        std::lock_guard lock(target->mutex);
        return run();
    }
    std::scoped_lock lock(target->mutex, source->mutex);
    return run();
}
