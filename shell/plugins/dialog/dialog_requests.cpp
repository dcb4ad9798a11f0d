/*
 * Turns the dialog commands' JSON arguments into the platform's dialog requests. The two
 * ArgumentValue specializations let the generic record reader handle a message kind given as text
 * and a list of file filters. The rvalue request() methods then move the read fields into a
 * MessageDialogRequest or FileDialogRequest. Because they consume the record, each argument record
 * is read once and turned into one request.
 */
#include "shell/plugins/dialog/dialog_requests.h"

namespace kt::shell {
namespace {

// One filter as the page writes it. It is read with read_record so that a bad or missing key is
// reported the same way as in any other record; it is then moved into the platform's FileFilter.
struct FilterKeys {
    std::string name;
    std::vector<std::string> extensions;
    static constexpr auto fields() {
        return std::tuple{field("name", &FilterKeys::name),
                          field("extensions", &FilterKeys::extensions)};
    }
};

}  // namespace

std::expected<MessageKind, std::string> ArgumentValue<MessageKind>::read(Json&& value,
                                                                         const ArgumentSite& site) {
    // The value is read as text first, so a number or object gets the text reader's error. Only
    // the three exact lowercase words match: "Info" reaches the error below, which quotes it.
    auto kind = ArgumentValue<std::string>::read(std::move(value), site);
    if (!kind) return std::unexpected(kind.error());
    if (*kind == "info") return MessageKind::info;
    if (*kind == "warning") return MessageKind::warning;
    if (*kind == "error") return MessageKind::error;
    return std::unexpected(
        site.error("expected \"info\", \"warning\" or \"error\", found \"" + *kind + "\""));
}

std::expected<std::vector<FileFilter>, std::string> ArgumentValue<std::vector<FileFilter>>::read(
    Json&& value, const ArgumentSite& site) {
    const std::string_view shape = "expected a list of {name: text, extensions: [text]}";
    // The same expected shape is reported for a non-array value and for a non-object item, so the
    // page sees one description of the format.
    if (!value.is_array()) return std::unexpected(site.error(shape));
    std::vector<FileFilter> filters;
    for (Json& item : value) {
        if (!item.is_object()) return std::unexpected(site.error(shape));
        // The error from read_record names the command, not the "filters" key this record sits
        // under.
        auto filter = read_record<FilterKeys>(item, site.command);
        if (!filter) return std::unexpected(filter.error());
        // Only one leading dot is dropped: ".png" and "png" both become "png", and "..png" becomes
        // ".png".
        for (std::string& extension : filter->extensions) {
            if (extension.starts_with('.')) extension.erase(0, 1);
        }
        filters.push_back(FileFilter{std::move(filter->name), std::move(filter->extensions)});
    }
    return filters;
}

MessageDialogRequest MessageArguments::request(MessageButtons buttons,
                                               std::string_view default_title) && {
    MessageDialogRequest request;
    request.message = std::move(message);
    // A title the page gave, even an empty one, wins over the command's default title.
    request.title = title ? std::move(*title) : std::string(default_title);
    request.kind = kind;
    request.buttons = buttons;
    request.ok_label = std::move(ok_label);
    // A box with one button has nothing to cancel.
    if (buttons != MessageButtons::ok) request.cancel_label = std::move(cancel_label);
    return request;
}

FileDialogRequest FileDialogArguments::request() && {
    FileDialogRequest request;
    request.title = std::move(title);
    request.default_path = std::move(default_path);
    request.filters = std::move(filters);
    request.directory = directory;
    request.multiple = multiple;
    request.can_create_directories = can_create_directories;
    return request;
}

}  // namespace kt::shell
