/*
 * Opens URLs and paths with the desktop's default programs and reveals files in a file manager
 * through GIO. to_uri turns each target into a URI. launch_uri hands it to the default
 * application, with the default display's launch context when there is a display. reveal_item
 * first tries the FileManager1 call on the session bus, then falls back to launching the parent
 * folder.
 */
#include "shell/gtk/gio_launcher.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <string>

#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {
namespace {

// Long enough for a file manager that the bus starts on demand to answer.
constexpr int kFileManagerTimeoutMs = 2000;

std::string to_uri(const std::string& target) {
    if (!g_path_is_absolute(target.c_str())) {
        GCharPtr scheme(g_uri_parse_scheme(target.c_str()));
        if (scheme) return target;
    }
    GObjectPtr<GFile> file = adopt_object(g_file_new_for_path(target.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    return uri.get();
}

std::expected<void, std::string> launch_uri(const std::string& uri) {
    GdkDisplay* display = gdk_display_get_default();
    GObjectPtr<GdkAppLaunchContext> context;
    if (display != nullptr) context = adopt_object(gdk_display_get_app_launch_context(display));
    ErrorSlot error;
    if (!g_app_info_launch_default_for_uri(
            uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr, error.out())) {
        return std::unexpected(std::string(error.message()));
    }
    return {};
}

// A session bus that is really there: without one GLib would start a bus
// of its own through X11 autolaunch, which outlives the program.
GObjectPtr<GDBusConnection> session_bus() {
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    // With no address or an autolaunch one this returns an empty pointer, and show_in_file_manager
    // then reports false.
    if (!address || g_str_has_prefix(address.get(), "autolaunch:")) return {};
    return adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

bool show_in_file_manager(const std::string& uri) {
    GObjectPtr<GDBusConnection> bus = session_bus();
    if (!bus) return false;
    const char* items[] = {uri.c_str(), nullptr};
    // ShowItems receives the item URIs and an empty startup id; any error or a timeout leaves
    // reply null.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, nullptr);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
}

}  // namespace

std::expected<void, std::string> GioLauncher::open(std::string_view target) {
    if (target.empty()) return std::unexpected(std::string("nothing to open"));
    return launch_uri(to_uri(std::string(target)));
}

std::expected<void, std::string> GioLauncher::reveal_item(std::string_view path) {
    if (path.empty()) return std::unexpected(std::string("no item to reveal"));
    GObjectPtr<GFile> item = adopt_object(g_file_new_for_path(std::string(path).c_str()));
    GCharPtr uri(g_file_get_uri(item.get()));
    if (show_in_file_manager(uri.get())) return {};

    GObjectPtr<GFile> folder = adopt_object(g_file_get_parent(item.get()));
    // g_file_get_parent gives null for the root, so revealing "/" ends here.
    if (!folder) return std::unexpected("`" + std::string(path) + "` has no parent folder");
    GCharPtr folder_uri(g_file_get_uri(folder.get()));
    return launch_uri(folder_uri.get());
}

}  // namespace kt::shell::gtk
