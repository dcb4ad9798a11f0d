// The catalogues of five plugin namespaces.  All their permissions are
// allow/deny pairs of single commands, except "allow-default-urls" of
// "opener".

#include "src/config/catalogues/catalogue_builders.h"
#include "src/config/catalogues/namespace_catalogues.h"

namespace kt::config::catalogues {
namespace {

// Commands in the order of their "allow-" identifiers; default sets in
// their stored order.

// Its default set is present but has no members.
constexpr std::string_view kClipboardManagerCommands[] = {
    "clear", "read_image", "read_text", "write_html", "write_image", "write_text",
};

constexpr std::string_view kDialogCommands[] = {"ask", "confirm", "message", "open", "save"};
constexpr std::string_view kDialogDefaultSet[] = {
    "allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open",
};

// No URL scope here: the page's HTTP scope belongs to the grants.
constexpr std::string_view kHttpCommands[] = {
    "fetch",
    "fetch_cancel",
    "fetch_read_body",
    "fetch_send",
};
constexpr std::string_view kHttpDefaultSet[] = {
    "allow-fetch",
    "allow-fetch-cancel",
    "allow-fetch-read-body",
    "allow-fetch-send",
};

constexpr std::string_view kOpenerCommands[] = {"open_path", "open_url", "reveal_item_in_dir"};
constexpr std::string_view kOpenerDefaultSet[] = {
    "allow-open-url",
    "allow-reveal-item-in-dir",
    "allow-default-urls",
};
// "allow-default-urls" allows no command; it only carries these URL
// patterns ("*" stands for any remainder) as {"url": pattern} objects.
constexpr std::string_view kOpenerDefaultUrlsIdentifier = "allow-default-urls";
constexpr std::string_view kOpenerDefaultUrls[] = {"mailto:*", "tel:*", "http://*", "https://*"};
constexpr std::string_view kUrlMember = "url";

// No scope: the catalogue names no program that may be spawned.
constexpr std::string_view kShellCommands[] = {"execute", "kill", "open", "spawn", "stdin_write"};
constexpr std::string_view kShellDefaultSet[] = {"allow-open"};

static_assert(in_key_order(kClipboardManagerCommands));
static_assert(in_key_order(kDialogCommands));
static_assert(in_key_order(kHttpCommands));
static_assert(in_key_order(kOpenerCommands));
static_assert(in_key_order(kShellCommands));

}  // namespace

shell::PermissionCatalogue clipboard_manager_catalogue() {
    return per_command_catalogue(kClipboardManagerCommands, Names());
}

shell::PermissionCatalogue dialog_catalogue() {
    return per_command_catalogue(kDialogCommands, kDialogDefaultSet);
}

shell::PermissionCatalogue http_catalogue() {
    return per_command_catalogue(kHttpCommands, kHttpDefaultSet);
}

shell::PermissionCatalogue opener_catalogue() {
    shell::PermissionCatalogue catalogue =
        per_command_catalogue(kOpenerCommands, kOpenerDefaultSet);
    shell::Permission default_urls = bare_permission(kOpenerDefaultUrlsIdentifier);
    std::vector<Json>& entries = default_urls.scope_allow.emplace();
    entries.reserve(std::size(kOpenerDefaultUrls));
    for (std::string_view url : kOpenerDefaultUrls)
        entries.push_back(scope_entry(kUrlMember, std::string(url)));
    insert_permission(catalogue.permissions, std::move(default_urls));
    return catalogue;
}

shell::PermissionCatalogue shell_catalogue() {
    return per_command_catalogue(kShellCommands, kShellDefaultSet);
}

}  // namespace kt::config::catalogues
