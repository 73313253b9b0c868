// Lines, boxes, paths, filled rectangles, borders and bit-block transfers.
#include "gpi/Objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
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

// The pixels of a line from a to b, both included (Bresenham). The ends lie
// within the drawing box, so the arithmetic cannot overflow.
void AppendLinePixels(POINTL a, POINTL b, std::vector<POINTL>& pixels)
{
    const LONG dx = std::abs(b.x - a.x);
    const LONG dy = -std::abs(b.y - a.y);
    const LONG sx = a.x < b.x ? 1 : -1;
    const LONG sy = a.y < b.y ? 1 : -1;
    LONG error = dx + dy;
    POINTL p = a;
    for (;;)
    {
        pixels.push_back(p);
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

// What can show of a surface, with a margin: drawing is cut to it before it
// is rasterised, so coordinates anywhere in the 32-bit range cost no more
// than the surface holds.
RECTL DrawingBox(const PresentationSpace& ps)
{
    constexpr LONG kMargin = 2;
    const LONG width = ps.surface ? ps.surface->Width() : 0;
    const LONG height = ps.surface ? ps.surface->Height() : 0;
    return {-kMargin, -kMargin, width + kMargin, height + kMargin};
}

long long Steps(POINTL a, POINTL b)
{
    return std::max(std::llabs(static_cast<long long>(b.x) - a.x),
                    std::llabs(static_cast<long long>(b.y) - a.y));
}

// The part of the segment a-b that lies in the box (edges included), with
// the number of pixel steps of the whole segment before that part; none when
// the segment misses the box (Liang-Barsky).
struct ClippedSegment
{
    POINTL a;
    POINTL b;
    long long skipped;
};

std::optional<ClippedSegment> ClipSegment(POINTL a, POINTL b, const RECTL& box)
{
    const auto inside = [&](POINTL p)
    { return p.x >= box.xLeft && p.x <= box.xRight && p.y >= box.yBottom && p.y <= box.yTop; };
    if (inside(a) && inside(b))
    {
        return ClippedSegment{a, b, 0};
    }
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    double t0 = 0;
    double t1 = 1;
    const auto cut = [&](double p, double q)
    {
        if (p == 0)
        {
            return q >= 0;
        }
        const double t = q / p;
        if (p < 0)
        {
            t0 = std::max(t0, t);
        }
        else
        {
            t1 = std::min(t1, t);
        }
        return t0 <= t1;
    };
    if (!cut(-dx, a.x - static_cast<double>(box.xLeft)) ||
        !cut(dx, static_cast<double>(box.xRight) - a.x) ||
        !cut(-dy, a.y - static_cast<double>(box.yBottom)) ||
        !cut(dy, static_cast<double>(box.yTop) - a.y))
    {
        return std::nullopt;
    }
    const auto at = [&](double t)
    {
        return POINTL{static_cast<LONG>(std::lround(a.x + t * dx)),
                      static_cast<LONG>(std::lround(a.y + t * dy))};
    };
    ClippedSegment clipped{at(t0), at(t1), 0};
    clipped.a = {std::clamp(clipped.a.x, box.xLeft, box.xRight),
                 std::clamp(clipped.a.y, box.yBottom, box.yTop)};
    clipped.b = {std::clamp(clipped.b.x, box.xLeft, box.xRight),
                 std::clamp(clipped.b.y, box.yBottom, box.yTop)};
    clipped.skipped = Steps(a, clipped.a);
    return clipped;
}

// The pixels of a polyline within the box that its line type draws; a joint
// between two segments counts once, and the line type's cycle runs on over
// the parts outside the box as if they were drawn.
std::vector<POINTL> PolylinePixels(const std::vector<POINTL>& points, const RECTL& box,
                                   LONG lineType)
{
    const std::string_view cycle = LineCycle(lineType);
    const auto drawn = [&](long long index) { return cycle[index % cycle.size()] == '1'; };
    std::vector<POINTL> pixels;
    if (points.size() == 1)
    {
        if (ClipSegment(points.front(), points.front(), box) && drawn(0))
        {
            pixels.push_back(points.front());
        }
        return pixels;
    }
    long long phase = 0; // the index of the segment's first pixel in the whole line
    std::vector<POINTL> segment;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const long long first = i > 0 ? 1 : 0; // the joint belongs to the segment before
        if (auto clipped = ClipSegment(points[i], points[i + 1], box))
        {
            segment.clear();
            AppendLinePixels(clipped->a, clipped->b, segment);
            for (std::size_t k = 0; k < segment.size(); ++k)
            {
                const long long step = clipped->skipped + static_cast<long long>(k);
                if (step >= first && drawn(phase + step - first))
                {
                    pixels.push_back(segment[k]);
                }
            }
        }
        phase += Steps(points[i], points[i + 1]) + 1 - first;
    }
    return pixels;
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
    FillPixels(cr.get(), PolylinePixels(ToSurface(ps, points), DrawingBox(ps), ps.lineType));
    return true;
}

// A figure cut to the box (Sutherland-Hodgman). The fill inside the box
// stays as it was for either fill rule; what the cut adds lies on the box's
// edges, outside the surface.
struct PointD
{
    double x;
    double y;
};

std::vector<PointD> ClipFigure(const std::vector<POINTL>& figure, const RECTL& box)
{
    std::vector<PointD> polygon;
    for (const POINTL& point : figure)
    {
        polygon.push_back({static_cast<double>(point.x), static_cast<double>(point.y)});
    }
    const auto clipEdge = [&](auto inside, auto intersect)
    {
        std::vector<PointD> out;
        for (std::size_t i = 0; i < polygon.size(); ++i)
        {
            const PointD current = polygon[i];
            const PointD previous = polygon[(i + polygon.size() - 1) % polygon.size()];
            if (inside(current))
            {
                if (!inside(previous))
                {
                    out.push_back(intersect(previous, current));
                }
                out.push_back(current);
            }
            else if (inside(previous))
            {
                out.push_back(intersect(previous, current));
            }
        }
        polygon = std::move(out);
    };
    const auto atX = [](double x)
    {
        return [x](PointD p, PointD q) {
            return PointD{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)};
        };
    };
    const auto atY = [](double y)
    {
        return [y](PointD p, PointD q) {
            return PointD{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y};
        };
    };
    const double left = box.xLeft;
    const double right = box.xRight;
    const double bottom = box.yBottom;
    const double top = box.yTop;
    clipEdge([=](PointD p) { return p.x >= left; }, atX(left));
    clipEdge([=](PointD p) { return p.x <= right; }, atX(right));
    clipEdge([=](PointD p) { return p.y >= bottom; }, atY(bottom));
    clipEdge([=](PointD p) { return p.y <= top; }, atY(top));
    return polygon;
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
    const RECTL box = DrawingBox(ps);
    // Interior: the pixels whose centres lie inside the polygon.
    cairo_new_path(cr.get());
    for (const auto& figure : ToSurface(ps, figures))
    {
        const std::vector<PointD> clipped = ClipFigure(figure, box);
        if (clipped.empty())
        {
            continue;
        }
        cairo_move_to(cr.get(), clipped.front().x + 0.5, clipped.front().y + 0.5);
        for (const PointD& point : clipped)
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
        std::vector<POINTL> outline = PolylinePixels(figure, box, LINETYPE_SOLID);
        edges.insert(edges.end(), outline.begin(), outline.end());
    }
    FillPixels(cr.get(), edges);
    return true;
}

LONG Saturated(long long v)
{
    return static_cast<LONG>(std::clamp<long long>(v, std::numeric_limits<LONG>::min(),
                                                   std::numeric_limits<LONG>::max()));
}

// Edges are cut to a range far beyond any surface and well inside the one
// cairo's fixed-point coordinates hold; the part of the rectangle that can
// show stays as it is.
void FillRectangle(cairo_t* cr, long long left, long long bottom, long long right, long long top)
{
    constexpr long long kLimit = kDrawingRange;
    left = std::clamp(left, -kLimit, kLimit);
    right = std::clamp(right, -kLimit, kLimit);
    bottom = std::clamp(bottom, -kLimit, kLimit);
    top = std::clamp(top, -kLimit, kLimit);
    if (left >= right || bottom >= top)
    {
        return;
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, static_cast<double>(left), static_cast<double>(bottom),
                    static_cast<double>(right - left), static_cast<double>(top - bottom));
    cairo_fill(cr);
}

void FillRectangle(cairo_t* cr, const RECTL& rect)
{
    FillRectangle(cr, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop);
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
            const RECTL box{std::min(a.x, b.x), std::min(a.y, b.y),
                            Saturated(std::max(a.x, b.x) + 1LL),
                            Saturated(std::max(a.y, b.y) + 1LL)};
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
    return WithPS(hps, FALSE,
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
                      const long long left = r.xLeft;
                      const long long bottom = r.yBottom;
                      const long long right = r.xRight;
                      const long long top = r.yTop;
                      if (flCmd & DB_INTERIOR)
                      {
                          SetSourceRgb(cr.get(), *back);
                          FillRectangle(cr.get(), left + cx, bottom + cy, right - cx, top - cy);
                      }
                      SetSourceRgb(cr.get(), *fore);
                      FillRectangle(cr.get(), left, top - cy, right, top);
                      FillRectangle(cr.get(), left, bottom, right, bottom + cy);
                      FillRectangle(cr.get(), left, bottom + cy, left + cx, top - cy);
                      FillRectangle(cr.get(), right - cx, bottom + cy, right, top - cy);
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
