#pragma once

// A core command group: a name and a table of commands, each answered on
// the main thread.

#include <functional>
#include <map>
#include <string>

#include "shell/app/plugin.h"

namespace kt::shell {

class CommandGroupPlugin final : public Plugin {
public:
    using Command = std::function<void(AppHandle&, CommandCall&)>;
    using Commands = std::map<std::string, Command, std::less<>>;

    CommandGroupPlugin(std::string name, Commands commands)
        : name_(std::move(name)), commands_(std::move(commands)) {}

    std::string_view name() const override { return name_; }

    std::expected<void, std::string> initialize(AppHandle& app, const Json&) override {
        app_ = &app;
        return {};
    }

    bool handle(std::string_view command, CommandCall call) override {
        auto it = commands_.find(command);
        if (it == commands_.end() || app_ == nullptr) return false;
        it->second(*app_, call);
        return true;
    }

private:
    std::string name_;
    Commands commands_;
    AppHandle* app_ = nullptr;
};

std::unique_ptr<Plugin> make_app_info_plugin();
std::unique_ptr<Plugin> make_resources_plugin();

}  // namespace kt::shell
