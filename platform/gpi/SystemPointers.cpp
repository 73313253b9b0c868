// The system pointers and icons, the system bitmaps and the screen
// presentation spaces.
//
// Every picture is drawn with cairo the first time it is asked for, on a
// grid of 32 × 32 units (y downwards) scaled to the picture's size, so the
// 32- and 64-pixel pictures are the same drawing. Pointers are dark shapes in
// a white rim; icons are flat colour with a soft gradient.
#include "gpi/SystemPointers.h"

#include "gpi/Objects.h"
#include "gpi/Pointer.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace platform::gpi
{

namespace
{

constexpr double kGrid = 32;
constexpr double kPi = std::numbers::pi;
constexpr int kSides[] = {32, 64};
constexpr ULONG kProgramIcon = 1;

struct Rgb
{
    double r;
    double g;
    double b;
};

constexpr Rgb kInk{0.10, 0.10, 0.11};
constexpr Rgb kWhite{1, 1, 1};

void SetSource(cairo_t* cr, Rgb c, double alpha = 1)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// A vertical gradient from `top` (at y0) to `bottom` (at y1) as the source.
void SetGradient(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom)
{
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, gradient);
    cairo_pattern_destroy(gradient);
}

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void Disc(cairo_t* cr, double x, double y, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_close_path(cr);
}

void Segment(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

// ---- pointer shapes --------------------------------------------------------

constexpr double kRim = 2.6;     // the white rim, half of it outside the shape
constexpr double kShadowX = 0.5; // where the shadow falls
constexpr double kShadowY = 1.0;

// The current path as a pointer: a dark body in a white rim over a faint
// shadow. The path is consumed.
void PointerBody(cairo_t* cr)
{
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_save(cr);
    cairo_translate(cr, kShadowX, kShadowY);
    cairo_append_path(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, kRim + 0.8);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_append_path(cr, path);
    SetSource(cr, kWhite);
    cairo_set_line_width(cr, kRim);
    cairo_stroke_preserve(cr);
    SetSource(cr, kInk);
    cairo_fill(cr);
    cairo_path_destroy(path);
}

// The current path as the strokes of a pointer `width` units wide, in the
// same rim and shadow. The path is consumed.
void PointerStrokes(cairo_t* cr, double width)
{
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_save(cr);
    cairo_translate(cr, kShadowX, kShadowY);
    cairo_append_path(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, width + kRim + 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_append_path(cr, path);
    SetSource(cr, kWhite);
    cairo_set_line_width(cr, width + kRim);
    cairo_stroke_preserve(cr);
    SetSource(cr, kInk);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

void DrawArrow(cairo_t* cr)
{
    cairo_move_to(cr, 4, 3);
    cairo_line_to(cr, 4, 22.5);
    cairo_line_to(cr, 8.6, 18.3);
    cairo_line_to(cr, 11.6, 25);
    cairo_line_to(cr, 14.6, 23.7);
    cairo_line_to(cr, 11.7, 17.2);
    cairo_line_to(cr, 17.8, 17.2);
    cairo_close_path(cr);
    PointerBody(cr);
}

void DrawText(cairo_t* cr)
{
    cairo_move_to(cr, 12.5, 6.5);
    cairo_curve_to(cr, 14.8, 6.5, 16, 7.4, 16, 9.5);
    cairo_line_to(cr, 16, 22.5);
    cairo_curve_to(cr, 16, 24.6, 14.8, 25.5, 12.5, 25.5);
    cairo_move_to(cr, 19.5, 6.5);
    cairo_curve_to(cr, 17.2, 6.5, 16, 7.4, 16, 9.5);
    cairo_move_to(cr, 19.5, 25.5);
    cairo_curve_to(cr, 17.2, 25.5, 16, 24.6, 16, 22.5);
    PointerStrokes(cr, 1.6);
}

// A clock: a white face in a dark ring, with its hands.
void DrawWait(cairo_t* cr)
{
    constexpr double x = 16, y = 16, r = 10.5;
    Disc(cr, x, y, r);
    PointerBody(cr);
    Disc(cr, x, y, r - 2.2);
    SetGradient(cr, y - r, kWhite, y + r, Rgb{0.86, 0.89, 0.94});
    cairo_fill(cr);
    // The hour marks, a quarter apart.
    SetSource(cr, Rgb{0.45, 0.48, 0.53});
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.3);
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        const double a = quarter * kPi / 2;
        Segment(cr, x + std::cos(a) * 6.6, y + std::sin(a) * 6.6, x + std::cos(a) * 7.6,
                y + std::sin(a) * 7.6);
    }
    cairo_stroke(cr);
    SetSource(cr, kInk);
    cairo_set_line_width(cr, 1.8);
    Segment(cr, x, y, x, y - 6);
    Segment(cr, x, y, x + 4, y + 2.2);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.20, 0.47, 0.96);
    Disc(cr, x, y, 1.5);
    cairo_fill(cr);
}

struct ArrowHeads
{
    double length;
    double wing; // half the width
};

constexpr ArrowHeads kSizingHeads{5.6, 5.0};
// Smaller, so that the heads of a cross stay apart.
constexpr ArrowHeads kCrossHeads{4.8, 4.3};

// A double-headed arrow through the centre, `half` long each way and turned
// by `angle` from the horizontal (clockwise, since y runs downwards), added
// to the path.
void AddDoubleArrow(cairo_t* cr, double angle, double half, ArrowHeads heads = kSizingHeads)
{
    const double head = heads.length;
    const double wing = heads.wing;
    constexpr double kShaft = 1.5; // half the width of the shaft
    cairo_save(cr);
    cairo_translate(cr, 16, 16);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -half, 0);
    cairo_line_to(cr, -half + head, -wing);
    cairo_line_to(cr, -half + head, -kShaft);
    cairo_line_to(cr, half - head, -kShaft);
    cairo_line_to(cr, half - head, -wing);
    cairo_line_to(cr, half, 0);
    cairo_line_to(cr, half - head, wing);
    cairo_line_to(cr, half - head, kShaft);
    cairo_line_to(cr, -half + head, kShaft);
    cairo_line_to(cr, -half + head, wing);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void DrawSizeWE(cairo_t* cr)
{
    AddDoubleArrow(cr, 0, 12);
    PointerBody(cr);
}

void DrawSizeNS(cairo_t* cr)
{
    AddDoubleArrow(cr, kPi / 2, 12);
    PointerBody(cr);
}

void DrawSizeNWSE(cairo_t* cr)
{
    AddDoubleArrow(cr, kPi / 4, 12.5);
    PointerBody(cr);
}

void DrawSizeNESW(cairo_t* cr)
{
    AddDoubleArrow(cr, -kPi / 4, 12.5);
    PointerBody(cr);
}

// Both arrows make one shape: the winding rule fills their union.
void DrawSize(cairo_t* cr)
{
    AddDoubleArrow(cr, 0, 13.5, kCrossHeads);
    AddDoubleArrow(cr, kPi / 2, 13.5, kCrossHeads);
    PointerBody(cr);
}

// The four ways with a hub, which tells it from the sizing cross.
void DrawMove(cairo_t* cr)
{
    AddDoubleArrow(cr, 0, 13.5, kCrossHeads);
    AddDoubleArrow(cr, kPi / 2, 13.5, kCrossHeads);
    Disc(cr, 16, 16, 4);
    PointerBody(cr);
    Disc(cr, 16, 16, 1.7);
    SetSource(cr, kWhite);
    cairo_fill(cr);
}

// A hand with the index finger pointing up; its tip is the hot spot.
void DrawHand(cairo_t* cr)
{
    cairo_move_to(cr, 9.6, 4.6);
    cairo_arc(cr, 11.75, 4.6, 2.15, kPi, 2 * kPi); // the index finger
    cairo_line_to(cr, 13.9, 12.6);
    cairo_arc(cr, 15.95, 13.1, 2.05, kPi + 0.25, 2 * kPi); // the middle finger
    cairo_line_to(cr, 18.0, 13.9);
    cairo_arc(cr, 20.05, 14.4, 2.05, kPi + 0.25, 2 * kPi); // the ring finger
    cairo_line_to(cr, 22.1, 15.4);
    cairo_arc(cr, 24.0, 16.0, 1.9, kPi + 0.3, 2 * kPi); // the little finger
    cairo_line_to(cr, 25.9, 21.5);
    cairo_curve_to(cr, 25.9, 25.6, 24.0, 28.6, 20.6, 28.6);
    cairo_line_to(cr, 15.2, 28.6);
    cairo_curve_to(cr, 13.2, 28.6, 11.9, 27.6, 10.8, 26.0);
    cairo_line_to(cr, 5.9, 19.4); // the thumb, folded out to the left
    cairo_arc(cr, 7.45, 18.2, 1.95, kPi * 0.8, kPi * 1.85);
    cairo_line_to(cr, 9.6, 20.4);
    cairo_close_path(cr);
    PointerBody(cr);
    // The gaps between the folded fingers.
    SetSource(cr, kWhite, 0.85);
    cairo_set_line_width(cr, 0.9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Segment(cr, 13.9, 13.4, 13.9, 17.6);
    Segment(cr, 18.0, 14.6, 18.0, 18.2);
    Segment(cr, 22.1, 16.0, 22.1, 18.8);
    cairo_stroke(cr);
}

// ---- icons -----------------------------------------------------------------

Rgb Darker(Rgb c, double f)
{
    return {c.r * f, c.g * f, c.b * f};
}

Rgb Lighter(Rgb c, double f)
{
    return {c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f};
}

// A round badge in the colour, with a shadow below and a darker edge.
void Badge(cairo_t* cr, Rgb colour)
{
    constexpr double x = 16, y = 16, r = 13.5;
    Disc(cr, x, y + 0.9, r + 0.3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_fill(cr);
    Disc(cr, x, y, r);
    SetGradient(cr, y - r, Lighter(colour, 0.25), y + r, Darker(colour, 0.88));
    cairo_fill_preserve(cr);
    SetSource(cr, Darker(colour, 0.75));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// White strokes on a badge.
void BadgeStrokes(cairo_t* cr, double width)
{
    SetSource(cr, kWhite);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void DrawInformation(cairo_t* cr)
{
    Badge(cr, Rgb{0.18, 0.45, 0.90});
    Segment(cr, 16, 14.2, 16, 22.8);
    BadgeStrokes(cr, 3.4);
    Disc(cr, 16, 9.4, 2.1);
    cairo_fill(cr);
}

void DrawQuestion(cairo_t* cr)
{
    Badge(cr, Rgb{0.36, 0.38, 0.80});
    cairo_arc(cr, 16, 12.4, 4.4, kPi * 1.05, kPi * 2.25);
    cairo_curve_to(cr, 18.6, 16.4, 16, 16.2, 16, 18.6);
    BadgeStrokes(cr, 3.2);
    Disc(cr, 16, 23.2, 2.0);
    cairo_fill(cr);
}

void DrawError(cairo_t* cr)
{
    Badge(cr, Rgb{0.86, 0.20, 0.18});
    Segment(cr, 11.2, 11.2, 20.8, 20.8);
    Segment(cr, 20.8, 11.2, 11.2, 20.8);
    BadgeStrokes(cr, 3.4);
}

void DrawWarning(cairo_t* cr)
{
    const Rgb amber{0.98, 0.69, 0.10};
    const auto triangle = [cr](double dy)
    {
        cairo_move_to(cr, 16, 4.6 + dy);
        cairo_line_to(cr, 28.4, 26.6 + dy);
        cairo_line_to(cr, 3.6, 26.6 + dy);
        cairo_close_path(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    triangle(0.9);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_set_line_width(cr, 5);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    // A wide dark stroke under a narrower fill rounds the corners and leaves
    // a thin edge.
    triangle(0);
    SetSource(cr, Darker(amber, 0.78));
    cairo_set_line_width(cr, 4.6);
    cairo_stroke_preserve(cr);
    SetGradient(cr, 3, Lighter(amber, 0.3), 28, Darker(amber, 0.95));
    cairo_set_line_width(cr, 2.6);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    const Rgb mark{0.25, 0.17, 0.0};
    SetSource(cr, mark);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.2);
    Segment(cr, 16, 12, 16, 19.2);
    cairo_stroke(cr);
    Disc(cr, 16, 23.4, 1.9);
    cairo_fill(cr);
}

// A red ring with a bar across, on white.
void DrawIllegal(cairo_t* cr)
{
    constexpr double x = 16, y = 16, r = 10.8;
    const Rgb red{0.85, 0.17, 0.14};
    Disc(cr, x + kShadowX, y + kShadowY, r + 2.6);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_fill(cr);
    Disc(cr, x, y, r + 2.4);
    SetSource(cr, kWhite);
    cairo_fill(cr);
    Disc(cr, x, y, r);
    SetSource(cr, red);
    cairo_set_line_width(cr, 3.4);
    cairo_stroke(cr);
    const double d = r * std::numbers::sqrt2 / 2;
    Segment(cr, x - d, y - d, x + d, y + d);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
}

// A sheet of paper with its upper right corner folded over, and a few lines
// of text.
void Page(cairo_t* cr, double x, double y, double w, double h, double fold)
{
    const Rgb edge{0.47, 0.52, 0.59};
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w, y + fold);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetGradient(cr, y, kWhite, y + h, Rgb{0.90, 0.92, 0.95});
    cairo_fill_preserve(cr);
    SetSource(cr, edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w - fold, y + fold);
    cairo_line_to(cr, x + w, y + fold);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.82, 0.85, 0.90);
    cairo_fill_preserve(cr);
    SetSource(cr, edge);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.70, 0.74, 0.80);
    for (double line = y + fold + 3; line < y + h - 3; line += 3)
    {
        const double end = line < y + fold + 6 ? x + w - 3 : x + w - 2.5 - std::fmod(line, 4);
        cairo_rectangle(cr, x + 2.5, line, end - x - 2.5, 1);
    }
    cairo_fill(cr);
}

void DrawFile(cairo_t* cr)
{
    Page(cr, 7.5, 3.5, 17, 25, 6);
}

void DrawMultipleFiles(cairo_t* cr)
{
    Page(cr, 13.5, 2.5, 14, 19, 5);
    Page(cr, 9.5, 6.5, 14, 19, 5);
    Page(cr, 5.5, 10.5, 14, 19, 5);
}

void DrawFolder(cairo_t* cr)
{
    const Rgb amber{0.96, 0.72, 0.20};
    const Rgb edge = Darker(amber, 0.72);
    cairo_set_line_width(cr, 1);
    // The back with its tab.
    RoundedRectangle(cr, 3.5, 5.5, 11, 6, 1.5);
    RoundedRectangle(cr, 3.5, 7.5, 25, 20, 2);
    SetSource(cr, Darker(amber, 0.88));
    cairo_fill_preserve(cr);
    SetSource(cr, edge);
    cairo_stroke(cr);
    // A sheet inside.
    cairo_rectangle(cr, 6.5, 9.5, 19, 8);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.97);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.70, 0.72, 0.75);
    cairo_stroke(cr);
    // The front.
    RoundedRectangle(cr, 3.5, 12.5, 25, 15, 2);
    SetGradient(cr, 12.5, Lighter(amber, 0.35), 27.5, amber);
    cairo_fill_preserve(cr);
    SetSource(cr, edge);
    cairo_stroke(cr);
}

// A window with a blue title bar and some content.
void DrawProgram(cairo_t* cr)
{
    const Rgb blue{0.20, 0.47, 0.90};
    constexpr double x = 3.5, y = 5.5, w = 25, h = 21;
    RoundedRectangle(cr, x, y + 1, w, h, 2.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_fill(cr);
    RoundedRectangle(cr, x, y, w, h, 2.5);
    SetGradient(cr, y, kWhite, y + h, Rgb{0.91, 0.93, 0.96});
    cairo_fill(cr);
    cairo_save(cr);
    RoundedRectangle(cr, x, y, w, h, 2.5);
    cairo_clip(cr);
    cairo_rectangle(cr, x, y, w, 5.5);
    SetGradient(cr, y, Lighter(blue, 0.2), y + 5.5, blue);
    cairo_fill(cr);
    cairo_restore(cr);
    RoundedRectangle(cr, x, y, w, h, 2.5);
    cairo_set_source_rgb(cr, 0.30, 0.36, 0.45);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    SetSource(cr, kWhite);
    for (int button = 0; button < 3; ++button)
    {
        Disc(cr, x + w - 3.5 - button * 3.2, y + 2.75, 1.0);
    }
    cairo_fill(cr);
    // A sidebar and lines of content.
    cairo_set_source_rgb(cr, 0.80, 0.86, 0.96);
    cairo_rectangle(cr, x + 2, y + 7.5, 6, h - 9.5);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.70, 0.74, 0.80);
    for (double line = y + 8.5; line < y + h - 2.5; line += 3)
    {
        cairo_rectangle(cr, x + 10, line, w - 12.5 - (int(line) % 3) * 2, 1);
    }
    cairo_fill(cr);
}

// ---- the table of system pointers ------------------------------------------

using Drawing = void (*)(cairo_t*);

struct Design
{
    Drawing draw;
    double hotX; // the hot spot, in grid units from the top left
    double hotY;
};

constexpr Design Centred(Drawing draw)
{
    return {draw, 16, 16};
}

// By SPTR_* id; the application icon comes from the program when it has one.
const std::array<Design, SPTR_CPTR + 1> kDesigns = {{
    {nullptr, 0, 0},
    {DrawArrow, 4, 3},
    Centred(DrawText),
    Centred(DrawWait),
    Centred(DrawSize),
    Centred(DrawMove),
    Centred(DrawSizeNWSE),
    Centred(DrawSizeNESW),
    Centred(DrawSizeWE),
    Centred(DrawSizeNS),
    Centred(DrawProgram),
    Centred(DrawInformation),
    Centred(DrawQuestion),
    Centred(DrawError),
    Centred(DrawWarning),
    Centred(DrawIllegal),
    Centred(DrawFile),
    Centred(DrawFolder),
    Centred(DrawMultipleFiles),
    Centred(DrawProgram),
    {DrawHand, 11.75, 2.6},
}};

std::shared_ptr<Surface> Picture(Drawing draw, int side)
{
    auto surface = Surface::Create(side, side, 1);
    if (!surface)
    {
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface->Cairo());
    cairo_scale(cr, side / kGrid, side / kGrid);
    draw(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface->Cairo());
    return drawn ? surface : nullptr;
}

// The hot spot in the picture's pixels, from the lower left.
POINTL HotSpotOf(const Design& design, int side)
{
    const double units = side / kGrid;
    const auto inside = [side](double v)
    { return std::clamp(LONG(std::floor(v)), LONG{0}, LONG(side - 1)); };
    return {inside(design.hotX * units), inside(side - 1 - design.hotY * units)};
}

std::vector<PointerPicture> DrawnPictures(const Design& design)
{
    std::vector<PointerPicture> pictures;
    for (int side : kSides)
    {
        pictures.push_back({Picture(design.draw, side), HotSpotOf(design, side)});
    }
    return pictures;
}

// The program's own icon, when the executable has one.
std::vector<PointerPicture> ProgramIconPictures()
{
    const HPOINTER loaded = LoadPointer(0, kProgramIcon);
    std::vector<PointerPicture> pictures;
    if (auto pointer = FindPointer(loaded))
    {
        pictures = pointer->pictures;
    }
    WinDestroyPointer(loaded);
    return pictures;
}

HPOINTER MakeSystemPointer(LONG id)
{
    std::vector<PointerPicture> pictures;
    if (id == SPTR_APPICON)
    {
        pictures = ProgramIconPictures();
    }
    if (pictures.empty())
    {
        pictures = DrawnPictures(kDesigns[std::size_t(id)]);
    }
    return CreatePointer(std::move(pictures), id);
}

struct SharedPointers
{
    std::array<std::once_flag, SPTR_CPTR + 1> made;
    std::array<std::atomic<HPOINTER>, SPTR_CPTR + 1> handles{};
};

SharedPointers& Shared()
{
    static SharedPointers shared;
    return shared;
}

HPOINTER SharedPointer(LONG id)
{
    SharedPointers& shared = Shared();
    const std::size_t index = std::size_t(id);
    std::call_once(
        shared.made[index],
        [&] { shared.handles[index].store(MakeSystemPointer(id), std::memory_order_release); });
    return shared.handles[index].load(std::memory_order_acquire);
}

HPOINTER CopyOf(HPOINTER hptr)
{
    auto pointer = FindPointer(hptr);
    return pointer ? CreatePointer(pointer->pictures, pointer->systemId) : 0;
}

// ---- system bitmaps --------------------------------------------------------

constexpr LONG kBitmapSide = 16;
constexpr Rgb kGlyph{0.13, 0.13, 0.14};

void Tick(cairo_t* cr, double width)
{
    cairo_move_to(cr, 3.4, 8.6);
    cairo_line_to(cr, 6.6, 11.8);
    cairo_line_to(cr, 12.6, 4.6);
    SetSource(cr, kGlyph);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A triangle pointing `angle` clockwise from up, rounded a little.
void Triangle(cairo_t* cr, double angle)
{
    cairo_save(cr);
    cairo_translate(cr, 8, 8);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, -2.6);
    cairo_line_to(cr, 4.2, 2.2);
    cairo_line_to(cr, -4.2, 2.2);
    cairo_close_path(cr);
    cairo_restore(cr);
    SetSource(cr, kGlyph);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 1);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
}

void DrawSysBitmap(cairo_t* cr, ULONG id)
{
    switch (id)
    {
    case SBMP_CHECKMARK:
        Tick(cr, 2.2);
        break;
    case SBMP_MENUCHECK:
        Tick(cr, 1.7);
        break;
    case SBMP_ARROWUP:
        Triangle(cr, 0);
        break;
    case SBMP_ARROWRIGHT:
        Triangle(cr, kPi / 2);
        break;
    case SBMP_ARROWDOWN:
        Triangle(cr, kPi);
        break;
    case SBMP_ARROWLEFT:
        Triangle(cr, 3 * kPi / 2);
        break;
    default:
        break;
    }
}

// ---- screen presentation spaces --------------------------------------------

std::mutex& ScreenLock()
{
    static std::mutex lock;
    return lock;
}

// Each screen presentation space with the device context it owns.
std::map<HPS, HDC>& ScreenSpaces()
{
    static std::map<HPS, HDC> spaces;
    return spaces;
}

} // namespace

bool IsSharedSystemPointer(HPOINTER hptr)
{
    if (hptr == 0)
    {
        return false;
    }
    const auto& handles = Shared().handles;
    return std::any_of(handles.begin(), handles.end(),
                       [hptr](const auto& h) { return h.load(std::memory_order_acquire) == hptr; });
}

const char* SystemCursorName(LONG systemId)
{
    switch (systemId)
    {
    case SPTR_ARROW:
        return "default";
    case SPTR_TEXT:
        return "text";
    case SPTR_WAIT:
        return "wait";
    case SPTR_SIZE:
        return "all-scroll";
    case SPTR_MOVE:
        return "move";
    case SPTR_SIZENWSE:
        return "nwse-resize";
    case SPTR_SIZENESW:
        return "nesw-resize";
    case SPTR_SIZEWE:
        return "ew-resize";
    case SPTR_SIZENS:
        return "ns-resize";
    case SPTR_ILLEGAL:
        return "not-allowed";
    case SPTR_HAND:
        return "pointer";
    default:
        return nullptr;
    }
}

bool ReleaseScreenPS(HPS hps)
{
    HDC hdc = 0;
    {
        std::lock_guard lock(ScreenLock());
        auto it = ScreenSpaces().find(hps);
        if (it == ScreenSpaces().end())
        {
            return false;
        }
        hdc = it->second;
        ScreenSpaces().erase(it);
    }
    const bool destroyed = GpiDestroyPS(hps) != FALSE;
    DevCloseDC(hdc);
    return destroyed;
}

} // namespace platform::gpi

using namespace platform::gpi;

HPOINTER WinQuerySysPointer(HWND /*hwndDesktop*/, LONG iptr, BOOL fCopy)
{
    if (iptr < 1 || iptr > SPTR_CPTR)
    {
        pm::SetError(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    const HPOINTER shared = SharedPointer(iptr);
    return fCopy ? CopyOf(shared) : shared;
}

HPOINTER WinLoadPointer(HWND /*hwndDesktop*/, HMODULE hmod, ULONG idres)
{
    const HPOINTER pointer = LoadPointer(hmod, idres);
    if (pointer == 0)
    {
        pm::SetError(PMERR_RESOURCE_NOT_FOUND);
    }
    return pointer;
}

HBITMAP WinGetSysBitmap(HWND /*hwndDesktop*/, ULONG ibm)
{
    if (ibm < 1 || ibm > SBMP_COUNT)
    {
        pm::SetError(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    auto surface = Surface::Create(kBitmapSide, kBitmapSide, DisplayScale());
    if (!surface)
    {
        return 0;
    }
    cairo_t* cr = cairo_create(surface->Cairo());
    DrawSysBitmap(cr, ibm);
    cairo_destroy(cr);
    cairo_surface_flush(surface->Cairo());
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->surface = std::move(surface);
    return Bitmaps().Add(std::move(bitmap));
}

HPS WinGetScreenPS(HWND /*hwndDesktop*/)
{
    const HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    const HPS hps = hdc != 0 ? GpiCreatePS(0, hdc, nullptr, PU_PELS | GPIT_MICRO | GPIA_ASSOC) : 0;
    if (hps == 0)
    {
        DevCloseDC(hdc);
        return 0;
    }
    std::lock_guard lock(ScreenLock());
    ScreenSpaces().emplace(hps, hdc);
    return hps;
}
