/*
 * Gathers what an application supplies to the shell: its configuration, an owned asset store,
 * optional icons, package metadata, its capability table and optional global scripts.
 */
#pragma once

// Everything an application tells the shell about itself.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/capability_table.h"
#include "shell/config/app_configuration.h"
#include "shell/context/asset_store.h"
#include "shell/context/rgba_image.h"
#include "shell/context/semantic_version.h"

namespace kt::shell {

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    // These views hold no text of their own; whatever they refer to must outlive the PackageInfo.
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

struct AppContext {
    AppConfiguration config;
    std::unique_ptr<AssetStore> assets;
    std::optional<RgbaImage> default_window_icon;
    std::optional<std::vector<std::uint8_t>> app_icon;
    PackageInfo package_info;
    CapabilityTable capability_table;
    std::optional<std::vector<std::string_view>> global_api_scripts;
};

}  // namespace kt::shell
