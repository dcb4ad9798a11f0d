#pragma once

// How positions, sizes and monitors look in the page's answers.

#include <optional>

#include "shell/platform/desktop.h"
#include "shell/support/json.h"

namespace kt::shell {

// {"x": ..., "y": ...}
Json position_json(PhysicalPosition position);
// {"width": ..., "height": ...}
Json size_json(PhysicalSize size);
// {"name", "position", "size", "workArea": {"position", "size"}, "scaleFactor"};
// null for no monitor.
Json monitor_json(const Monitor& monitor);
Json monitor_json(const std::optional<Monitor>& monitor);

}  // namespace kt::shell
