// The "resources" command group: closing what other commands opened.

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins_internal.h"

namespace kt::shell {
namespace {

// Argument record of the close command; fields() reads the page's "rid" key into rid.
struct CloseArguments {
    ResourceId rid = 0;
    static constexpr auto fields() { return std::tuple{field("rid", &CloseArguments::rid)}; }
};

// The id is passed to the app's resources; when they report it as not open, the call fails with
// text naming the id, e.g. rid 7 gives "resource id 7 is not open".
std::expected<void, std::string> close(CommandContext& call, CloseArguments args) {
    if (!call.app.resources().close(args.rid)) {
        return std::unexpected("resource id " + std::to_string(args.rid) + " is not open");
    }
    return {};
}

}  // namespace

std::unique_ptr<Plugin> make_resources_plugin() {
    CommandRegistry commands;
    commands.add<CloseArguments>("close", RunsOn::main_thread, &close);
    return std::make_unique<CommandGroupPlugin>("resources", std::move(commands));
}

}  // namespace kt::shell
