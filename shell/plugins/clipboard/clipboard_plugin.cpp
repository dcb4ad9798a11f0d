#include "shell/plugins/clipboard/clipboard_plugin.h"

namespace kt::shell {
namespace {

class ClipboardPlugin final : public Plugin {
public:
    std::string_view name() const override { return "clipboard-manager"; }
    const CommandRegistry& commands() const override { return commands_; }

private:
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_clipboard_plugin() {
    return std::make_unique<ClipboardPlugin>();
}

}  // namespace kt::shell
