#pragma once

// The builders of the single catalogues, one for each namespace.  Internal
// to src/config/catalogues; build_catalogue_map() puts them together.

#include "shell/acl/permission_catalogue.h"

namespace kt::config::catalogues {

// core_catalogues.cpp
shell::PermissionCatalogue core_catalogue();
shell::PermissionCatalogue core_app_catalogue();
shell::PermissionCatalogue core_event_catalogue();
shell::PermissionCatalogue core_image_catalogue();
shell::PermissionCatalogue core_menu_catalogue();
shell::PermissionCatalogue core_path_catalogue();
shell::PermissionCatalogue core_resources_catalogue();
shell::PermissionCatalogue core_tray_catalogue();

// window_catalogues.cpp
shell::PermissionCatalogue core_webview_catalogue();
shell::PermissionCatalogue core_window_catalogue();

// plugin_catalogues.cpp
shell::PermissionCatalogue clipboard_manager_catalogue();
shell::PermissionCatalogue dialog_catalogue();
shell::PermissionCatalogue http_catalogue();
shell::PermissionCatalogue opener_catalogue();
shell::PermissionCatalogue shell_catalogue();

// fs_catalogue.cpp
shell::PermissionCatalogue fs_catalogue();

}  // namespace kt::config::catalogues
