#include "shell/plugins/dialog/dialog_requests.h"

#include "shell/ipc/arguments.h"

namespace kt::shell {
namespace {

std::string argument_error(std::string_view key, std::string_view command, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(cause);
}

std::expected<MessageKind, std::string> read_kind(const ArgumentReader& args,
                                                  std::string_view command) {
    auto kind = args.optional<std::string>("kind");
    if (!kind) return std::unexpected(kind.error());
    if (!*kind || **kind == "info") return MessageKind::info;
    if (**kind == "warning") return MessageKind::warning;
    if (**kind == "error") return MessageKind::error;
    return std::unexpected(argument_error(
        "kind", command, "expected \"info\", \"warning\" or \"error\", found \"" + **kind + "\""));
}

std::expected<std::vector<FileFilter>, std::string> read_filters(const ArgumentReader& args,
                                                                 std::string_view command) {
    auto filters = args.optional<Json>("filters");
    if (!filters) return std::unexpected(filters.error());
    std::vector<FileFilter> out;
    if (!*filters) return out;
    const std::string shape = "expected a list of {name: text, extensions: [text]}";
    if (!(*filters)->is_array()) return std::unexpected(argument_error("filters", command, shape));
    for (const Json& item : **filters) {
        if (!item.is_object()) return std::unexpected(argument_error("filters", command, shape));
        CallArguments holder = item;
        ArgumentReader filter(holder, command);
        auto name = filter.required<std::string>("name");
        if (!name) return std::unexpected(name.error());
        auto extensions = filter.required<std::vector<std::string>>("extensions");
        if (!extensions) return std::unexpected(extensions.error());
        for (std::string& extension : *extensions) {
            if (extension.starts_with('.')) extension.erase(0, 1);
        }
        out.push_back(FileFilter{std::move(*name), std::move(*extensions)});
    }
    return out;
}

}  // namespace

std::expected<MessageDialogRequest, std::string> read_message_request(
    const CallArguments& arguments, std::string_view command, MessageButtons buttons,
    std::string_view default_title) {
    ArgumentReader args(arguments, command);
    auto message = args.required<std::string>("message");
    if (!message) return std::unexpected(message.error());
    auto title = args.optional<std::string>("title");
    if (!title) return std::unexpected(title.error());
    auto kind = read_kind(args, command);
    if (!kind) return std::unexpected(kind.error());
    auto ok_label = args.optional<std::string>("okLabel");
    if (!ok_label) return std::unexpected(ok_label.error());
    auto cancel_label = args.optional<std::string>("cancelLabel");
    if (!cancel_label) return std::unexpected(cancel_label.error());

    MessageDialogRequest request;
    request.message = std::move(*message);
    request.title = title->value_or(std::string(default_title));
    request.kind = *kind;
    request.buttons = buttons;
    request.ok_label = std::move(*ok_label);
    // A box with one button has nothing to cancel.
    if (buttons != MessageButtons::ok) request.cancel_label = std::move(*cancel_label);
    return request;
}

std::expected<FileDialogRequest, std::string> read_file_request(const CallArguments& arguments,
                                                                std::string_view command) {
    ArgumentReader args(arguments, command);
    auto title = args.optional<std::string>("title");
    if (!title) return std::unexpected(title.error());
    auto default_path = args.optional<std::string>("defaultPath");
    if (!default_path) return std::unexpected(default_path.error());
    auto filters = read_filters(args, command);
    if (!filters) return std::unexpected(filters.error());
    auto directory = args.optional<bool>("directory");
    if (!directory) return std::unexpected(directory.error());
    auto multiple = args.optional<bool>("multiple");
    if (!multiple) return std::unexpected(multiple.error());
    auto can_create = args.optional<bool>("canCreateDirectories");
    if (!can_create) return std::unexpected(can_create.error());

    FileDialogRequest request;
    request.title = std::move(*title);
    request.default_path = std::move(*default_path);
    request.filters = std::move(*filters);
    request.directory = directory->value_or(false);
    request.multiple = multiple->value_or(false);
    request.can_create_directories = can_create->value_or(true);
    return request;
}

}  // namespace kt::shell
