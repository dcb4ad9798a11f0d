/*
 * Turns physical positions, sizes and monitors into the JSON objects the page receives.
 * monitor_json is built from position_json and size_json for both the full area and the work area.
 * A monitor with no name gets a null name, and no monitor at all gives null.
 */
#include "shell/app/core/geometry_json.h"

namespace kt::shell {

Json position_json(PhysicalPosition position) {
    return Json{{"x", position.x}, {"y", position.y}};
}

Json size_json(PhysicalSize size) {
    return Json{{"width", size.width}, {"height", size.height}};
}

Json monitor_json(const Monitor& monitor) {
    return Json{
        {"name", monitor.name ? Json(*monitor.name) : Json()},
        {"position", position_json(monitor.area.position)},
        {"size", size_json(monitor.area.size)},
        {"workArea",
         {{"position", position_json(monitor.work_area.position)},
          {"size", size_json(monitor.work_area.size)}}},
        {"scaleFactor", monitor.scale_factor},
    };
}

Json monitor_json(const std::optional<Monitor>& monitor) {
    return monitor ? monitor_json(*monitor) : Json();
}

}  // namespace kt::shell
