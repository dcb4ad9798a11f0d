#pragma once

// A desktop for tests without a display: it answers what the test put in.

#include <optional>
#include <vector>

#include "shell/platform/desktop.h"

namespace kt::test {

class FakeDesktop final : public shell::Desktop {
public:
    std::vector<shell::Monitor> monitors() const override { return monitor_list; }
    std::optional<shell::Monitor> primary_monitor() const override { return primary; }
    std::optional<shell::PhysicalPosition> cursor_position() const override { return cursor; }
    std::optional<shell::Theme> theme() const override { return desktop_theme; }

    std::vector<shell::Monitor> monitor_list;
    std::optional<shell::Monitor> primary;
    std::optional<shell::PhysicalPosition> cursor;
    std::optional<shell::Theme> desktop_theme;
};

}  // namespace kt::test
