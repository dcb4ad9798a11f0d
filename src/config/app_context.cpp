#include "src/config/app_context.h"

#include "shell/support/fatal.h"
#include "src/config/app_configuration.h"
#include "src/config/capability_grants.h"
#include "src/config/catalogues/catalogue_map.h"
#include "src/config/default_icon.h"

namespace kt::config {
namespace {

constexpr std::string_view kAuthors = "you";
constexpr std::string_view kDescription = "An application built on the Kestrin web-view shell";
constexpr std::string_view kPackageName = "kestrin";

}  // namespace

shell::AppContext build_app_context() {
    return build_app_context(kContextConstants);
}

shell::AppContext build_app_context(const ContextConstants& constants) {
    // 1. Configuration, with the main window; the two locations are parsed.
    shell::AppConfiguration config = build_app_configuration(constants);
    // 2. The asset store: the program carries no page assets.
    auto assets = std::make_unique<shell::EmbeddedAssets>();
    // 3. Package information.
    shell::PackageInfo package_info{
        .name = *config.product_name,
        .version = shell::expect_value(shell::parse_semantic_version(constants.package_version)),
        .authors = kAuthors,
        .description = kDescription,
        .package_name = kPackageName,
    };
    // 4. The permission catalogues.
    shell::CatalogueMap catalogues = build_catalogue_map();
    // 5. The resolved grants; each window pattern is compiled.
    shell::Resolution resolution = build_resolution(constants.window_pattern);
    // 6. The capability table takes both.
    shell::CapabilityTable table(std::move(catalogues), std::move(resolution));
    // 7. The record.
    return shell::AppContext{
        .config = std::move(config),
        .assets = std::move(assets),
        .default_window_icon =
            shell::RgbaImage(default_icon_pixels(), kDefaultIconSize, kDefaultIconSize),
        .app_icon = std::nullopt,
        .package_info = std::move(package_info),
        .capability_table = std::move(table),
        .global_api_scripts = std::nullopt,
    };
}

}  // namespace kt::config
