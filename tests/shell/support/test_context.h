#pragma once

// An application context with the program's configuration and grants but
// without the permission catalogues, which nothing here reads.

#include "shell/context/app_context.h"
#include "src/config/app_configuration.h"
#include "src/config/capability_grants.h"

namespace kt::shell::testing {

inline AppContext make_test_context() {
    AppConfiguration config = config::build_app_configuration(config::kContextConstants);
    std::string name = *config.product_name;
    return AppContext{
        .config = std::move(config),
        .assets = std::make_unique<EmbeddedAssets>(),
        .default_window_icon = std::nullopt,
        .app_icon = std::nullopt,
        .package_info = {std::move(name), *parse_semantic_version("1.0.0"), "you", "test",
                         "kestrin"},
        .capability_table = CapabilityTable(CatalogueMap{}, config::build_resolution("main")),
        .global_api_scripts = std::nullopt,
    };
}

}  // namespace kt::shell::testing
