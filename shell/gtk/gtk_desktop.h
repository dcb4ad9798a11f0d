#pragma once

// The desktop as GDK reports it: monitors, the pointer, and the light or
// dark preference of the GTK settings.

#include <gtk/gtk.h>

#include "shell/platform/desktop.h"

namespace kt::shell::gtk {

// GDK's logical rectangle in physical pixels.
PhysicalRect physical_rect(const GdkRectangle& logical, int scale);

Monitor describe_monitor(GdkMonitor* monitor);

class GtkDesktop final : public Desktop {
public:
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primary_monitor() const override;
    std::optional<PhysicalPosition> cursor_position() const override;
    std::optional<Theme> theme() const override;
};

}  // namespace kt::shell::gtk
