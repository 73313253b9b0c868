// Another program of the desktop for the drag-and-drop test, in plain GTK:
//   drag-peer source FILE...           a window that offers the files as
//                                      text/uri-list (copy or move) when a
//                                      drag starts on it with button 1;
//   drag-peer target copy|move RESULT  a window that takes text/uri-list
//                                      drops with that action and writes
//                                      each URI ("uri: ...") and the action
//                                      ("action: copy|move") to RESULT.
// It moves and deletes nothing itself. PEER_X and PEER_Y, when set, place the
// window; its title is "Drag peer".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> gUris;
GdkDragAction gChosen = GDK_ACTION_COPY;
const char* gResult = nullptr;

void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer)
{
    std::vector<gchar*> uris;
    for (std::string& uri : gUris)
    {
        uris.push_back(uri.data());
    }
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
}

gboolean OnMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    const bool offered = (gdk_drag_context_get_actions(context) & gChosen) != 0;
    gdk_drag_status(context, offered ? gChosen : static_cast<GdkDragAction>(0), time);
    return TRUE;
}

gboolean OnDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void OnDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                    guint, guint time, gpointer)
{
    const GdkDragAction action = gdk_drag_context_get_selected_action(context);
    gchar** uris = gtk_selection_data_get_uris(selection);
    // Written whole under another name first: the test reads the file once it
    // is there.
    const std::string partial = std::string(gResult) + ".part";
    if (FILE* file = std::fopen(partial.c_str(), "w"))
    {
        for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri)
        {
            std::fprintf(file, "uri: %s\n", *uri);
        }
        std::fprintf(file, "action: %s\n",
                     action == GDK_ACTION_MOVE   ? "move"
                     : action == GDK_ACTION_COPY ? "copy"
                                                 : "other");
        std::fclose(file);
        std::rename(partial.c_str(), gResult);
    }
    const bool ok = uris != nullptr;
    g_strfreev(uris);
    gtk_drag_finish(context, ok ? TRUE : FALSE, ok && action == GDK_ACTION_MOVE ? TRUE : FALSE,
                    time);
}

int Usage()
{
    std::fputs("usage: drag-peer source FILE... | drag-peer target copy|move RESULT\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc < 3)
    {
        return Usage();
    }
    const bool source = std::strcmp(argv[1], "source") == 0;
    if (!source && (std::strcmp(argv[1], "target") != 0 || argc != 4))
    {
        return Usage();
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drag peer");
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    const char* x = std::getenv("PEER_X");
    const char* y = std::getenv("PEER_Y");
    if (x != nullptr && y != nullptr)
    {
        gtk_window_move(GTK_WINDOW(window), std::atoi(x), std::atoi(y));
    }
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new(source ? "drag from here" : "drop here"));
    gtk_container_add(GTK_CONTAINER(window), box);

    if (source)
    {
        for (int i = 2; i < argc; ++i)
        {
            if (gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr))
            {
                gUris.emplace_back(uri);
                g_free(uri);
            }
        }
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0,
                            static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        gtk_drag_source_add_uri_targets(box);
        g_signal_connect(box, "drag-data-get", G_CALLBACK(OnDataGet), nullptr);
    }
    else
    {
        gChosen = std::strcmp(argv[2], "move") == 0 ? GDK_ACTION_MOVE : GDK_ACTION_COPY;
        gResult = argv[3];
        gtk_drag_dest_set(box, static_cast<GtkDestDefaults>(0), nullptr, 0,
                          static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        gtk_drag_dest_add_uri_targets(box);
        g_signal_connect(box, "drag-motion", G_CALLBACK(OnMotion), nullptr);
        g_signal_connect(box, "drag-drop", G_CALLBACK(OnDrop), nullptr);
        g_signal_connect(box, "drag-data-received", G_CALLBACK(OnDataReceived), nullptr);
    }
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
