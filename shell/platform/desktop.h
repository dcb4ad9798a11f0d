#pragma once

// The desktop around the application's windows: its monitors, the pointer
// and the colour scheme that the user chose.
//
// Physical pixels.  Every position and size that the shell reports is in
// physical (device) pixels: the windowing system's logical value times the
// integer scale factor of what it describes (a monitor's own factor for the
// monitor, the window's for the window and its web view, and the factor of
// the monitor under it for the pointer).  Positions are on the desktop, whose
// origin is the top-left corner of the virtual screen; with a scale factor
// of 1, as on an X server without GDK_SCALE, they are the X server's own
// pixels.

#include <optional>
#include <string>
#include <vector>

#include "shell/config/window_configuration.h"  // Theme

namespace kt::shell {

struct PhysicalPosition {
    int x = 0;
    int y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalRect {
    PhysicalPosition position;
    PhysicalSize size;
    friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;

    // Half-open: the right and bottom edges belong to the neighbour.
    bool contains(double x, double y) const {
        return x >= position.x && y >= position.y && x < position.x + size.width &&
               y < position.y + size.height;
    }
};

struct Monitor {
    std::optional<std::string> name;  // the output's name, when the system gives one
    PhysicalRect area;
    PhysicalRect work_area;  // the area less panels and docks
    double scale_factor = 1;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // Main thread only.
    virtual std::vector<Monitor> monitors() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    // Nothing when the display has no pointer.
    virtual std::optional<PhysicalPosition> cursor_position() const = 0;
    // The desktop's light or dark preference; nothing when it has none.
    virtual std::optional<Theme> theme() const = 0;
};

}  // namespace kt::shell
