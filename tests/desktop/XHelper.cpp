// What the desktop smoke test needs of the X server beyond xdotool:
//   xhelper close WINDOW   asks a window to close as a window manager does
//                          (WM_PROTOCOLS / WM_DELETE_WINDOW), without destroying it;
//   xhelper shot FILE.png  saves the root window as a PNG picture.
// DISPLAY names the server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

int Close(Display* display, Window window)
{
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
        return 1;
    }
    XSync(display, False);
    return 0;
}

int Shot(Display* display, const char* file)
{
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    cairo_surface_t* source = cairo_xlib_surface_create(
        display, root, DefaultVisual(display, screen), attributes.width, attributes.height);
    // A copy in memory: the root window's own surface has no alpha to save.
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(image, file);
    cairo_surface_destroy(image);
    cairo_surface_destroy(source);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "xhelper: cannot write %s: %s\n", file,
                     cairo_status_to_string(status));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: xhelper close WINDOW | xhelper shot FILE.png\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fputs("xhelper: cannot open the display\n", stderr);
        return 1;
    }
    int result = 2;
    if (std::strcmp(argv[1], "close") == 0)
    {
        result = Close(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    }
    else if (std::strcmp(argv[1], "shot") == 0)
    {
        result = Shot(display, argv[2]);
    }
    XCloseDisplay(display);
    return result;
}
