// What the desktop tests need of the X server beyond xdotool:
//   xhelper close WINDOW               asks a window to close as a window manager
//                                      does (WM_PROTOCOLS / WM_DELETE_WINDOW),
//                                      without destroying it;
//   xhelper shot FILE.png              saves the whole screen as a PNG picture;
//   xhelper shot-window WINDOW FILE.png
//                                      saves the part of the screen that the
//                                      window covers;
//   xhelper differ A.png B.png X Y W H exits with 0 when the two pictures differ
//                                      in the rectangle (X, Y from the top left),
//                                      1 when they do not;
//   xhelper same A.png B.png X Y W H   the opposite: 0 when they are alike there;
//   xhelper colours FILE.png X Y W H   prints how many colours the rectangle has.
// Both compared pictures must have the rectangle inside them. Bad use or a
// failure exits with 2; differ and same print the count of differing pixels.
// DISPLAY names the server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

namespace
{

constexpr int kFailed = 2;

// A request that fails (a window that is gone) is reported by the verb, not
// by Xlib's default handler, which would end the process.
bool gRequestFailed = false;

int NoteFailure(Display*, XErrorEvent*)
{
    gRequestFailed = true;
    return 0;
}

struct Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::optional<long> Number(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    if (end == text || *end != '\0')
    {
        return std::nullopt;
    }
    return value;
}

std::optional<Area> AreaOf(char** words)
{
    Area area;
    int* fields[] = {&area.x, &area.y, &area.width, &area.height};
    for (int i = 0; i < 4; ++i)
    {
        const std::optional<long> value = Number(words[i]);
        if (!value || *value < 0 || *value > 100000)
        {
            std::fprintf(stderr, "xhelper: \"%s\" is no size or position\n", words[i]);
            return std::nullopt;
        }
        *fields[i] = static_cast<int>(*value);
    }
    if (area.width == 0 || area.height == 0)
    {
        std::fputs("xhelper: the rectangle is empty\n", stderr);
        return std::nullopt;
    }
    return area;
}

// A picture read from a PNG file, owned.
class Picture
{
public:
    explicit Picture(const char* file) : surface_(cairo_image_surface_create_from_png(file))
    {
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        {
            std::fprintf(stderr, "xhelper: cannot read %s: %s\n", file,
                         cairo_status_to_string(cairo_surface_status(surface_)));
            return;
        }
        cairo_surface_flush(surface_);
        format_ = cairo_image_surface_get_format(surface_);
        if (format_ != CAIRO_FORMAT_RGB24 && format_ != CAIRO_FORMAT_ARGB32)
        {
            std::fprintf(stderr, "xhelper: %s is no 24 or 32 bit picture\n", file);
            return;
        }
        usable_ = true;
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { cairo_surface_destroy(surface_); }

    bool Usable() const { return usable_; }

    bool Holds(const Area& area) const
    {
        return area.x + area.width <= cairo_image_surface_get_width(surface_) &&
               area.y + area.height <= cairo_image_surface_get_height(surface_);
    }

    std::uint32_t At(int x, int y) const
    {
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + 4 * x, sizeof(pixel));
        return format_ == CAIRO_FORMAT_RGB24 ? pixel & 0xffffffu : pixel;
    }

private:
    cairo_surface_t* surface_;
    cairo_format_t format_ = CAIRO_FORMAT_INVALID;
    bool usable_ = false;
};

bool Fits(const Picture& picture, const char* file, const Area& area)
{
    if (!picture.Holds(area))
    {
        std::fprintf(stderr, "xhelper: the rectangle %d,%d %dx%d is not inside %s\n", area.x,
                     area.y, area.width, area.height, file);
        return false;
    }
    return true;
}

// Writes the rectangle of the drawable (root coordinates) to a PNG file.
int Save(Display* display, Drawable root, const Area& area, const char* file)
{
    const int screen = DefaultScreen(display);
    cairo_surface_t* source =
        cairo_xlib_surface_create(display, root, DefaultVisual(display, screen),
                                  DisplayWidth(display, screen), DisplayHeight(display, screen));
    // A copy in memory: the root window's own surface has no alpha to save.
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.width, area.height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, source, -area.x, -area.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(image, file);
    cairo_surface_destroy(image);
    cairo_surface_destroy(source);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "xhelper: cannot write %s: %s\n", file,
                     cairo_status_to_string(status));
        return kFailed;
    }
    return 0;
}

int Close(Display* display, char** words)
{
    const char* windowText = words[0];
    const Window window = static_cast<Window>(std::strtoul(windowText, nullptr, 0));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0)
    {
        std::fputs("xhelper: the close request could not be sent\n", stderr);
        return kFailed;
    }
    XSync(display, False);
    if (gRequestFailed)
    {
        std::fprintf(stderr, "xhelper: there is no window %s\n", windowText);
        return kFailed;
    }
    return 0;
}

int Shot(Display* display, char** words)
{
    const int screen = DefaultScreen(display);
    const Area all{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    return Save(display, RootWindow(display, screen), all, words[0]);
}

int ShotWindow(Display* display, char** words)
{
    const char* windowText = words[0];
    const char* file = words[1];
    const Window window = static_cast<Window>(std::strtoul(windowText, nullptr, 0));
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == False ||
        gRequestFailed)
    {
        std::fprintf(stderr, "xhelper: there is no window %s\n", windowText);
        return kFailed;
    }
    if (x < 0 || y < 0 || x + attributes.width > DisplayWidth(display, screen) ||
        y + attributes.height > DisplayHeight(display, screen))
    {
        std::fprintf(stderr, "xhelper: the window %s is not wholly on the screen\n", windowText);
        return kFailed;
    }
    return Save(display, root, Area{x, y, attributes.width, attributes.height}, file);
}

// The count of pixels in which two pictures differ inside the rectangle, or
// nothing when they cannot be compared.
std::optional<long> Differing(char** words)
{
    const std::optional<Area> area = AreaOf(words + 2);
    const Picture a(words[0]);
    const Picture b(words[1]);
    if (!area || !a.Usable() || !b.Usable() || !Fits(a, words[0], *area) ||
        !Fits(b, words[1], *area))
    {
        return std::nullopt;
    }
    long count = 0;
    for (int y = area->y; y < area->y + area->height; ++y)
    {
        for (int x = area->x; x < area->x + area->width; ++x)
        {
            count += a.At(x, y) != b.At(x, y) ? 1 : 0;
        }
    }
    std::printf("%ld pixels differ\n", count);
    return count;
}

int Differ(char** words)
{
    const std::optional<long> count = Differing(words);
    return !count ? kFailed : *count > 0 ? 0 : 1;
}

int Same(char** words)
{
    const std::optional<long> count = Differing(words);
    return !count ? kFailed : *count == 0 ? 0 : 1;
}

int Colours(char** words)
{
    const std::optional<Area> area = AreaOf(words + 1);
    const Picture picture(words[0]);
    if (!area || !picture.Usable() || !Fits(picture, words[0], *area))
    {
        return kFailed;
    }
    std::set<std::uint32_t> colours;
    for (int y = area->y; y < area->y + area->height; ++y)
    {
        for (int x = area->x; x < area->x + area->width; ++x)
        {
            colours.insert(picture.At(x, y));
        }
    }
    std::printf("%zu\n", colours.size());
    return 0;
}

struct Verb
{
    const char* name;
    int words; // after the verb
    int (*onPictures)(char**);
    int (*onScreen)(Display*, char**);
};

constexpr Verb kVerbs[] = {
    {"close", 1, nullptr, Close},
    {"shot", 1, nullptr, Shot},
    {"shot-window", 2, nullptr, ShotWindow},
    {"differ", 6, Differ, nullptr},
    {"same", 6, Same, nullptr},
    {"colours", 5, Colours, nullptr},
};

int Run(const Verb& verb, char** words)
{
    if (verb.onPictures != nullptr)
    {
        return verb.onPictures(words);
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fputs("xhelper: cannot open the display\n", stderr);
        return kFailed;
    }
    XSetErrorHandler(NoteFailure);
    const int result = verb.onScreen(display, words);
    XCloseDisplay(display);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2)
    {
        for (const Verb& verb : kVerbs)
        {
            if (std::strcmp(argv[1], verb.name) == 0 && argc - 2 == verb.words)
            {
                return Run(verb, argv + 2);
            }
        }
    }
    std::fputs("usage: xhelper close WINDOW | shot FILE.png | shot-window WINDOW FILE.png\n"
               "       | differ A.png B.png X Y W H | same A.png B.png X Y W H\n"
               "       | colours FILE.png X Y W H\n",
               stderr);
    return kFailed;
}
