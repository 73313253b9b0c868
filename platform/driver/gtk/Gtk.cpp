// The GTK driver. Every GTK call happens on the GTK thread: the window
// manager's calls copy what they need and post it there (g_idle_add_full), and
// what the desktop reports goes back through pm/Input.h, which never waits for
// a window procedure. The records of the native windows live on the GTK thread
// alone, looked up by handle, so an event for a window that went is dropped.
#include "driver/gtk/Gtk.h"

#include "driver/gtk/GtkDragDrop.h"
#include "driver/gtk/Keys.h"
#include "gpi/Pointer.h"
#include "gpi/SystemPointers.h"
#include "platform/styles.h"
#include "pm/Input.h"
#include "pm/Paint.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform::driver::gtk
{
namespace
{

// A move or size asked of the desktop that has not come back yet: reports of
// the desktop that differ from it are older news for this long.
constexpr gint64 kSettleMicroseconds = 500 * 1000;
// How long a paste waits for the clipboard's owner.
constexpr auto kClipboardWait = std::chrono::seconds(2);

// The GTK thread's record of one native window, kept in Shared::natives under its handle. rect is
// the wish of the window manager, requested the wish still under way, seen the last answer of the
// desktop; OnConfigure and Place compare the three to tell an echo from a change made by the user.
struct Native
{
    HWND hwnd = 0;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    NativeStyle style;
    RECTL rect{};                   // where the window manager wants it
    std::optional<RECTL> requested; // asked of the desktop, not yet seen
    // Monotonic time, in microseconds, of the last request; OnConfigure measures
    // kSettleMicroseconds from it.
    gint64 requestedAt = 0;
    // True while a timer of OnConfigure is pending, so a burst of reports starts one timer and not
    // one for each.
    bool settleCheck = false;
    // The last rectangle reported by the desktop, already turned to lower-left coordinates.
    RECTL seen{};
    // The last state asked for or reported. SetState writes it ahead of the desktop's answer, so
    // OnWindowState stays quiet about a change the window manager itself wanted.
    ULONG state = SWP_RESTORE;
    bool hasSwitchEntry = false;
};

// The state behind the driver object, one for the process. The two atomics may be read from any
// thread; the fields from natives on have no lock and belong to the GTK thread, so other threads
// reach them through Post.
struct Shared
{
    std::mutex mutex; // guards thread and running
    std::thread thread;
    // Set just before Make reports success and cleared when the loop ends or the display is lost.
    // While it is false, Post drops its work.
    std::atomic<bool> running{false};
    std::atomic<bool> displayLost{false}; // the GTK thread waits for the end of the process

    // The GTK thread's own.
    std::map<HWND, Native> natives;
    // One input method context serves all windows; OnFocus moves it to the window that has the
    // focus.
    GtkIMContext* im = nullptr;
    // True during OnKey's call of the input method, which tells OnCommit that the text belongs to
    // the key now being handled.
    bool filtering = false;
    // A key was swallowed by the input method without giving text, so the next character it gives
    // is the result of a composition.
    bool composing = false;
    std::string commit;
    // Hardware codes of the keys now held. A press of a code already in the set is a repeat.
    std::set<guint16> keysDown;
    // Parts of a wheel notch left over from smooth scrolling, each between -1 and 1 once OnScroll
    // has sent the whole notches.
    double scrollX = 0;
    double scrollY = 0;
    // The driver's own reference to the current cursor; null leaves the windows with the cursor
    // they inherit.
    GdkCursor* cursor = nullptr;
    // The window that holds the pointer grab, 0 for none. It is set after a grab has succeeded,
    // not when one is asked for.
    HWND captured = 0;
};

// The object is allocated once and not deleted, so threads still running while the process ends
// can use it, and the destructor of its std::thread, which would terminate the program if the
// thread were still joinable, does not run.
Shared& G()
{
    static auto* shared = new Shared;
    return *shared;
}

// Signals and timers carry the handle instead of a pointer to the Native record. A callback that
// comes after the window went then finds nothing, where a pointer would dangle.
gpointer ToData(HWND hwnd)
{
    return GUINT_TO_POINTER(static_cast<guint>(hwnd));
}

HWND FromData(gpointer data)
{
    return static_cast<HWND>(GPOINTER_TO_UINT(data));
}

// GTK thread only, as natives has no lock. The pointer stays valid while other windows come and
// go, because map nodes do not move, but ends when its own window is erased.
Native* Find(HWND hwnd)
{
    auto it = G().natives.find(hwnd);
    return it != G().natives.end() ? &it->second : nullptr;
}

// Hands work to the GTK thread and returns at once. Jobs have the same priority, so GLib runs them
// in the order they were posted: a CreateNative followed by a Place on one thread arrives in that
// order. When the driver is not running the work is destroyed uncalled, so a caller that waits for
// an answer needs its own way out.
void Post(std::function<void()> work)
{
    if (!G().running.load(std::memory_order_acquire))
    {
        return;
    }
    auto* job = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean
        {
            (*static_cast<std::function<void()>*>(data))();
            // One run is enough; removing the source also triggers the notify function below,
            // which deletes the job.
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// ---- coordinates -----------------------------------------------------------

int ScreenHeight()
{
    return gdk_window_get_height(gdk_get_default_root_window());
}

bool SameRect(const RECTL& a, const RECTL& b)
{
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// There is no key here, so keyval 0 is passed and just the kc part of the answer, made from the
// modifier state, is used.
USHORT ShiftFlags(guint state)
{
    return MeaningOfKey(0, state).kc;
}

// A point of the drawing area in the window's own coordinates (lower left).
POINTL WindowPoint(GtkWidget* area, double x, double y)
{
    // Rows are counted from the bottom, beginning at 0: in an area 100 high, y = 0.5 becomes 99
    // and y = 99.2 becomes 0. Rounding down rather than towards zero keeps a point just outside,
    // such as x = -0.5 during a capture, at -1 instead of 0.
    const int height = gtk_widget_get_allocated_height(area);
    return POINTL{static_cast<LONG>(std::floor(x)),
                  static_cast<LONG>(height - 1 - static_cast<LONG>(std::floor(y)))};
}

// ---- pictures --------------------------------------------------------------

GdkPixbuf* PixbufOf(const gpi::PointerPicture& picture)
{
    // A picture without an image gives null, which IconList skips. Otherwise the caller owns the
    // new pixbuf.
    if (!picture.image)
    {
        return nullptr;
    }
    cairo_surface_t* surface = picture.image->Cairo();
    return gdk_pixbuf_get_from_surface(surface, 0, 0, picture.image->DeviceWidth(),
                                       picture.image->DeviceHeight());
}

// The caller owns both the list and the pixbufs and frees them with g_list_free_full and
// g_object_unref. An empty list is a null pointer.
GList* IconList(const gpi::Pointer& pointer)
{
    GList* list = nullptr;
    for (const gpi::PointerPicture& picture : pointer.pictures)
    {
        if (GdkPixbuf* pixbuf = PixbufOf(picture))
        {
            list = g_list_append(list, pixbuf);
        }
    }
    return list;
}

// The program's icon files: installed beside the program's share folder, or
// where the build drew them.
void SetDefaultIcons()
{
    std::vector<std::string> folders;
    if (gchar* exe = g_file_read_link("/proc/self/exe", nullptr))
    {
        gchar* dir = g_path_get_dirname(exe);
        // Two levels up from the folder of the executable: a program in /opt/x/bin/y looks in
        // /opt/x/share/tandrel/icons.
        gchar* installed = g_build_filename(dir, "..", "..", "share", "tandrel", "icons", nullptr);
        folders.emplace_back(installed);
        g_free(installed);
        g_free(dir);
        g_free(exe);
    }
#ifdef TANDREL_IMAGE_DIR
    folders.emplace_back(TANDREL_IMAGE_DIR);
#endif
    for (const std::string& folder : folders)
    {
        // Sizes that cannot be loaded are left out. The first folder that gives at least one
        // picture wins, and the later ones are not looked at.
        GList* list = nullptr;
        for (int size : {16, 32, 48, 64, 128, 256})
        {
            const std::string file = folder + "/program-" + std::to_string(size) + ".png";
            if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), nullptr))
            {
                list = g_list_append(list, pixbuf);
            }
        }
        if (list != nullptr)
        {
            gtk_window_set_default_icon_list(list);
            // GTK keeps its own references to the pictures, so the list made here can go.
            g_list_free_full(list, g_object_unref);
            return;
        }
    }
}

// Makes a new cursor that the caller owns. Handle 0 gives a blank one, a system pointer prefers
// the cursor of that name in the desktop's theme, and the rest are built from the pointer's own
// picture. Null means that nothing usable was found, and GDK then shows the cursor of the parent
// window.
GdkCursor* CursorOf(HPOINTER hptr)
{
    GdkDisplay* display = gdk_display_get_default();
    if (hptr == 0)
    {
        return gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    }
    std::shared_ptr<const gpi::Pointer> pointer = gpi::FindPointer(hptr);
    if (!pointer || pointer->pictures.empty())
    {
        return nullptr;
    }
    if (const char* name = gpi::SystemCursorName(pointer->systemId))
    {
        // A theme may lack the name; the pointer's own picture is used then.
        if (GdkCursor* cursor = gdk_cursor_new_from_name(display, name))
        {
            return cursor;
        }
    }
    const int side = static_cast<int>(gdk_display_get_default_cursor_size(display));
    const gpi::PointerPicture& picture = gpi::BestPicture(*pointer, side);
    if (!picture.image)
    {
        return nullptr;
    }
    // The hotspot is measured from the bottom of the picture and GDK wants it from the top: with a
    // height of 32, a hotspot at y = 31 becomes 0.
    const int height = picture.image->DeviceHeight();
    return gdk_cursor_new_from_surface(display, picture.image->Cairo(), picture.hotspot.x,
                                       height - 1 - picture.hotspot.y);
}

// An area that is not realized has no GdkWindow and is passed over; OnRealize calls this again
// once it has one.
void ApplyCursor(Native& native)
{
    if (GdkWindow* window = gtk_widget_get_window(native.area))
    {
        gdk_window_set_cursor(window, G().cursor);
    }
}

// ---- decorations -----------------------------------------------------------

bool Sizable(const NativeStyle& style)
{
    return !style.popup && (style.frameFlags & FCF_SIZEBORDER) != 0;
}

// Turns the frame flags into hints for the desktop's window manager: decorations say what is
// drawn, functions what the user may do. FCF_TITLEBAR with FCF_MINBUTTON, for instance, gives
// border, title and minimize button, and allows move, close and minimize. Before the window is
// realized there is nothing to set them on, so OnRealize repeats the call.
void ApplyDecorations(Native& native)
{
    GdkWindow* window = gtk_widget_get_window(native.window);
    if (window == nullptr || native.style.popup)
    {
        return;
    }
    const ULONG flags = native.style.frameFlags;
    int decorations = 0;
    int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    if ((flags & FCF_TITLEBAR) != 0)
    {
        decorations |= GDK_DECOR_BORDER | GDK_DECOR_TITLE;
    }
    else if ((flags & (FCF_BORDER | FCF_DLGBORDER | FCF_SIZEBORDER)) != 0)
    {
        // Without a title bar, each of the three border flags leads to the same plain border.
        decorations |= GDK_DECOR_BORDER;
    }
    if ((flags & FCF_SYSMENU) != 0)
    {
        decorations |= GDK_DECOR_MENU;
    }
    if ((flags & FCF_MINBUTTON) != 0)
    {
        decorations |= GDK_DECOR_MINIMIZE;
        functions |= GDK_FUNC_MINIMIZE;
    }
    if ((flags & FCF_MAXBUTTON) != 0)
    {
        decorations |= GDK_DECOR_MAXIMIZE;
        functions |= GDK_FUNC_MAXIMIZE;
    }
    if ((flags & FCF_SIZEBORDER) != 0)
    {
        decorations |= GDK_DECOR_RESIZEH;
        functions |= GDK_FUNC_RESIZE;
    }
    gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(decorations));
    gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
}

// Windows without a Window List entry stay off the taskbar.
void ApplyTaskbar(Native& native)
{
    if (native.style.popup)
    {
        return;
    }
    const gboolean skip = native.hasSwitchEntry ? FALSE : TRUE;
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(native.window), skip);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(native.window), skip);
}

// Brings everything that follows from the style up to date, for a new window as well as after
// SetStyle. ApplyDecorations has to come after gtk_window_set_decorated, which replaces the
// decoration hints of a realized window with all or none.
void ApplyStyle(Native& native)
{
    GtkWindow* window = GTK_WINDOW(native.window);
    const ULONG flags = native.style.frameFlags;
    gtk_window_set_decorated(window, !native.style.popup && (flags & FCF_TITLEBAR) != 0);
    // An owned window without a minimize button counts as a dialog; with the button, or without an
    // owner, it is a normal window.
    gtk_window_set_type_hint(window, native.style.popup ? GDK_WINDOW_TYPE_HINT_COMBO
                                     : (flags & FCF_MINBUTTON) == 0 && native.style.owner != 0
                                         ? GDK_WINDOW_TYPE_HINT_DIALOG
                                         : GDK_WINDOW_TYPE_HINT_NORMAL);
    // The owner has to exist already. If it does not, the window stands alone until its style is
    // set again.
    Native* owner = native.style.owner != 0 ? Find(native.style.owner) : nullptr;
    gtk_window_set_transient_for(window, owner != nullptr ? GTK_WINDOW(owner->window) : nullptr);
    ApplyDecorations(native);
    ApplyTaskbar(native);
}

// A window the user cannot size keeps the size the window manager gives it.
void ApplySizeHints(Native& native)
{
    GdkGeometry geometry{};
    // GTK does not accept a width or height below 1, while the window manager's rectangle may be
    // empty.
    const int width = std::max<LONG>(1, native.rect.xRight - native.rect.xLeft);
    const int height = std::max<LONG>(1, native.rect.yTop - native.rect.yBottom);
    if (Sizable(native.style))
    {
        geometry.min_width = 1;
        geometry.min_height = 1;
        gtk_window_set_geometry_hints(GTK_WINDOW(native.window), nullptr, &geometry,
                                      GDK_HINT_MIN_SIZE);
        return;
    }
    // Equal minimum and maximum leave the user and the desktop no other size. The hints therefore
    // have to be renewed whenever rect changes size.
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    gtk_window_set_geometry_hints(
        GTK_WINDOW(native.window), nullptr, &geometry,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

// Asks the desktop for native.rect and notes the request, so OnConfigure can recognise the answer
// and ignore reports from before it.
void ApplyPlace(Native& native)
{
    const int width = std::max<LONG>(1, native.rect.xRight - native.rect.xLeft);
    const int height = std::max<LONG>(1, native.rect.yTop - native.rect.yBottom);
    native.requested = native.rect;
    native.requestedAt = g_get_monotonic_time();
    // The hints go first because GTK holds a resize within them: a fixed window going from 200 to
    // 300 wide would otherwise stay at the old maximum of 200.
    ApplySizeHints(native);
    // GTK wants the upper edge counted from the top: on a screen 1080 high, yTop = 980 gives y =
    // 100. An edge, unlike a pixel, needs no -1.
    gtk_window_move(GTK_WINDOW(native.window), native.rect.xLeft,
                    ScreenHeight() - native.rect.yTop);
    gtk_window_resize(GTK_WINDOW(native.window), width, height);
}

// ---- what the desktop reports ----------------------------------------------

void ReportSeen(Native& native)
{
    native.requested.reset();
    if (!SameRect(native.seen, native.rect))
    {
        // Stored before the report, so rect and seen agree when the window manager answers with
        // Place for the same rectangle, and Place can leave the desktop alone.
        native.rect = native.seen;
        pm::input::Configured(native.hwnd, native.seen);
    }
}

// Sorts the desktop's reports of position and size. One that equals the pending request is its
// echo and ends it; a different one within the settle time is held back, with a timer to look
// again; anything else goes to ReportSeen. FALSE lets GTK's own handling of the event go on.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer data)
{
    Native* native = Find(FromData(data));
    if (native == nullptr)
    {
        return FALSE;
    }
    int x = event->x;
    int y = event->y;
    if (GdkWindow* window = gtk_widget_get_window(widget))
    {
        // The origin of the GdkWindow is the position of the content on the root window, without
        // the desktop's frame, which is what Place gives too.
        gdk_window_get_origin(window, &x, &y);
    }
    const int screenHeight = ScreenHeight();
    // On a screen 1080 high, a window at x = 50, y = 100 of 300 by 200 becomes left 50, bottom
    // 780, right 350, top 980.
    native->seen = RECTL{x, screenHeight - (y + event->height), x + event->width, screenHeight - y};
    if (native->requested)
    {
        if (SameRect(*native->requested, native->seen))
        {
            native->requested.reset();
            return FALSE;
        }
        if (g_get_monotonic_time() - native->requestedAt < kSettleMicroseconds)
        {
            if (!native->settleCheck)
            {
                native->settleCheck = true;
                // The desktop may refuse or alter a request and send no further report. After the
                // settle time the last rectangle seen is taken as its final answer; without the
                // timer the window manager would go on believing in the one it asked for.
                g_timeout_add(
                    kSettleMicroseconds / 1000,
                    [](gpointer hwnd) -> gboolean
                    {
                        // The window may have gone while the timer ran, so it is looked up afresh.
                        if (Native* settled = Find(FromData(hwnd)))
                        {
                            settled->settleCheck = false;
                            ReportSeen(*settled);
                        }
                        return G_SOURCE_REMOVE;
                    },
                    data);
            }
            return FALSE;
        }
    }
    ReportSeen(*native);
    return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    Native* native = Find(FromData(data));
    if (native == nullptr)
    {
        return FALSE;
    }
    const GdkWindowState now = event->new_window_state;
    // A window can be minimized and maximized at once; minimized wins, as that is what the user
    // sees.
    const ULONG state = (now & GDK_WINDOW_STATE_ICONIFIED) != 0   ? SWP_MINIMIZE
                        : (now & GDK_WINDOW_STATE_MAXIMIZED) != 0 ? SWP_MAXIMIZE
                                                                  : SWP_RESTORE;
    if (state != native->state)
    {
        native->state = state;
        pm::input::StateChanged(native->hwnd, state);
    }
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    if (Find(FromData(data)) != nullptr)
    {
        pm::input::CloseRequested(FromData(data));
    }
    // TRUE keeps GTK from destroying the window. The close is just a request to the program, and
    // the window goes when DestroyNative is called.
    return TRUE;
}

// Serves both focus signals, and event->in tells them apart. Popups are left out, as they are
// never activated.
gboolean OnFocus(GtkWidget* widget, GdkEventFocus* event, gpointer data)
{
    Native* native = Find(FromData(data));
    if (native == nullptr || native->style.popup)
    {
        return FALSE;
    }
    Shared& g = G();
    if (event->in != 0)
    {
        gtk_im_context_set_client_window(g.im, gtk_widget_get_window(widget));
        gtk_im_context_focus_in(g.im);
    }
    else
    {
        gtk_im_context_focus_out(g.im);
        // Keys released while another window has the focus are not reported here. If they stayed
        // in the set, their next press would be flagged KC_PREVDOWN as a repeat.
        g.keysDown.clear();
        g.composing = false;
    }
    pm::input::Activated(native->hwnd, event->in != 0);
    return FALSE;
}

// Receives the text of the input method. While OnKey is filtering, the text is gathered for it, so
// that it can still become a key message; text that comes on its own goes out directly.
void OnCommit(GtkIMContext*, gchar* text, gpointer)
{
    Shared& g = G();
    if (g.filtering)
    {
        // Added, not assigned, because one key press can commit more than once.
        g.commit += text;
        return;
    }
    // An input method that answers later than the key.
    g.composing = false;
    pm::input::Text(text);
}

UCHAR ScanCodeOf(const GdkEventKey* event)
{
    // X key codes are the kernel's plus 8.
    const int code = event->hardware_keycode - 8;
    // X code 38 gives 30. Codes up to 8, and from 264 on, do not fit the range and give 0.
    return code > 0 && code < 256 ? static_cast<UCHAR>(code) : 0;
}

// Turns a GTK key event into input for the window manager. The input method sees each press first,
// and the outcome depends on what it does: leaves the key alone, swallows it, or commits text
// during the call.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    if (Find(FromData(data)) == nullptr)
    {
        return FALSE;
    }
    Shared& g = G();
    const KeyMeaning meaning = MeaningOfKey(event->keyval, event->state);
    const UCHAR scan = ScanCodeOf(event);
    if (event->type != GDK_KEY_PRESS)
    {
        g.keysDown.erase(event->hardware_keycode);
        // The input method follows releases too, but its answer does not matter: the release is
        // reported in either case, except that of a dead key.
        gtk_im_context_filter_keypress(g.im, event);
        if (!meaning.dead)
        {
            pm::input::Key(static_cast<USHORT>(meaning.kc | KC_KEYUP), meaning.vk,
                           meaning.character, scan);
        }
        return TRUE;
    }
    USHORT kc = meaning.kc;
    // insert fails if the code is in the set already, that is, if the key was pressed again
    // without a release: auto-repeat.
    if (!g.keysDown.insert(event->hardware_keycode).second)
    {
        kc |= KC_PREVDOWN;
    }
    // Emptied first, so what commit holds after the call comes from this key alone. The filtering
    // flag has to cover exactly the call, or OnCommit would hold back later text that no key
    // collects.
    g.commit.clear();
    g.filtering = true;
    const bool taken = gtk_im_context_filter_keypress(g.im, event) != 0;
    g.filtering = false;
    // Not wanted by the input method: an ordinary key, which also ends a composition.
    if (!taken)
    {
        g.composing = false;
        pm::input::Key(kc, meaning.vk, meaning.character, scan);
        return TRUE;
    }
    if (g.commit.empty())
    {
        // The start or middle of a composition.
        g.composing = true;
        pm::input::Key(static_cast<USHORT>(kc | KC_DEADKEY), 0, 0, scan);
        return TRUE;
    }
    glong count = 0;
    gunichar* characters = g_utf8_to_ucs4_fast(g.commit.c_str(), -1, &count);
    // A single character still travels as a key. Dead acute and then e first gives KC_DEADKEY,
    // then one message with KC_COMPOSITE and the accented letter, without a virtual key. If the
    // input method merely passes on a plain letter, composing is false and the key keeps its vk.
    if (count == 1)
    {
        const bool composite = g.composing;
        pm::input::Key(static_cast<USHORT>(kc | (composite ? KC_COMPOSITE : 0)),
                       composite ? USHORT{0} : meaning.vk, characters[0], scan);
    }
    else if (count > 1)
    {
        // Several characters do not fit in one key message, so they go as text.
        pm::input::Text(g.commit.c_str());
    }
    g_free(characters);
    g.composing = false;
    return TRUE;
}

// GDK numbers the middle button 2 and the secondary one 3; here they change places. 0 stands for
// further buttons, which OnButton ignores.
int PmButton(guint button)
{
    switch (button)
    {
    case GDK_BUTTON_PRIMARY:
        return 1;
    case GDK_BUTTON_SECONDARY:
        return 2;
    case GDK_BUTTON_MIDDLE:
        return 3;
    default:
        return 0;
    }
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    // The second press of a double click comes twice, as a press and as
    // GDK_2BUTTON_PRESS; the window manager makes double clicks itself.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
    {
        return TRUE;
    }
    const int button = PmButton(event->button);
    if (button == 0 || Find(FromData(data)) == nullptr)
    {
        return TRUE;
    }
    const POINTL at = WindowPoint(widget, event->x, event->y);
    pm::input::MouseButton(FromData(data), button, event->type == GDK_BUTTON_PRESS, at.x, at.y,
                           ShiftFlags(event->state));
    return TRUE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data)
{
    if (Find(FromData(data)) != nullptr)
    {
        const POINTL at = WindowPoint(widget, event->x, event->y);
        pm::input::MouseMove(FromData(data), at.x, at.y, ShiftFlags(event->state));
    }
    return TRUE;
}

// Reports the pointer as over no window, handle 0. Crossings caused by a grab, and those into a
// child window, are not real departures, and during a capture the mouse still belongs to the
// capturing window.
gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer)
{
    if (event->mode == GDK_CROSSING_NORMAL && event->detail != GDK_NOTIFY_INFERIOR &&
        G().captured == 0)
    {
        pm::input::MouseMove(0, 0, 0, ShiftFlags(event->state));
    }
    return FALSE;
}

gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer data)
{
    const HWND hwnd = FromData(data);
    if (Find(hwnd) == nullptr)
    {
        return TRUE;
    }
    const POINTL at = WindowPoint(widget, event->x, event->y);
    const USHORT kc = ShiftFlags(event->state);
    Shared& g = G();
    // Up and right count as +1, down and left as -1; the flag before kc is true for the horizontal
    // direction.
    switch (event->direction)
    {
    case GDK_SCROLL_UP:
        pm::input::MouseWheel(hwnd, at.x, at.y, 1, false, kc);
        break;
    case GDK_SCROLL_DOWN:
        pm::input::MouseWheel(hwnd, at.x, at.y, -1, false, kc);
        break;
    case GDK_SCROLL_LEFT:
        pm::input::MouseWheel(hwnd, at.x, at.y, -1, true, kc);
        break;
    case GDK_SCROLL_RIGHT:
        pm::input::MouseWheel(hwnd, at.x, at.y, 1, true, kc);
        break;
    case GDK_SCROLL_SMOOTH:
    {
        // A notch of a wheel is one unit; touchpads give fractions.
        g.scrollY += event->delta_y;
        g.scrollX += event->delta_x;
        // Whole notches are sent and the rest is kept: three steps of 0.4 add up to 0.4, 0.8 and
        // 1.2, so the third sends one notch and leaves 0.2. Cutting towards zero treats both
        // directions alike: -1.2 gives -1 and leaves -0.2.
        const LONG down = static_cast<LONG>(std::trunc(g.scrollY));
        const LONG right = static_cast<LONG>(std::trunc(g.scrollX));
        g.scrollY -= down;
        g.scrollX -= right;
        if (down != 0)
        {
            // GDK's delta grows downwards, while the window manager counts down as negative, hence
            // the changed sign.
            pm::input::MouseWheel(hwnd, at.x, at.y, -down, false, kc);
        }
        if (right != 0)
        {
            pm::input::MouseWheel(hwnd, at.x, at.y, right, true, kc);
        }
        break;
    }
    }
    return TRUE;
}

// The desktop or another grab took the pointer away. captured is cleared before the report, so the
// loss is told once.
gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer)
{
    if (G().captured != 0)
    {
        G().captured = 0;
        pm::input::CaptureLost();
    }
    return FALSE;
}

// Paints from the backing surface alone and does not call the program, so a window is redrawn even
// while its own thread is busy.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    // The shared pointer keeps the surface alive until the painting is done, even if the window
    // manager lets go of it meanwhile.
    std::shared_ptr<gpi::Surface> surface = pm::BackingSurface(FromData(data));
    if (!surface)
    {
        return FALSE;
    }
    cairo_set_source_surface(cr, surface->Cairo(), 0, 0);
    // SOURCE replaces what is there, transparency included, instead of blending over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    return TRUE;
}

// Connected to both the window and its area, because the decorations need the GdkWindow of the one
// and the cursor that of the other. Whichever part is not ready yet is skipped and done at the
// other signal.
void OnRealize(GtkWidget*, gpointer data)
{
    if (Native* native = Find(FromData(data)))
    {
        ApplyDecorations(*native);
        ApplyCursor(*native);
    }
}

// ---- the driver ------------------------------------------------------------

void DestroyOnGtk(HWND hwnd)
{
    Shared& g = G();
    auto it = g.natives.find(hwnd);
    if (it == g.natives.end())
    {
        return;
    }
    // The grab is given back before its window goes, and captured must not keep a handle without a
    // window.
    if (g.captured == hwnd)
    {
        gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
        g.captured = 0;
    }
    GtkWidget* window = it->second.window;
    // The record goes before the widget: signals sent while GTK destroys the window then find no
    // record, and the window manager gets no reports about it. The widget pointer is copied out
    // first, as it dies with the record.
    g.natives.erase(it);
    gtk_widget_destroy(window);
}

// Builds the window and its drawing area and connects the handlers, but does not show anything;
// that is left to Show.
void CreateOnGtk(HWND hwnd, const NativeStyle& style)
{
    // A handle used again replaces its old window; without this the old widget would stay on the
    // screen with no record of it.
    DestroyOnGtk(hwnd);
    Native& native = G().natives[hwnd];
    native.hwnd = hwnd;
    native.style = style;
    native.window = gtk_window_new(style.popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    native.area = gtk_drawing_area_new();
    GtkWindow* window = GTK_WINDOW(native.window);
    // With static gravity, positions mean the content and not the frame around it, which matches
    // the origin that OnConfigure reads.
    gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
    if (style.popup)
    {
        gtk_window_set_accept_focus(window, FALSE);
        gtk_window_set_focus_on_map(window, FALSE);
    }
    gtk_container_add(GTK_CONTAINER(native.window), native.area);
    // A drawing area does not receive mouse events unless it asks for them. The smooth mask is
    // what brings touchpad fractions to OnScroll.
    gtk_widget_add_events(native.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                           GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                                           GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK);
    const gpointer data = ToData(hwnd);
    g_signal_connect(native.area, "draw", G_CALLBACK(OnDraw), data);
    g_signal_connect(native.area, "button-press-event", G_CALLBACK(OnButton), data);
    g_signal_connect(native.area, "button-release-event", G_CALLBACK(OnButton), data);
    g_signal_connect(native.area, "motion-notify-event", G_CALLBACK(OnMotion), data);
    g_signal_connect(native.area, "leave-notify-event", G_CALLBACK(OnLeave), data);
    g_signal_connect(native.area, "scroll-event", G_CALLBACK(OnScroll), data);
    g_signal_connect(native.area, "grab-broken-event", G_CALLBACK(OnGrabBroken), data);
    g_signal_connect(native.area, "realize", G_CALLBACK(OnRealize), data);
    g_signal_connect(native.window, "realize", G_CALLBACK(OnRealize), data);
    g_signal_connect(native.window, "configure-event", G_CALLBACK(OnConfigure), data);
    g_signal_connect(native.window, "window-state-event", G_CALLBACK(OnWindowState), data);
    g_signal_connect(native.window, "delete-event", G_CALLBACK(OnDelete), data);
    g_signal_connect(native.window, "focus-in-event", G_CALLBACK(OnFocus), data);
    g_signal_connect(native.window, "focus-out-event", G_CALLBACK(OnFocus), data);
    g_signal_connect(native.window, "key-press-event", G_CALLBACK(OnKey), data);
    g_signal_connect(native.window, "key-release-event", G_CALLBACK(OnKey), data);
    ApplyStyle(native);
    if (!style.popup)
    {
        AcceptDrops(hwnd);
    }
}

// Ends the chooser. Any response but accept leaves chosen empty, which stands for a cancel.
void OnChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data)
{
    auto* done = static_cast<std::function<void(std::optional<std::string>)>*>(data);
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT)
    {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)))
        {
            chosen = name;
            g_free(name);
        }
    }
    if (*done)
    {
        (*done)(std::move(chosen));
        *done = nullptr;
    }
    // Releases the reference made in ChooseOnGtk. The signal connection goes with the dialog and
    // frees the callback; done was emptied above, so it is not called a second time.
    g_object_unref(dialog);
}

// DOS patterns match regardless of case.
std::string CaselessPattern(const std::string& pattern)
{
    // "*.exe" becomes "*.[eE][xX][eE]". Only ASCII letters are doubled; the bytes of other UTF-8
    // characters have no ASCII case and pass unchanged, as do * and ?.
    std::string glob;
    for (char c : pattern)
    {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        if (lower != upper)
        {
            glob += '[';
            glob += lower;
            glob += upper;
            glob += ']';
        }
        else if (c == '[' || c == ']')
        {
            // A bracket would open or close a set in the pattern, so it is put in a set of its own
            // and matches itself.
            glob += '[';
            glob += c;
            glob += ']';
        }
        else
        {
            glob += c;
        }
    }
    return glob;
}

// Opens the chooser and returns; the answer comes later through OnChooserResponse. An owner that
// is gone leaves the chooser without a parent.
void ChooseOnGtk(const FileChoice& choice, std::function<void(std::optional<std::string>)> done)
{
    Native* owner = choice.owner != 0 ? Find(choice.owner) : nullptr;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        choice.title.c_str(), owner != nullptr ? GTK_WINDOW(owner->window) : nullptr,
        choice.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        choice.save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (!choice.initial.empty())
    {
        if (g_file_test(choice.initial.c_str(), G_FILE_TEST_IS_DIR))
        {
            gtk_file_chooser_set_current_folder(files, choice.initial.c_str());
        }
        else if (choice.save)
        {
            // The file to be written need not exist, so folder and name are set apart:
            // /data/report.txt gives the folder /data and the name report.txt.
            gchar* folder = g_path_get_dirname(choice.initial.c_str());
            gchar* name = g_path_get_basename(choice.initial.c_str());
            gtk_file_chooser_set_current_folder(files, folder);
            gtk_file_chooser_set_current_name(files, name);
            g_free(name);
            g_free(folder);
        }
        else
        {
            gtk_file_chooser_set_filename(files, choice.initial.c_str());
        }
    }
    for (const std::string& pattern : choice.patterns)
    {
        // Each pattern is a filter of its own that the user picks from; the chooser takes over the
        // new filter object.
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, pattern.c_str());
        gtk_file_filter_add_pattern(filter, CaselessPattern(pattern).c_str());
        gtk_file_chooser_add_filter(files, filter);
    }
    // The callback moves to the heap and belongs to the signal connection, whose notify function
    // below deletes it.
    auto* answer = new std::function<void(std::optional<std::string>)>(std::move(done));
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(OnChooserResponse), answer,
        [](gpointer data, GClosure*)
        {
            // Runs when the connection ends. If no response ever came, done is still set and is
            // called here with nothing, so the caller gets its one answer either way.
            auto* pending = static_cast<std::function<void(std::optional<std::string>)>*>(data);
            if (*pending)
            {
                (*pending)(std::nullopt);
            }
            delete pending;
        },
        GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// The calls the window manager makes from its threads. Nearly every one copies its arguments into
// a job for Post, since references are no longer valid when the job runs, and the job looks the
// window up again, since it may have gone by then.
class GtkDriver final : public Driver
{
public:
    explicit GtkDriver(int scale) : scale_(scale) {}

    int Scale() const override { return scale_; }

    void CreateNative(HWND hwndTop, const NativeStyle& style) override
    {
        Post([=] { CreateOnGtk(hwndTop, style); });
    }

    void DestroyNative(HWND hwndTop) override
    {
        Post([=] { DestroyOnGtk(hwndTop); });
    }

    void SetTitle(HWND hwndTop, const std::string& title) override
    {
        Post(
            [=]
            {
                if (Native* native = Find(hwndTop))
                {
                    gtk_window_set_title(GTK_WINDOW(native->window), title.c_str());
                }
            });
    }

    void SetIcon(HWND hwndTop, HPOINTER hptr) override
    {
        // Looked up on the caller's thread, at the time of the call. The shared pointer keeps the
        // pictures for the job, even if the program gives up the pointer in between.
        std::shared_ptr<const gpi::Pointer> pointer = hptr != 0 ? gpi::FindPointer(hptr) : nullptr;
        Post(
            [=]
            {
                Native* native = Find(hwndTop);
                if (native == nullptr)
                {
                    return;
                }
                GList* list = pointer ? IconList(*pointer) : nullptr;
                // No list: the program's default icon.
                gtk_window_set_icon_list(GTK_WINDOW(native->window), list);
                g_list_free_full(list, g_object_unref);
            });
    }

    void SetStyle(HWND hwndTop, const NativeStyle& style) override
    {
        Post(
            [=]
            {
                Native* native = Find(hwndTop);
                if (native == nullptr)
                {
                    return;
                }
                native->style.frameFlags = style.frameFlags;
                native->style.owner = style.owner;
                // A popup's kind of window is fixed when it is made.
                ApplyStyle(*native);
                // FCF_SIZEBORDER decides between free and fixed size, so a new style needs new
                // hints.
                ApplySizeHints(*native);
            });
    }

    void Place(HWND hwndTop, const RECTL& screen) override
    {
        Post(
            [=]
            {
                Native* native = Find(hwndTop);
                if (native == nullptr)
                {
                    return;
                }
                // Kept even if nothing is asked below, because Show places the window by it and
                // ReportSeen compares with it.
                native->rect = screen;
                // The window manager following what the desktop reported:
                // asking again would fight a move or size still going on.
                if (!native->requested && SameRect(screen, native->seen))
                {
                    return;
                }
                // Also reached when the rectangle equals seen but a request is pending: the
                // desktop is then on its way elsewhere and has to be called back.
                ApplyPlace(*native);
            });
    }

    void Show(HWND hwndTop, bool visible) override
    {
        Post(
            [=]
            {
                Native* native = Find(hwndTop);
                if (native == nullptr)
                {
                    return;
                }
                if (visible)
                {
                    gtk_widget_show_all(native->window);
                    // The desktop may choose its own place for a window that appears, so the
                    // position is asked for again after showing it.
                    ApplyPlace(*native);
                }
                else
                {
                    gtk_widget_hide(native->window);
                }
            });
    }

    void SetState(HWND hwndTop, ULONG swpState) override
    {
        Post(
            [=]
            {
                Native* native = Find(hwndTop);
                if (native == nullptr)
                {
                    return;
                }
                GtkWindow* window = GTK_WINDOW(native->window);
                if ((swpState & SWP_MINIMIZE) != 0)
                {
                    // Noted before the desktop acts, so that its report of this state is not taken
                    // for a change by the user.
                    native->state = SWP_MINIMIZE;
                    gtk_window_iconify(window);
                }
                else if ((swpState & SWP_MAXIMIZE) != 0)
                {
                    native->state = SWP_MAXIMIZE;
                    // Maximizing does not bring back a minimized window, so that is undone first.
                    gtk_window_deiconify(window);
                    gtk_window_maximize(window);
                }
                else if ((swpState & SWP_RESTORE) != 0)
                {
                    native->state = SWP_RESTORE;
                    gtk_window_deiconify(window);
                    gtk_window_unmaximize(window);
                }
            });
    }

    void Activate(HWND hwndTop) override
    {
        Post(
            [=]
            {
                Native* native = Find(hwndTop);
                // gtk_window_present would show a hidden window, so one that is not visible is
                // left as it is.
                if (native != nullptr && !native->style.popup &&
                    gtk_widget_get_visible(native->window))
                {
                    gtk_window_present(GTK_WINDOW(native->window));
                }
            });
    }

    void Present(HWND hwndTop, const RECTL& changed) override
    {
        if (changed.xLeft >= changed.xRight || changed.yBottom >= changed.yTop)
        {
            return;
        }
        Post(
            [=]
            {
                Native* native = Find(hwndTop);
                if (native == nullptr)
                {
                    return;
                }
                // OnDraw puts the surface at the upper left, so the flip uses the surface's
                // height, which can differ from the area's during a resize. With a height of 200,
                // a change from bottom 150 to top 180 is redrawn at y = 20, 30 high.
                std::shared_ptr<gpi::Surface> surface = pm::BackingSurface(hwndTop);
                const LONG height =
                    surface ? surface->Height() : gtk_widget_get_allocated_height(native->area);
                gtk_widget_queue_draw_area(native->area, changed.xLeft, height - changed.yTop,
                                           changed.xRight - changed.xLeft,
                                           changed.yTop - changed.yBottom);
            });
    }

    void SetSwitchEntry(HWND hwndTop, const std::string& title) override
    {
        Post(
            [=]
            {
                if (Native* native = Find(hwndTop))
                {
                    native->hasSwitchEntry = !title.empty();
                    ApplyTaskbar(*native);
                }
            });
    }

    void SetPointer(HPOINTER hptr) override
    {
        // Asked for on every mouse move: only a change goes to the desktop.
        if (lastPointer_.exchange(hptr) == hptr && hptr != 0)
        {
            return;
        }
        Post(
            [=]
            {
                Shared& g = G();
                GdkCursor* cursor = CursorOf(hptr);
                if (g.cursor != nullptr)
                {
                    g_object_unref(g.cursor);
                }
                g.cursor = cursor;
                // Windows realized later take the cursor from g.cursor in OnRealize.
                for (auto& [hwnd, native] : g.natives)
                {
                    ApplyCursor(native);
                }
            });
    }

    void SetCapture(HWND hwndTop) override
    {
        Post(
            [=]
            {
                Shared& g = G();
                GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
                Native* native = hwndTop != 0 ? Find(hwndTop) : nullptr;
                GdkWindow* window =
                    native != nullptr ? gtk_widget_get_window(native->area) : nullptr;
                // Handle 0, an unknown window and one not yet realized all lead here, and each
                // gives up a capture that exists.
                if (window == nullptr)
                {
                    if (g.captured != 0)
                    {
                        // Cleared before the grab is released, so OnGrabBroken would not report a
                        // release that was asked for as a loss.
                        g.captured = 0;
                        gdk_seat_ungrab(seat);
                    }
                    return;
                }
                // With owner events on, the program's other windows still get the events that
                // happen over them; those outside go to the capturing area.
                if (gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr,
                                  nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS)
                {
                    g.captured = hwndTop;
                }
            });
    }

    void SetPointerPos(const POINTL& screen) override
    {
        Post(
            [=]
            {
                GdkDisplay* display = gdk_display_get_default();
                GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
                if (pointer != nullptr)
                {
                    // A pixel, not an edge, so the flip takes one off: on a screen 1080 high, y =
                    // 0 is row 1079.
                    gdk_device_warp(pointer, gdk_display_get_default_screen(display), screen.x,
                                    ScreenHeight() - 1 - screen.y);
                }
            });
    }

    // The display's own bell sounds; frequency and length are not used.
    void Beep(ULONG, ULONG) override
    {
        Post([] { gdk_display_beep(gdk_display_get_default()); });
    }

    void SetClipboardText(const std::string& text) override
    {
        Post(
            [=]
            {
                gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                                       static_cast<gint>(text.size()));
            });
    }

    std::optional<std::string> ClipboardText() override
    {
        // Shared by the waiting thread and the GTK callback. Whoever is last frees it, since the
        // wait may be given up before the clipboard's owner answers.
        struct Answer
        {
            std::mutex mutex;
            std::condition_variable ready;
            bool done = false;
            std::optional<std::string> text;
        };
        auto answer = std::make_shared<Answer>();
        Post(
            [answer]
            {
                // The C callback can carry just a plain pointer, so a heap copy of the shared
                // pointer holds the answer until the callback deletes it.
                auto* keep = new std::shared_ptr<Answer>(answer);
                gtk_clipboard_request_text(
                    gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                    [](GtkClipboard*, const gchar* text, gpointer data)
                    {
                        auto* held = static_cast<std::shared_ptr<Answer>*>(data);
                        {
                            std::lock_guard lock((*held)->mutex);
                            if (text != nullptr)
                            {
                                (*held)->text = text;
                            }
                            (*held)->done = true;
                        }
                        (*held)->ready.notify_all();
                        delete held;
                    },
                    keep);
            });
        // Gives up after kClipboardWait, and the text is then absent, just as for a clipboard
        // without text. Must not be called on the GTK thread, which would be waiting here for an
        // answer that it has to deliver itself.
        std::unique_lock lock(answer->mutex);
        answer->ready.wait_for(lock, kClipboardWait, [&] { return answer->done; });
        return answer->text;
    }

    void ModalStarted(HWND, ULONG) override {}

    void StartDrag(HWND hwndTop, const OutgoingDrag& drag,
                   std::function<void(DragOutcome)> done) override
    {
        StartDragOnGtk(hwndTop, drag, std::move(done));
    }

    void ChooseFile(const FileChoice& choice,
                    std::function<void(std::optional<std::string>)> done) override
    {
        // Post would drop the request without calling done, and the caller would wait for good; a
        // driver that is not running answers as if the user had cancelled.
        if (!G().running.load(std::memory_order_acquire))
        {
            if (done)
            {
                done(std::nullopt);
            }
            return;
        }
        Post([choice, done = std::move(done)]() mutable { ChooseOnGtk(choice, std::move(done)); });
    }

private:
    int scale_;
    // The last pointer asked for, set from any thread. It starts at 0, which also means a hidden
    // pointer, so SetPointer lets 0 through each time; otherwise a first request to hide would be
    // lost.
    std::atomic<HPOINTER> lastPointer_{0};
};

// The window manager places its windows on a screen of the root window's
// size.
void TellScreenSize()
{
    GdkWindow* root = gdk_get_default_root_window();
    pm::SetScreenSize(gdk_window_get_width(root), gdk_window_get_height(root));
}

// Uses the primary monitor, or the first one if none is marked so.
int ScaleOfDisplay(GdkDisplay* display)
{
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    {
        monitor = gdk_display_get_monitor(display, 0);
    }
    const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
    // Only 1 and 2 come out: a factor of 3 gives 2. The result is not 0, which Make uses for a
    // display that did not open.
    return scale >= 2 ? 2 : 1;
}

// ---- the end of the session ------------------------------------------------

constexpr auto kGraceAfterLoss = std::chrono::seconds(30);

// Called by Xlib when the connection to the display breaks: the session has
// ended or the server went away. Xlib ends the process when this returns, so
// it never does: the program is asked to quit as at a system shutdown and
// ends the process itself once its settings are saved; GTK is not touched
// again. A program that has not ended after the grace time is ended here.
int OnDisplayLost(Display* /*display*/)
{
    // Set before the program is asked to quit, because it may reach Stop at once, and Stop must
    // know by then that this thread will not return.
    G().displayLost.store(true, std::memory_order_release);
    G().running.store(false, std::memory_order_release);
    pm::RequestShutdown();
    std::this_thread::sleep_for(kGraceAfterLoss);
    // Ends the process without exit handlers or static destructors, which might still touch the
    // lost display.
    _exit(1);
}

} // namespace

// Starts the GTK thread and waits until it has opened the display or failed. On failure it returns
// null and fills error.
std::shared_ptr<Driver> Make(std::string& error)
{
    Shared& g = G();
    std::lock_guard lock(g.mutex);
    if (g.running.load())
    {
        error = "the display driver is running already";
        return nullptr;
    }
    std::promise<int> opened; // the scale, or 0 without a display
    std::future<int> result = opened.get_future();
    // The promise is captured by reference, which works because Make waits for its value; once
    // set_value is called the thread must not use it again.
    g.thread = std::thread(
        [&opened]
        {
            GMainContext* context = g_main_context_default();
            // Makes this thread the owner of the default context, where the jobs of Post arrive.
            g_main_context_acquire(context);
            // The driver uses the X root window and an Xlib handler, so other backends are ruled
            // out. This and the next three calls have to come before GTK starts.
            gdk_set_allowed_backends("x11");
            gtk_disable_setlocale();
            g_set_prgname("tandrel");
            gdk_set_program_class("Tandrel");
            if (gtk_init_check(nullptr, nullptr) == FALSE)
            {
                g_main_context_release(context);
                opened.set_value(0);
                return;
            }
            // Set after GTK has started, as GDK installs a handler of its own while doing so.
            XSetIOErrorHandler(OnDisplayLost);
            Shared& shared = G();
            shared.im = gtk_im_multicontext_new();
            g_signal_connect(shared.im, "commit", G_CALLBACK(OnCommit), nullptr);
            SetDefaultIcons();
            // Done before Make returns, so the window manager knows the size before the driver is
            // handed out.
            TellScreenSize();
            g_signal_connect(gdk_screen_get_default(), "size-changed",
                             G_CALLBACK(+[](GdkScreen*, gpointer) { TellScreenSize(); }), nullptr);
            const int scale = ScaleOfDisplay(gdk_display_get_default());
            // Must come before the promise is fulfilled: the caller may create windows as soon as
            // Make returns, and Post would drop them if running were still false.
            shared.running.store(true, std::memory_order_release);
            opened.set_value(scale);
            gtk_main();
            shared.running.store(false, std::memory_order_release);
            g_main_context_release(context);
        });
    const int scale = result.get();
    if (scale == 0)
    {
        // The thread has ended, but it has to be joined before g.thread can take a new one at a
        // later try.
        g.thread.join();
        const char* display = std::getenv("DISPLAY");
        error = display != nullptr && *display != '\0' ? std::string(" \"") + display + "\""
                                                       : std::string(", DISPLAY is not set");
        return nullptr;
    }
    if (scale != 1)
    {
        gpi::SetDisplayScale(scale);
    }
    return std::make_shared<GtkDriver>(scale);
}

// Ends the GTK loop and waits for its thread. Does nothing if no thread was started or it has been
// stopped already. Must be called from a thread other than the GTK thread, which cannot wait for
// itself.
void Stop(int exitCode)
{
    Shared& g = G();
    std::lock_guard lock(g.mutex);
    if (!g.thread.joinable())
    {
        return;
    }
    if (g.displayLost.load(std::memory_order_acquire))
    {
        // The GTK thread is held in OnDisplayLost and a join would wait for it, so the process
        // ends here. _exit does not write out stdio buffers, so that is done first.
        std::fflush(nullptr);
        _exit(exitCode);
    }
    // Queued behind the work already posted, which therefore still runs.
    Post([] { gtk_main_quit(); });
    g.thread.join();
}

void RunOnGtkThread(std::function<void()> work)
{
    // Empty work is ignored, since calling an empty std::function throws on the GTK thread.
    if (work)
    {
        Post(std::move(work));
    }
}

// For use on the GTK thread, like Find. The widget is borrowed and lasts until DestroyOnGtk; null
// means the window is gone.
GtkWidget* WindowWidget(HWND hwndTop)
{
    Native* native = Find(hwndTop);
    return native != nullptr ? native->window : nullptr;
}

GtkWidget* SurfaceWidget(HWND hwndTop)
{
    Native* native = Find(hwndTop);
    return native != nullptr ? native->area : nullptr;
}

} // namespace platform::driver::gtk
