// Drag and drop of the GTK driver. Everything here runs on the GTK thread;
// the drag manager answers on a thread of its own, and its answers come back
// here through RunOnGtkThread. The desktop's drag contexts are held (a
// reference each) while an answer is on its way.
#include "driver/gtk/GtkDragDrop.h"

#include "drg/Desktop.h"
#include "driver/gtk/Gtk.h"

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::driver::gtk
{
namespace
{

constexpr const char* kUriList = "text/uri-list";
// This key and the next mark a drawing area whose drop or drag signals are already connected, so a
// repeated call does not connect the handlers twice and answer each event twice.
constexpr const char* kAccepting = "tandrel-accepts-drops";
constexpr const char* kDragging = "tandrel-drags";

// The handle itself travels in the pointer as the signal's user data, so a connection has nothing
// to allocate or free. It passes through a guint, so it must fit in 32 bits for FromData to give
// it back.
gpointer ToData(HWND hwnd)
{
    return GUINT_TO_POINTER(static_cast<guint>(hwnd));
}

HWND FromData(gpointer data)
{
    return static_cast<HWND>(GPOINTER_TO_UINT(data));
}

// A point of the surface in the window's own coordinates (lower left).
POINTL WindowPoint(GtkWidget* area, gint x, gint y)
{
    // GTK counts y down from the top edge, the window up from the bottom: in a surface 200 high, y
    // 0 becomes 199 and y 199 becomes 0.
    return POINTL{x, gtk_widget_get_allocated_height(area) - 1 - y};
}

GdkDragAction ActionOf(DragOp op)
{
    switch (op)
    {
    case DragOp::Copy:
        return GDK_ACTION_COPY;
    case DragOp::Move:
        return GDK_ACTION_MOVE;
    case DragOp::None:
        break;
    }
    return static_cast<GdkDragAction>(0);
}

DragOp OpOf(GdkDragAction action)
{
    // Move is tested first, so a mask with both bits gives Move. A mask with neither, such as a
    // link alone, gives None.
    if ((action & GDK_ACTION_MOVE) != 0)
    {
        return DragOp::Move;
    }
    if ((action & GDK_ACTION_COPY) != 0)
    {
        return DragOp::Copy;
    }
    return DragOp::None;
}

// ---- drops on the program's windows ----------------------------------------

// The drag over one of the windows now; the files come with the first data
// the desktop delivers.
struct Incoming
{
    GdkDragContext* context = nullptr; // not held: only compared
    // Stays true once the data has come, so the files are requested once per drag and not at each
    // motion.
    bool asked = false;                // the data is on its way
    bool haveFiles = false;
    std::vector<std::string> paths;
    // The drop came before the files did; OnDataReceived then sends it on in place of another
    // question about the position.
    bool dropPending = false;
    POINTL at{0, 0};
    guint time = 0;
};

Incoming& Current()
{
    // Never deleted, so no destructor at program exit can take it from a GTK thread still running.
    // It needs no lock, as that thread alone uses it.
    static auto* incoming = new Incoming;
    return *incoming;
}

// Read from the context at each question, because the actions can change during a drag, for
// example with the modifier keys. A source that allows copy and link and suggests link gives ops
// of kDragCopy and a suggestion of None.
DragOffer OfferOf(GdkDragContext* context, const Incoming& incoming)
{
    DragOffer offer;
    offer.nativePaths = incoming.paths;
    const GdkDragAction actions = gdk_drag_context_get_actions(context);
    offer.ops = ((actions & GDK_ACTION_COPY) != 0 ? kDragCopy : 0) |
                ((actions & GDK_ACTION_MOVE) != 0 ? kDragMove : 0);
    offer.suggested = OpOf(gdk_drag_context_get_suggested_action(context));
    return offer;
}

void AskOver(HWND hwnd, GdkDragContext* context, const Incoming& incoming)
{
    // This reference keeps the context alive until the answer is used; the posted work drops it on
    // the GTK thread, after the last use. The time is copied because incoming may belong to a
    // later motion or another drag by then.
    g_object_ref(context);
    const guint time = incoming.time;
    drg::desktop::DragOver(hwnd, incoming.at.x, incoming.at.y, OfferOf(context, incoming),
                           [context, time](DragOp op)
                           {
                               RunOnGtkThread(
                                   [context, time, op]
                                   {
                                       // None becomes action 0, which tells the source that a drop
                                       // here would be refused.
                                       gdk_drag_status(context, ActionOf(op), time);
                                       g_object_unref(context);
                                   });
                           });
}

void AskDrop(HWND hwnd, GdkDragContext* context, Incoming& incoming)
{
    incoming.dropPending = false;
    g_object_ref(context);
    const guint time = incoming.time;
    // The PM window takes the names; the desktop's source never deletes
    // anything for it.
    drg::desktop::Drop(hwnd, incoming.at.x, incoming.at.y, OfferOf(context, incoming),
                       [context, time](DragOp op)
                       {
                           RunOnGtkThread(
                               [context, time, op]
                               {
                                   // GTK expects one finish for each accepted drop, and this is
                                   // it, also when the answer is None: the drop then ends as
                                   // unsuccessful. A Move counts as success like a Copy.
                                   gtk_drag_finish(context, op != DragOp::None, FALSE, time);
                                   g_object_unref(context);
                               });
                       });
    // The caller's incoming is this same object, so it is reset only after the offer has been
    // built from it. With the context null again, the next drag starts without these files and
    // asks for its own.
    Current() = Incoming{};
}

Incoming& IncomingFor(GdkDragContext* context)
{
    Incoming& incoming = Current();
    if (incoming.context != context)
    {
        // Another context means another drag, so the files, flags and point of the last one are
        // dropped. For the same context everything is kept from one signal to the next.
        incoming = Incoming{};
        incoming.context = context;
    }
    return incoming;
}

void AskForFiles(GtkWidget* widget, GdkDragContext* context, Incoming& incoming, guint time)
{
    if (!incoming.asked)
    {
        incoming.asked = true;
        // The answer arrives later as drag-data-received, in OnDataReceived, which goes on with
        // whatever the drag has come to by then.
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
    }
}

gboolean OnDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer data)
{
    Incoming& incoming = IncomingFor(context);
    incoming.at = WindowPoint(widget, x, y);
    incoming.time = time;
    if (incoming.haveFiles)
    {
        AskOver(FromData(data), context, incoming);
    }
    else
    {
        // Until the files are here the drag manager is not asked; OnDataReceived asks it then,
        // with the last point stored above.
        AskForFiles(widget, context, incoming, time);
    }
    // TRUE says this point may take a drop and that the status will be set by this code, which
    // AskOver does when the answer comes.
    return TRUE;
}

void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer data)
{
    // Also comes just before a drop; the drag manager tells the two apart.
    drg::desktop::DragLeave(FromData(data));
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                    gpointer data)
{
    Incoming& incoming = IncomingFor(context);
    incoming.at = WindowPoint(widget, x, y);
    incoming.time = time;
    if (incoming.haveFiles)
    {
        AskDrop(FromData(data), context, incoming);
    }
    else
    {
        // The point and time stored above stay for OnDataReceived, which completes the drop.
        incoming.dropPending = true;
        AskForFiles(widget, context, incoming, time);
    }
    // TRUE accepts the drop and so promises a gtk_drag_finish, which AskDrop's answer makes.
    return TRUE;
}

void OnDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                    guint, guint time, gpointer data)
{
    Incoming& incoming = IncomingFor(context);
    incoming.paths.clear();
    if (gchar** uris = gtk_selection_data_get_uris(selection))
    {
        for (gchar** uri = uris; *uri != nullptr; ++uri)
        {
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr))
            {
                incoming.paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    // Set even when no path came, so the drag manager still gets its question, with an empty list,
    // and a waiting drop still gets its end.
    incoming.haveFiles = true;
    if (incoming.dropPending)
    {
        incoming.time = time;
        AskDrop(FromData(data), context, incoming);
    }
    else
    {
        AskOver(FromData(data), context, incoming);
    }
}

// ---- drags out of the program's windows ------------------------------------

struct Outgoing
{
    // Kept until Finish, since the target may ask for the data more than once and OnDragDataGet
    // reads it from here each time.
    std::vector<std::string> uris;
    std::function<void(DragOutcome)> done;
    bool failed = false;
};

Outgoing& Dragging()
{
    static auto* outgoing = new Outgoing;
    return *outgoing;
}

void Finish(DragOutcome outcome)
{
    // done is taken out before it is called, so a second Finish for the same drag calls nothing
    // and each caller hears of the end once.
    std::function<void(DragOutcome)> done = std::exchange(Dragging().done, nullptr);
    Dragging().uris.clear();
    if (done)
    {
        done(std::move(outcome));
    }
}

void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer)
{
    std::vector<gchar*> uris;
    for (std::string& uri : Dragging().uris)
    {
        uris.push_back(uri.data());
    }
    // GTK reads the array up to a null pointer. The entries only borrow the strings, which GTK
    // encodes into the selection before the call returns.
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
}

gboolean OnDragFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer)
{
    // GTK sends drag-failed before drag-end, so the flag is set by the time OnDragEnd reads it.
    // FALSE leaves GTK its own display of the failure.
    Dragging().failed = true;
    return FALSE;
}

void OnDragEnd(GtkWidget*, GdkDragContext* context, gpointer)
{
    DragOutcome outcome;
    // A drag that failed or was not taken keeps the default outcome, the same one that stands for
    // no drop elsewhere here.
    if (!Dragging().failed && gdk_drag_drop_succeeded(context))
    {
        outcome.op = OpOf(gdk_drag_context_get_selected_action(context));
    }
    Finish(std::move(outcome));
}

void BeginOnGtk(HWND hwndTop, const OutgoingDrag& drag, std::function<void(DragOutcome)> done)
{
    // Must come first: it reports the old drag's end before its done is overwritten, and empties
    // the list of URIs, to which the loop below only adds.
    Finish(DragOutcome{}); // a drag the desktop never ended
    GtkWidget* area = SurfaceWidget(hwndTop);
    if (area == nullptr)
    {
        if (done)
        {
            done(DragOutcome{});
        }
        return;
    }
    Outgoing& outgoing = Dragging();
    outgoing.done = std::move(done);
    outgoing.failed = false;
    for (const std::string& path : drag.nativePaths)
    {
        if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr))
        {
            outgoing.uris.emplace_back(uri);
            g_free(uri);
        }
    }
    // The handlers stay connected for later drags from this area. They need no user data, as there
    // is one outgoing drag at a time and Dragging holds it.
    if (g_object_get_data(G_OBJECT(area), kDragging) == nullptr)
    {
        g_object_set_data(G_OBJECT(area), kDragging, GINT_TO_POINTER(1));
        g_signal_connect(area, "drag-data-get", G_CALLBACK(OnDragDataGet), nullptr);
        g_signal_connect(area, "drag-failed", G_CALLBACK(OnDragFailed), nullptr);
        g_signal_connect(area, "drag-end", G_CALLBACK(OnDragEnd), nullptr);
    }
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    const int actions = ((drag.ops & kDragCopy) != 0 ? GDK_ACTION_COPY : 0) |
                        ((drag.ops & kDragMove) != 0 ? GDK_ACTION_MOVE : 0);
    // The drag belongs to mouse button 1. There is no event to pass from here, and -1, -1 says
    // that the starting point is not known.
    GdkDragContext* context = gtk_drag_begin_with_coordinates(
        area, targets, static_cast<GdkDragAction>(actions), 1, nullptr, -1, -1);
    gtk_target_list_unref(targets);
    if (context == nullptr)
    {
        // Without a context no drag-end will come, so the end is reported here.
        Finish(DragOutcome{});
    }
}

} // namespace

void AcceptDrops(HWND hwndTop)
{
    GtkWidget* area = SurfaceWidget(hwndTop);
    if (area == nullptr || g_object_get_data(G_OBJECT(area), kAccepting) != nullptr)
    {
        return;
    }
    g_object_set_data(G_OBJECT(area), kAccepting, GINT_TO_POINTER(1));
    // With no defaults GTK answers nothing by itself, and the handlers below decide the status and
    // the finish. This call must precede the next, which adds to the target list of an existing
    // drop site.
    gtk_drag_dest_set(area, static_cast<GtkDestDefaults>(0), nullptr, 0,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    gtk_drag_dest_add_uri_targets(area);
    g_signal_connect(area, "drag-motion", G_CALLBACK(OnDragMotion), ToData(hwndTop));
    g_signal_connect(area, "drag-leave", G_CALLBACK(OnDragLeave), ToData(hwndTop));
    g_signal_connect(area, "drag-drop", G_CALLBACK(OnDragDrop), ToData(hwndTop));
    g_signal_connect(area, "drag-data-received", G_CALLBACK(OnDataReceived), ToData(hwndTop));
}

void StartDragOnGtk(HWND hwndTop, const OutgoingDrag& drag, std::function<void(DragOutcome)> done)
{
    // When the GTK thread never runs it (the driver has stopped), the drag
    // ends with no drop as the request goes.
    struct Request
    {
        OutgoingDrag drag;
        std::function<void(DragOutcome)> done;
        // Runs when the last copy of the posted work is gone. If the work ran, done was already
        // moved out and nothing is called here.
        ~Request()
        {
            if (done)
            {
                done(DragOutcome{});
            }
        }
    };
    // Shared because std::function copies its closure: all copies then hold one Request, and its
    // destructor runs once.
    auto request = std::make_shared<Request>();
    // A copy, as the caller's drag may be gone before the GTK thread gets to the work.
    request->drag = drag;
    request->done = std::move(done);
    RunOnGtkThread([hwndTop, request]
                   { BeginOnGtk(hwndTop, request->drag, std::exchange(request->done, nullptr)); });
}

} // namespace platform::driver::gtk
