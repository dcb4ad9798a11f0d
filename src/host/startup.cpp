#include "src/host/startup.h"

#include <cstdlib>
#include <string>

#include "shell/plugins/clipboard/clipboard_plugin.h"
#include "shell/plugins/dialog/dialog_plugin.h"
#include "shell/plugins/fs/fs_plugin.h"
#include "shell/plugins/http/http_plugin.h"
#include "shell/plugins/opener/opener_plugin.h"
#include "shell/plugins/process_shell/shell_plugin.h"
#include "shell/support/fatal.h"
#include "shell/support/os_error.h"
#include "shell/support/standard_error.h"
#include "src/config/app_context.h"
#include "src/host/command_table.h"

namespace kt::host {
namespace {

std::unique_ptr<shell::Plugin> dialog_plugin(std::string_view name) {
    auto plugin = shell::build_dialog_plugin(name);
    if (!plugin) shell::raise_fatal(kPluginBuildFailedText, plugin.error());
    return std::move(*plugin);
}

shell::AppContext build_context(StartupSeams& seams) {
    ContextBuilder builder = seams.build_context
                                 ? std::move(seams.build_context)
                                 : ContextBuilder([] { return config::build_app_context(); });
    auto context = build_context_on_thread(std::move(builder), seams.create_thread);
    if (context) return std::move(*context);
    if (context.error().failure == ContextFailure::thread_not_created) {
        shell::raise_fatal(kThreadCreationFailedText,
                           shell::os_error_text(context.error().system_error));
    }
    shell::write_standard_error(kContextFailedLine);
    shell::write_standard_error("\n");
    std::_Exit(shell::kFatalExitCode);
}

}  // namespace

int run_until_exit(StartupSeams seams) {
    // 1. The application builder, with the shell's defaults.
    shell::AppBuilder builder;
    if (seams.backend) builder.backend(std::move(seams.backend));

    // 2. The plugins that serve the page, in this order.
    builder.plugin(shell::make_clipboard_plugin())
        .plugin(shell::make_shell_plugin())
        .plugin(shell::make_fs_plugin())
        .plugin(shell::make_http_plugin())
        .plugin(dialog_plugin(seams.dialog_plugin_name))
        .plugin(shell::make_opener_plugin(/*open_links_on_click=*/true));

    // 3. The program's own commands.
    builder.command_handler(&command_handler);
    if (seams.adjust_builder) seams.adjust_builder(builder);

    // 4. The context, built on its own thread.
    shell::AppContext context = build_context(seams);

    // 5. The application.
    auto app = std::move(builder).build(std::move(context));
    if (!app) shell::raise_fatal(kApplicationBuildFailedText, app.error());

    // 6. The event loop, which creates the window when it is ready.  The
    // application then ends here, on the main thread: its commands' workers
    // are stopped and joined before anything that they use goes.
    return (*app)->run_until_exit();
}

void run(StartupSeams seams) {
    // No worker of the application is left by now, so the process's static
    // objects and exit handlers (libcurl's and OpenSSL's among them) are
    // torn down with no command still using them.
    std::exit(run_until_exit(std::move(seams)));
}

}  // namespace kt::host
