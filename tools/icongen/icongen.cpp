// tandrel-icongen: draws the program icon and the frames of the search animation with cairo and
// writes them as PNG files into a directory. Every size is drawn from the vectors, never scaled.

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <system_error>

namespace
{

struct Colour
{
    double r, g, b, a = 1.0;
};

constexpr Colour hex(unsigned rgb, double alpha = 1.0)
{
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

namespace palette
{
constexpr Colour paperTop = hex(0xffffff);
constexpr Colour paperBottom = hex(0xe9eef5);
constexpr Colour paperEdge = hex(0x6a7b90);
constexpr Colour foldFace = hex(0xd3dce8);
constexpr Colour textLine = hex(0x9eacbd);
constexpr Colour titleLine = hex(0x5c8fc4);
constexpr Colour shadow = hex(0x1c2a3a, 0.16);
constexpr Colour glassCentre = hex(0xd8ecfc, 0.18);
constexpr Colour glassRim = hex(0x6fa8dc, 0.42);
constexpr Colour glassShine = hex(0xffffff, 0.85);
constexpr Colour rimLight = hex(0x4f8fcc);
constexpr Colour rimDark = hex(0x1f4e7e);
constexpr Colour handleLight = hex(0x56606c);
constexpr Colour handleDark = hex(0x262c34);
constexpr Colour handleShine = hex(0xffffff, 0.28);
constexpr Colour collar = hex(0x9aa6b4);
} // namespace palette

void setColour(cairo_t* cr, const Colour& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void addStop(cairo_pattern_t* pattern, double offset, const Colour& c)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
}

struct Point
{
    double x, y;
};

// The sheet of paper. Edges lie on pixel boundaries; `edge` is the outline width in pixels.
struct Page
{
    double left, top, right, bottom;
    double fold;
    double edge;
    int lineCount;
    double linePitch;
    double lineThickness;
    bool shadow;
};

struct Glass
{
    Point centre;
    double radius; // outer edge of the rim
    double rim;
    double handleAngle; // radians, screen coordinates (y down)
    double handleLength;
    double handleWidth;
    double magnification; // 1 draws no magnified page inside the lens
    bool shine;
    bool shadow;
    bool pixelHandle; // only for a handle at 45 degrees down right
};

struct Picture
{
    Page page;
    Glass glass;
};

// How far inside a pixel-aligned edge a stroke of this width runs so that it covers whole pixels.
double strokeInset(double width)
{
    return width / 2.0;
}

void pagePath(cairo_t* cr, const Page& p, double inset)
{
    const double l = p.left + inset, t = p.top + inset;
    const double r = p.right - inset, b = p.bottom - inset;
    const double f = p.fold - inset * (std::numbers::sqrt2 - 1.0);
    cairo_new_path(cr);
    cairo_move_to(cr, l, t);
    cairo_line_to(cr, r - f, t);
    cairo_line_to(cr, r, t + f);
    cairo_line_to(cr, r, b);
    cairo_line_to(cr, l, b);
    cairo_close_path(cr);
}

void drawPageShadow(cairo_t* cr, const Page& p)
{
    // A soft shadow below and right of the sheet, built from a few widening translucent copies.
    const double reach = p.edge * 1.5;
    for (int i = 3; i >= 1; --i)
    {
        const double grow = reach * i / 3.0;
        cairo_save(cr);
        cairo_translate(cr, grow * 0.4, grow * 0.8);
        pagePath(cr, p, -grow * 0.3);
        Colour c = palette::shadow;
        c.a /= 2.0;
        setColour(cr, c);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void drawPaper(cairo_t* cr, const Page& p)
{
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, p.top, 0, p.bottom);
    addStop(fill, 0.0, palette::paperTop);
    addStop(fill, 1.0, palette::paperBottom);
    pagePath(cr, p, 0.0);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
}

void drawTextLines(cairo_t* cr, const Page& p)
{
    const double marginX = std::round((p.right - p.left) * 0.14);
    const double left = p.left + std::max(marginX, p.edge + 1.0);
    const double right = p.right - std::max(marginX, p.edge + 1.0);
    double y = p.top + std::round(p.fold * 0.55);
    // Line widths vary as text does; the first line is a heading, short and coloured.
    static constexpr double lengths[] = {0.5, 1.0, 0.85, 1.0, 0.7, 1.0, 0.95, 1.0, 0.9, 1.0, 0.75};
    for (int i = 0; i < p.lineCount; ++i)
    {
        double lineRight = left + (right - left) * lengths[i % std::size(lengths)];
        // The folded corner leaves less room at the top right.
        const double foldLimit = p.right - p.fold + (y - p.top) - p.edge - 1.0;
        lineRight = std::min(lineRight, foldLimit);
        cairo_rectangle(cr, left, y, std::round(lineRight - left), p.lineThickness);
        setColour(cr, i == 0 ? palette::titleLine : palette::textLine);
        cairo_fill(cr);
        y += p.linePitch;
    }
}

void drawPageOutline(cairo_t* cr, const Page& p)
{
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_width(cr, p.edge);
    pagePath(cr, p, strokeInset(p.edge));
    setColour(cr, palette::paperEdge);
    cairo_stroke(cr);
}

void drawFold(cairo_t* cr, const Page& p)
{
    const double in = strokeInset(p.edge);
    const double cornerX = p.right - p.fold + in;
    const double cornerY = p.top + p.fold - in;
    cairo_new_path(cr);
    cairo_move_to(cr, cornerX, p.top + in);
    cairo_line_to(cr, cornerX, cornerY);
    cairo_line_to(cr, p.right - in, cornerY);
    cairo_close_path(cr);
    setColour(cr, palette::foldFace);
    cairo_fill_preserve(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, p.edge);
    setColour(cr, palette::paperEdge);
    cairo_stroke(cr);
}

void drawPage(cairo_t* cr, const Page& p)
{
    drawPaper(cr, p);
    drawTextLines(cr, p);
    drawPageOutline(cr, p);
    drawFold(cr, p);
}

Point along(const Point& from, double angle, double distance)
{
    return {from.x + std::cos(angle) * distance, from.y + std::sin(angle) * distance};
}

// Small handles are a staircase of whole pixels: an antialiased diagonal this thin just blurs.
void drawPixelHandle(cairo_t* cr, const Glass& g)
{
    const double diagonal = std::numbers::sqrt2 / 2.0;
    const double first = std::floor(g.centre.x + (g.radius - g.rim * 0.5) * diagonal);
    const double last = std::floor(g.centre.x + (g.radius + g.handleLength) * diagonal) - 1.0;
    for (double p = first; p <= last; p += 1.0)
    {
        cairo_rectangle(cr, p, p, 2.0, 2.0);
    }
    setColour(cr, palette::handleDark);
    cairo_fill(cr);
}

void strokeLine(cairo_t* cr, Point from, Point to, double width, cairo_line_cap_t cap)
{
    cairo_set_line_cap(cr, cap);
    cairo_set_line_width(cr, width);
    cairo_new_path(cr);
    cairo_move_to(cr, from.x, from.y);
    cairo_line_to(cr, to.x, to.y);
    cairo_stroke(cr);
}

void drawHandle(cairo_t* cr, const Glass& g)
{
    if (g.pixelHandle)
    {
        drawPixelHandle(cr, g);
        return;
    }

    const double halfPi = std::numbers::pi / 2.0;
    const Point start = along(g.centre, g.handleAngle, g.radius - g.rim * 0.5);
    const Point end = along(g.centre, g.handleAngle, g.radius + g.handleLength);

    // Shaded across its width, lit from the upper left, so the grip looks round.
    const Point lit = along(start, g.handleAngle - halfPi, g.handleWidth / 2.0);
    const Point unlit = along(start, g.handleAngle + halfPi, g.handleWidth / 2.0);
    cairo_pattern_t* shade = cairo_pattern_create_linear(lit.x, lit.y, unlit.x, unlit.y);
    addStop(shade, 0.0, palette::handleLight);
    addStop(shade, 1.0, palette::handleDark);
    cairo_set_source(cr, shade);
    strokeLine(cr, start, end, g.handleWidth, CAIRO_LINE_CAP_ROUND);
    cairo_pattern_destroy(shade);

    if (g.handleWidth < 6.0)
    {
        return;
    }
    // Large handles get a metal collar at the rim and a glint along the grip.
    const Point collarEnd = along(g.centre, g.handleAngle, g.radius + g.handleLength * 0.22);
    setColour(cr, palette::collar);
    strokeLine(cr, start, collarEnd, g.handleWidth * 1.08, CAIRO_LINE_CAP_BUTT);

    const double glintOffset = g.handleWidth * 0.22;
    const Point glintStart = along(along(collarEnd, g.handleAngle, g.handleWidth * 0.4),
                                   g.handleAngle - halfPi, glintOffset);
    const Point glintEnd =
        along(along(end, g.handleAngle, -g.handleWidth * 0.1), g.handleAngle - halfPi, glintOffset);
    setColour(cr, palette::handleShine);
    strokeLine(cr, glintStart, glintEnd, g.handleWidth * 0.16, CAIRO_LINE_CAP_ROUND);
}

void drawMagnifiedPage(cairo_t* cr, const Glass& g, const Page& page)
{
    cairo_save(cr);
    cairo_translate(cr, g.centre.x, g.centre.y);
    cairo_scale(cr, g.magnification, g.magnification);
    cairo_translate(cr, -g.centre.x, -g.centre.y);
    drawPage(cr, page);
    cairo_restore(cr);
}

void drawGlassTint(cairo_t* cr, const Glass& g, double innerRadius)
{
    cairo_pattern_t* tint =
        cairo_pattern_create_radial(g.centre.x - innerRadius * 0.3, g.centre.y - innerRadius * 0.3,
                                    0.0, g.centre.x, g.centre.y, innerRadius);
    addStop(tint, 0.0, palette::glassCentre);
    addStop(tint, 1.0, palette::glassRim);
    cairo_new_path(cr);
    cairo_arc(cr, g.centre.x, g.centre.y, innerRadius, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, tint);
    cairo_fill(cr);
    cairo_pattern_destroy(tint);
}

void drawGlassShine(cairo_t* cr, const Glass& g, double innerRadius)
{
    // A crescent of reflected light on the upper left of the lens.
    const double pi = std::numbers::pi;
    const double width = std::max(1.0, innerRadius * 0.16);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width);
    cairo_new_path(cr);
    cairo_arc(cr, g.centre.x, g.centre.y, innerRadius * 0.68, pi * 1.05, pi * 1.42);
    setColour(cr, palette::glassShine);
    cairo_stroke(cr);
}

void drawRim(cairo_t* cr, const Glass& g)
{
    const double r = g.radius - g.rim / 2.0;
    cairo_pattern_t* shade =
        cairo_pattern_create_linear(g.centre.x - r, g.centre.y - r, g.centre.x + r, g.centre.y + r);
    addStop(shade, 0.0, palette::rimLight);
    addStop(shade, 1.0, palette::rimDark);
    cairo_new_path(cr);
    cairo_arc(cr, g.centre.x, g.centre.y, r, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, g.rim);
    cairo_set_source(cr, shade);
    cairo_stroke(cr);
    cairo_pattern_destroy(shade);
}

// The glass hovers a little above the sheet and casts a faint shadow on it.
void drawGlassShadow(cairo_t* cr, const Glass& g)
{
    const double offset = g.radius * 0.12;
    const Point end = along(g.centre, g.handleAngle, g.radius + g.handleLength);
    // Drawn opaque into a group and laid down once, so where lens and handle overlap the
    // shadow is no darker.
    cairo_push_group(cr);
    cairo_translate(cr, offset * 0.5, offset);
    setColour(cr, {palette::shadow.r, palette::shadow.g, palette::shadow.b});
    cairo_new_path(cr);
    cairo_arc(cr, g.centre.x, g.centre.y, g.radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    strokeLine(cr, g.centre, end, g.handleWidth, CAIRO_LINE_CAP_ROUND);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, palette::shadow.a);
}

void drawGlass(cairo_t* cr, const Glass& g, const Page& page)
{
    if (g.shadow)
    {
        drawGlassShadow(cr, g);
    }
    drawHandle(cr, g);
    const double inner = g.radius - g.rim + 0.5;
    if (g.magnification > 1.0)
    {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_arc(cr, g.centre.x, g.centre.y, inner, 0, 2 * std::numbers::pi);
        cairo_clip(cr);
        drawMagnifiedPage(cr, g, page);
        cairo_restore(cr);
    }
    drawGlassTint(cr, g, inner);
    if (g.shine)
    {
        drawGlassShine(cr, g, inner);
    }
    drawRim(cr, g);
}

void drawPicture(cairo_t* cr, const Picture& picture)
{
    if (picture.page.shadow)
    {
        drawPageShadow(cr, picture.page);
    }
    drawPage(cr, picture.page);
    drawGlass(cr, picture.glass, picture.page);
}

// Widths that must stay crisp are whole pixels, and grow with the size.
double pixels(double size, double fraction, double minimum)
{
    return std::max(minimum, std::round(size * fraction));
}

// How a picture is drawn: `pixels` is the size of the image, `detail` the size whose level of
// detail it shows. A picture for a scaled display shows the detail of its unscaled size.
struct Scale
{
    double pixels;
    double detail;
};

Page pageInBox(Scale scale, double left, double top, double right, double bottom)
{
    const double size = scale.pixels;
    Page p{};
    p.left = std::round(size * left);
    p.top = std::round(size * top);
    p.right = std::round(size * right);
    p.bottom = std::round(size * bottom);
    // Large sheets get finer outlines and more, thinner lines of text.
    p.edge = pixels(size, scale.detail < 128 ? 1.0 / 40.0 : 1.0 / 52.0, 1.0);
    p.fold = pixels(size, 0.2, 3.0);
    p.linePitch = pixels(size, scale.detail < 64 ? 1.0 / 8.0 : 1.0 / 11.0, 2.0);
    p.lineThickness = pixels(p.linePitch, 0.4, 1.0);
    p.shadow = scale.detail >= 48;
    const double firstLine = p.top + std::round(p.fold * 0.55);
    const double lastLine = p.bottom - p.edge - std::max(1.0, std::round(size * 0.08));
    p.lineCount = std::max(1, static_cast<int>((lastLine - firstLine) / p.linePitch));
    return p;
}

Glass glassAt(Scale scale, Point centre, double radius, double handleLength)
{
    const double size = scale.pixels;
    Glass g{};
    g.centre = centre;
    g.radius = radius;
    g.rim = std::max(1.5, size * 0.075);
    g.handleAngle = std::numbers::pi / 4.0;
    g.handleLength = handleLength;
    g.handleWidth = std::max(2.5, size * 0.11);
    g.magnification = scale.detail >= 64 ? 1.5 : 1.0;
    g.shine = scale.detail >= 24;
    g.shadow = scale.detail >= 48;
    g.pixelHandle = size < 24;
    return g;
}

// Shortens a handle pointing down right so that its round end stays clear of the image edge.
void keepHandleInside(Glass& g, double size)
{
    const double margin = std::max(0.5, size * 0.01);
    const double lastCentre = size - margin - g.handleWidth / 2.0;
    const double reach = (lastCentre - g.centre.x) * std::numbers::sqrt2 - g.radius;
    g.handleLength = std::min(g.handleLength, reach);
}

Picture programIcon(int pixelSize)
{
    const double size = pixelSize;
    const Scale scale{size, size};
    Picture picture;
    picture.page = pageInBox(scale, 0.125, 0.0625, 0.75, 0.9375);
    // Centre the lens on a pixel centre so that at small sizes its round edge falls evenly.
    const double c = std::floor(size * 0.6) + 0.5;
    const double radius = size < 24 ? std::round(size * 0.28 + 0.5) - 0.5 : size * 0.27;
    picture.glass = glassAt(scale, {c, c}, radius, size * 0.22);
    if (!picture.glass.pixelHandle)
    {
        keepHandleInside(picture.glass, size);
    }
    return picture;
}

constexpr double searchFrameDetail = 32;

// The lens circles the page centre, one eighth of a turn per frame, starting at the top and
// going clockwise; the handle keeps pointing to the lower right, as held by a hand.
Picture searchFrame(int pixelSize, int step)
{
    const double size = pixelSize;
    const Scale scale{size, searchFrameDetail};
    Picture picture;
    picture.page = pageInBox(scale, 0.19, 0.09, 0.72, 0.81);
    const Point orbitCentre{(picture.page.left + picture.page.right) / 2.0,
                            (picture.page.top + picture.page.bottom) / 2.0};
    const double angle = -std::numbers::pi / 2.0 + step * std::numbers::pi / 4.0;
    const Point centre = along(orbitCentre, angle, size * 0.15);
    picture.glass = glassAt(scale, centre, size * 0.19, size * 0.15);
    picture.glass.handleWidth = std::max(3.0, size * 0.1);
    return picture;
}

bool writePicture(const Picture& picture, int size, const std::filesystem::path& file)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    drawPicture(cr, picture);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS)
    {
        status = cairo_surface_write_to_png(surface, file.c_str());
    }
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::cerr << "tandrel-icongen: cannot write " << file.string() << ": "
                  << cairo_status_to_string(status) << '\n';
        return false;
    }
    return true;
}

bool prepareDirectory(const std::filesystem::path& dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
    {
        std::cerr << "tandrel-icongen: cannot create directory " << dir.string() << ": "
                  << error.message() << '\n';
        return false;
    }
    if (!std::filesystem::is_directory(dir, error))
    {
        std::cerr << "tandrel-icongen: " << dir.string() << " is not a directory\n";
        return false;
    }
    return true;
}

constexpr int programIconSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int searchFrameSizes[] = {32, 64};
constexpr int searchFrameCount = 8;

bool writeAll(const std::filesystem::path& dir)
{
    for (const int size : programIconSizes)
    {
        const auto name = "program-" + std::to_string(size) + ".png";
        if (!writePicture(programIcon(size), size, dir / name))
        {
            return false;
        }
    }
    for (const int size : searchFrameSizes)
    {
        for (int step = 0; step < searchFrameCount; ++step)
        {
            const auto name =
                "search-" + std::to_string(step) + "-" + std::to_string(size) + ".png";
            if (!writePicture(searchFrame(size, step), size, dir / name))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0')
    {
        std::cerr << "usage: tandrel-icongen OUTPUT-DIRECTORY\n"
                     "Draws the program icon and the search animation frames as PNG files.\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    if (!prepareDirectory(dir) || !writeAll(dir))
    {
        return 1;
    }
    return 0;
}
