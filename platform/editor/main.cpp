// E.EXE, the system editor: opens its file arguments in the desktop's
// default text editor, or starts that editor without a file.
//
// It only hands the files over: it ends as soon as the editor has been
// started (for an editor started over D-Bus, once the request is answered).
#include <cstdio>
#include <cstdlib>
#include <gio/gio.h>

namespace
{

constexpr int kExitLaunchFailed = 1;
constexpr int kExitNoEditor = 2;
constexpr const char* kTextType = "text/plain";

struct Launch
{
    GMainLoop* loop = nullptr;
    GAppInfo* editor = nullptr;
    int exitCode = EXIT_SUCCESS;
};

bool HasDesktopSession()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void ReportLaunchFailure(GAppInfo* editor, const GError* error)
{
    std::fprintf(stderr, "e: cannot start the text editor %s: %s\n", g_app_info_get_name(editor),
                 error != nullptr ? error->message : "unknown error");
    if (!HasDesktopSession())
    {
        std::fprintf(stderr, "e: there is no desktop session (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set)\n");
    }
}

void Launched(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* launch = static_cast<Launch*>(data);
    GError* error = nullptr;
    if (!g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error))
    {
        ReportLaunchFailure(launch->editor, error);
        launch->exitCode = kExitLaunchFailed;
        g_clear_error(&error);
    }
    g_main_loop_quit(launch->loop);
}

// The arguments as URIs: paths (relative ones from the current directory)
// and URIs alike.
GList* FileUris(int argc, char** argv)
{
    GList* uris = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        GFile* file = g_file_new_for_commandline_arg(argv[i]);
        uris = g_list_append(uris, g_file_get_uri(file));
        g_object_unref(file);
    }
    return uris;
}

} // namespace

int main(int argc, char** argv)
{
    GAppInfo* editor = g_app_info_get_default_for_type(kTextType, FALSE);
    if (editor == nullptr)
    {
        std::fprintf(stderr,
                     "e: there is no default text editor: no application is set to open %s "
                     "files (xdg-mime default EDITOR.desktop %s sets one)\n",
                     kTextType, kTextType);
        return kExitNoEditor;
    }
    GList* uris = FileUris(argc, argv);
    GAppLaunchContext* context = g_app_launch_context_new();
    Launch launch;
    launch.loop = g_main_loop_new(nullptr, FALSE);
    launch.editor = editor;
    g_app_info_launch_uris_async(editor, uris, context, nullptr, Launched, &launch);
    g_main_loop_run(launch.loop);

    g_main_loop_unref(launch.loop);
    g_object_unref(context);
    g_list_free_full(uris, g_free);
    g_object_unref(editor);
    return launch.exitCode;
}
