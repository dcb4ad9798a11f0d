// The "window" command group: what the page can learn of its window and
// the desktop around it, and the maximize toggle of its title bar.

#include <utility>

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/core/geometry_json.h"
#include "shell/app/core/window_target.h"

namespace kt::shell {
namespace {

using Answer = std::expected<Json, std::string>;

// The desktop point that monitor_from_point looks up; fields() maps the page's "x" and "y" keys
// onto the two doubles, which start at 0.
struct PointArguments {
    double x = 0;
    double y = 0;
    static constexpr auto fields() {
        return std::tuple{field("x", &PointArguments::x), field("y", &PointArguments::y)};
    }
};

// Each row becomes one command, registered by the loop in make_window_plugin, that answers the
// target window's flag under that name. Adding a flag query needs only a new row here.
constexpr std::pair<const char*, WindowFlag> kFlagCommands[] = {
    {"is_always_on_top", WindowFlag::always_on_top},
    {"is_closable", WindowFlag::closable},
    {"is_decorated", WindowFlag::decorated},
    {"is_enabled", WindowFlag::enabled},
    {"is_focused", WindowFlag::focused},
    {"is_fullscreen", WindowFlag::fullscreen},
    {"is_maximizable", WindowFlag::maximizable},
    {"is_maximized", WindowFlag::maximized},
    {"is_minimizable", WindowFlag::minimizable},
    {"is_minimized", WindowFlag::minimized},
    {"is_resizable", WindowFlag::resizable},
    {"is_visible", WindowFlag::visible},
};

// A command that answers `query(window)` for its target window.
template <class Query>
auto for_window(Query query) {
    // Same shape as the web-view helper, but the target is found by window label. The query's
    // result is wrapped in Json here, so a query may return a plain value as well as ready Json.
    return [query = std::move(query)](CommandContext& call, TargetArguments args) -> Answer {
        auto window = target_window(call, args.label);
        if (!window) return std::unexpected(std::move(window.error()));
        return Json(query(**window));
    };
}

// Answers through a reply channel instead of a return value, so the answer can come after the
// window has finished the toggle. A failed lookup rejects with the lookup's text.
void toggle_maximize(CommandContext& call, TargetArguments args, ReplyChannel reply) {
    auto window = target_window(call, args.label);
    if (!window) return reply.reject(window.error());
    // The title bar's button would not do it either.
    if (!(*window)->flag(WindowFlag::resizable) || !(*window)->flag(WindowFlag::maximizable)) {
        return reply.resolve(nullptr);
    }
    (*window)->toggle_maximize([reply = std::move(reply)]() mutable { reply.resolve(nullptr); });
}

// One entry per monitor, in the order the desktop lists them; an empty array when it lists none.
Json all_monitors(const Desktop& desktop) {
    Json list = Json::array();
    for (const Monitor& monitor : desktop.monitors()) list.push_back(monitor_json(monitor));
    return list;
}

// The first monitor whose area contains the point wins, so where areas overlap the list order
// decides. A point that lies on no monitor answers a default-constructed Json rather than an
// error.
Json monitor_at(const Desktop& desktop, PointArguments point) {
    for (const Monitor& monitor : desktop.monitors()) {
        if (monitor.area.contains(point.x, point.y)) return monitor_json(monitor);
    }
    return Json();
}

// No theme reported gives a default-constructed Json; any theme other than dark is reported as
// "light".
Json theme_json(std::optional<Theme> theme) {
    if (!theme) return Json();
    return *theme == Theme::dark ? "dark" : "light";
}

}  // namespace

std::unique_ptr<Plugin> make_window_plugin() {
    CommandRegistry commands;
    // Registers all twelve flag commands. Each lambda captures its own flag by value, so every
    // command keeps its flag after the loop moves on.
    for (const auto& [name, flag] : kFlagCommands) {
        commands.add<TargetArguments>(
            name, RunsOn::main_thread,
            for_window([flag](const WebViewWindow& window) { return window.flag(flag); }));
    }
    commands
        .add<TargetArguments>("inner_position", RunsOn::main_thread,
                              for_window([](const WebViewWindow& window) {
                                  return position_json(window.inner_position());
                              }))
        .add<TargetArguments>("outer_position", RunsOn::main_thread,
                              for_window([](const WebViewWindow& window) {
                                  return position_json(window.outer_position());
                              }))
        .add<TargetArguments>(
            "inner_size", RunsOn::main_thread,
            for_window([](const WebViewWindow& window) { return size_json(window.inner_size()); }))
        .add<TargetArguments>(
            "outer_size", RunsOn::main_thread,
            for_window([](const WebViewWindow& window) { return size_json(window.outer_size()); }))
        .add<TargetArguments>(
            "scale_factor", RunsOn::main_thread,
            for_window([](const WebViewWindow& window) { return window.scale_factor(); }))
        .add<TargetArguments>(
            "title", RunsOn::main_thread,
            for_window([](const WebViewWindow& window) { return window.title(); }))
        .add<TargetArguments>("current_monitor", RunsOn::main_thread,
                              for_window([](const WebViewWindow& window) {
                                  // Uses the monitor the window reports for itself, unlike
                                  // monitor_from_point, which searches the desktop's list.
                                  return monitor_json(window.current_monitor());
                              }))
        .add<TargetArguments>("internal_toggle_maximize", RunsOn::main_thread, &toggle_maximize)
        .add<NoArguments>("get_all_windows", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              // Only open windows are listed, as bare window labels in the app's
                              // window order.
                              Json labels = Json::array();
                              for (const auto& window : call.app.windows()) {
                                  if (window->is_open()) labels.push_back(window->label());
                              }
                              return labels;
                          })
        .add<NoArguments>("available_monitors", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              return all_monitors(call.app.desktop());
                          })
        .add<NoArguments>("primary_monitor", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              // primary_monitor answers whatever monitor the desktop names as
                              // primary, passed through monitor_json.
                              return monitor_json(call.app.desktop().primary_monitor());
                          })
        .add<PointArguments>("monitor_from_point", RunsOn::main_thread,
                             [](CommandContext& call, PointArguments point) -> Answer {
                                 return monitor_at(call.app.desktop(), point);
                             })
        .add<NoArguments>(
            "cursor_position", RunsOn::main_thread,
            [](CommandContext& call, NoArguments) -> Answer {
                // A desktop with no pointer makes the command fail with an error rather than
                // answer null.
                auto position = call.app.desktop().cursor_position();
                if (!position) {
                    return std::unexpected(std::string("the display has no pointer to report"));
                }
                return position_json(*position);
            })
        .add<NoArguments>("theme", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              // Forwards the desktop's optional theme to theme_json, which maps a
                              // missing theme to a default Json and any other theme to "dark" or
                              // "light".
                              return theme_json(call.app.desktop().theme());
                          });
    // Every command in this group runs on the main thread and is registered under the group name
    // "window".
    return std::make_unique<CommandGroupPlugin>("window", std::move(commands));
}

}  // namespace kt::shell
