// The desktop display driver: GTK 3 on X11. GTK runs on a thread of its own
// that owns GLib's default main context for its whole life; the window
// manager's calls post their work to it and never wait for it.
#pragma once

#include "driver/Driver.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace platform::driver::gtk
{

// Opens the display and starts the GTK thread; null when there is no display
// to open, with error saying which (' ":1"', ", DISPLAY is not set").
std::shared_ptr<Driver> Make(std::string& error);

// Ends the GTK thread (the program is ending with exitCode); the native
// windows go with the display connection. Once the connection has broken,
// the process ends here: the libraries' exit handlers would wait for the
// broken connection forever.
void Stop(int exitCode = 0);

// Runs work on the GTK thread, after what was posted before it; nothing when
// the driver is not running.
void RunOnGtkThread(std::function<void()> work);

// On the GTK thread only: the GtkWindow of a top-level window's native
// window, and the GtkDrawingArea that shows it (the target of input and of
// drops); null when it has none.
GtkWidget* WindowWidget(HWND hwndTop);
GtkWidget* SurfaceWidget(HWND hwndTop);

} // namespace platform::driver::gtk
