// The catalogue "core", which only gathers the default sets of the core
// command groups, and the catalogues of seven of those groups.  The page
// calls a group's commands under the name after "core:" ("menu" for
// "core:menu").  Every permission of a group is the allow/deny pair of
// one of its commands.

#include "shell/app/shell_version.h"
#include "src/config/catalogues/catalogue_builders.h"
#include "src/config/catalogues/namespace_catalogues.h"

namespace kt::config::catalogues {
namespace {

// Members naming another catalogue's entry: namespace, ":", identifier.
constexpr std::string_view kCoreDefaultSet[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

// Commands are listed in the order of their "allow-" identifiers; default
// sets in their stored order.

constexpr std::string_view kAppCommands[] = {
    "app_hide",
    "app_show",
    "default_window_icon",
    "fetch_data_store_identifiers",
    "identifier",
    "name",
    "remove_data_store",
    "set_app_theme",
    "set_dock_visibility",
    shell::kShellVersionCommand,
    "version",
};
// The shell-version command name is a constant of its own, so its "allow-" identifier is assembled
// at compile time. N must equal the prefix length plus the command length exactly, because view()
// spans the whole array. This object needs static storage because kAppDefaultSet keeps a view into
// its characters.
constexpr IdentifierText<kAllowPrefix.size() + shell::kShellVersionCommand.size()>
    kAllowShellVersion(kAllowPrefix, shell::kShellVersionCommand);
// Each member is the "allow-" identifier of a command in kAppCommands. Only four of the eleven
// commands are listed, and their order here is not checked.
constexpr std::string_view kAppDefaultSet[] = {
    "allow-version",
    "allow-name",
    kAllowShellVersion.view(),
    "allow-identifier",
};

// "emit" sorts before "emit_to" because, once all shared bytes match, in_key_order puts the
// shorter name first.
constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kEventDefaultSet[] = {
    "allow-listen",
    "allow-unlisten",
    "allow-emit",
    "allow-emit-to",
};

// "from_bytes" precedes "from_path" because after "from-" the byte 'b' is less than 'p'.
constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kImageDefaultSet[] = {
    "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size",
};

// Underscores are compared as '-', which sorts below every letter. For example,
// "set-as-window-menu" precedes "set-as-windows-menu-for-nsapp" because after "set-as-window" the
// byte '-' is less than 's'.
constexpr std::string_view kMenuCommands[] = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};
// All 22 menu commands appear here once each, as their "allow-" identifiers, but in a different
// order from kMenuCommands.
constexpr std::string_view kMenuDefaultSet[] = {
    "allow-new",
    "allow-append",
    "allow-prepend",
    "allow-insert",
    "allow-remove",
    "allow-remove-at",
    "allow-items",
    "allow-get",
    "allow-popup",
    "allow-create-default",
    "allow-set-as-app-menu",
    "allow-set-as-window-menu",
    "allow-text",
    "allow-set-text",
    "allow-is-enabled",
    "allow-set-enabled",
    "allow-set-accelerator",
    "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp",
    "allow-is-checked",
    "allow-set-checked",
    "allow-set-icon",
};

// "resolve" precedes "resolve_directory" by the shorter-prefix rule.
constexpr std::string_view kPathCommands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};
// Lists all eight path commands' "allow-" identifiers.
constexpr std::string_view kPathDefaultSet[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
    "allow-dirname",           "allow-extname", "allow-basename",  "allow-is-absolute",
};

// A single-entry table passes in_key_order trivially, because its comparison loop never runs.
constexpr std::string_view kResourcesCommands[] = {"close"};
constexpr std::string_view kResourcesDefaultSet[] = {"allow-close"};

constexpr std::string_view kTrayCommands[] = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};
// Covers all eleven tray commands.
constexpr std::string_view kTrayDefaultSet[] = {
    "allow-new",
    "allow-get-by-id",
    "allow-remove-by-id",
    "allow-set-icon",
    "allow-set-menu",
    "allow-set-tooltip",
    "allow-set-title",
    "allow-set-visible",
    "allow-set-temp-dir-path",
    "allow-set-icon-as-template",
    "allow-set-show-menu-on-left-click",
};

// A table out of order fails the build here. A duplicated command also fails, since each
// identifier must be strictly greater than the one before it.
static_assert(in_key_order(kAppCommands));
static_assert(in_key_order(kEventCommands));
static_assert(in_key_order(kImageCommands));
static_assert(in_key_order(kMenuCommands));
static_assert(in_key_order(kPathCommands));
static_assert(in_key_order(kResourcesCommands));
static_assert(in_key_order(kTrayCommands));

}  // namespace

// Has no per-command permissions. Its default set holds only "namespace:default" references into
// the other core catalogues, and every other field is left as the catalogue type constructs it.
shell::PermissionCatalogue core_catalogue() {
    shell::PermissionCatalogue catalogue;
    catalogue.default_set =
        permission_set(std::string(shell::kDefaultSetIdentifier), kCoreDefaultSet);
    return catalogue;
}

// Each group builder hands its command table and default set to per_command_catalogue and keeps no
// state, so the builders can be called in any order.
shell::PermissionCatalogue core_app_catalogue() {
    return per_command_catalogue(kAppCommands, kAppDefaultSet);
}
shell::PermissionCatalogue core_event_catalogue() {
    return per_command_catalogue(kEventCommands, kEventDefaultSet);
}
shell::PermissionCatalogue core_image_catalogue() {
    return per_command_catalogue(kImageCommands, kImageDefaultSet);
}
shell::PermissionCatalogue core_menu_catalogue() {
    return per_command_catalogue(kMenuCommands, kMenuDefaultSet);
}
shell::PermissionCatalogue core_path_catalogue() {
    return per_command_catalogue(kPathCommands, kPathDefaultSet);
}
shell::PermissionCatalogue core_resources_catalogue() {
    return per_command_catalogue(kResourcesCommands, kResourcesDefaultSet);
}
shell::PermissionCatalogue core_tray_catalogue() {
    return per_command_catalogue(kTrayCommands, kTrayDefaultSet);
}

}  // namespace kt::config::catalogues
