// The "webview" command group: the web views, where they sit in their
// windows, and the developer tools of a development build.

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/core/geometry_json.h"
#include "shell/app/core/window_target.h"
#include "shell/support/build_mode.h"

namespace kt::shell {
namespace {

using Answer = std::expected<Json, std::string>;

// Turns a query on one window into a command. target_webview finds the target by web-view label,
// or uses the calling window when no label is given. A failed lookup becomes the command's error
// unchanged; otherwise the query's Json is the answer.
template <class Query>
auto for_webview(Query query) {
    return [query = std::move(query)](CommandContext& call, TargetArguments args) -> Answer {
        auto window = target_webview(call, args.label);
        if (!window) return std::unexpected(std::move(window.error()));
        return query(**window);
    };
}

std::expected<void, std::string> toggle_devtools(CommandContext& call, TargetArguments args) {
    // A release build never turns developer extras on, so there is
    // nothing to open.
    if (!is_development_build()) {
        return std::unexpected(std::string("developer tools are not available in a release build"));
    }
    // The build check comes before the lookup, so in a release build even an unknown label gets
    // the release-build error rather than the lookup's.
    auto window = target_webview(call, args.label);
    if (!window) return std::unexpected(std::move(window.error()));
    return (*window)->toggle_devtools();
}

}  // namespace

std::unique_ptr<Plugin> make_webview_plugin() {
    CommandRegistry commands;
    commands
        .add<NoArguments>("get_all_webviews", RunsOn::main_thread,
                          [](CommandContext& call, NoArguments) -> Answer {
                              // Closed windows are skipped. Each open window gives one object
                              // pairing its web-view label ("label") with the label of the window
                              // that holds it ("windowLabel"), in the app's window order.
                              Json list = Json::array();
                              for (const auto& window : call.app.windows()) {
                                  if (!window->is_open()) continue;
                                  list.push_back({{"label", window->webview_label()},
                                                  {"windowLabel", window->label()}});
                              }
                              return list;
                          })
        .add<TargetArguments>("webview_position", RunsOn::main_thread,
                              for_webview([](const WebViewWindow& window) {
                                  // Both webview_position and webview_size read the web view's
                                  // area inside its window, not the geometry of the window itself.
                                  return position_json(window.webview_area().position);
                              }))
        .add<TargetArguments>("webview_size", RunsOn::main_thread,
                              for_webview([](const WebViewWindow& window) {
                                  return size_json(window.webview_area().size);
                              }))
        .add<TargetArguments>("internal_toggle_devtools", RunsOn::main_thread, &toggle_devtools);
    // All four commands above run on the main thread and are registered under the group name
    // "webview".
    return std::make_unique<CommandGroupPlugin>("webview", std::move(commands));
}

}  // namespace kt::shell
