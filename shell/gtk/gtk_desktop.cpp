/*
 * Reports the desktop through GDK and the GTK settings. Monitor rectangles and the pointer
 * position come from GDK in logical pixels and are multiplied by a monitor's integer scale factor
 * to give physical pixels. The theme is judged from the dark preference setting and the theme
 * name. Each query looks up the default display or settings again and returns an empty result when
 * there is none, so nothing is kept between calls.
 */
#include "shell/gtk/gtk_desktop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {
namespace {

bool ends_with_dark(std::string_view name) {
    // "Adwaita-dark", "Yaru-Dark", and GTK_THEME's "Adwaita:dark" form.
    constexpr std::string_view kDark = "dark";
    // A name no longer than "dark" is turned away here, so the separator read below always lies
    // inside the string.
    if (name.size() <= kDark.size()) return false;
    const char separator = name[name.size() - kDark.size() - 1];
    if (separator != '-' && separator != ':') return false;
    // Only the name's side is lowered because kDark is already lowercase; e.g. "Yaru-Dark" has '-'
    // before its last four characters, and "Dark" lowers to "dark", so it counts as dark.
    return std::ranges::equal(name.substr(name.size() - kDark.size()), kDark, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

PhysicalRect physical_rect(const GdkRectangle& logical, int scale) {
    // Scaling is exact because GDK's factor is an integer; e.g. {10, 20, 800, 600} at scale 2
    // becomes origin (20, 40) and size 1600x1200.
    return {{logical.x * scale, logical.y * scale},
            {logical.width * scale, logical.height * scale}};
}

Monitor describe_monitor(GdkMonitor* monitor) {
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area{};
    GdkRectangle work_area{};
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work_area);
    Monitor described{
        .name = std::nullopt,
        .area = physical_rect(area, scale),
        .work_area = physical_rect(work_area, scale),
        .scale_factor = static_cast<double>(scale),
    };
    // The model is the name of the output (RandR's on X11).
    if (const char* model = gdk_monitor_get_model(monitor); model != nullptr && *model != '\0') {
        // An empty model leaves the name unset rather than an empty string.
        described.name = model;
    }
    return described;
}

std::vector<Monitor> GtkDesktop::monitors() const {
    std::vector<Monitor> list;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return list;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
            list.push_back(describe_monitor(monitor));
        }
    }
    return list;
}

std::optional<Monitor> GtkDesktop::primary_monitor() const {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) return std::nullopt;
    return describe_monitor(monitor);
}

std::optional<PhysicalPosition> GtkDesktop::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::nullopt;
    // In fractions of logical pixels, so that the device pixel survives
    // the scaling back.
    double x = 0;
    double y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    // The monitor under the pointer supplies the scale; the point is floored so that a fraction
    // just left of a monitor's edge stays on the monitor it belongs to.
    GdkMonitor* under = gdk_display_get_monitor_at_point(display, static_cast<int>(std::floor(x)),
                                                         static_cast<int>(std::floor(y)));
    // A point on no monitor is taken at scale 1. E.g. x = 100.6 at scale 2 gives lround(201.2) =
    // 201.
    const int scale = under != nullptr ? gdk_monitor_get_scale_factor(under) : 1;
    return PhysicalPosition{static_cast<int>(std::lround(x * scale)),
                            static_cast<int>(std::lround(y * scale))};
}

std::optional<Theme> GtkDesktop::theme() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return std::nullopt;
    gboolean prefer_dark = FALSE;
    char* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    // Frees the name on every return below.
    GCharPtr owned_name(name);
    // The preference wins over the name; without it, a missing or empty name gives no answer
    // rather than light.
    if (prefer_dark) return Theme::dark;
    if (name == nullptr || *name == '\0') return std::nullopt;
    return ends_with_dark(name) ? Theme::dark : Theme::light;
}

}  // namespace kt::shell::gtk
