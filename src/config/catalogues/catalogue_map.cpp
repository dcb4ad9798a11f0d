/*
 * Builds the map from namespace name to permission catalogue by calling every builder listed in
 * one constant table. Each row pairs a name with a no-argument builder function, and
 * build_catalogue_map walks the rows once, inserting each result at the map's end; rows must stay
 * in ascending name order for that hint to pay off.
 */
#include "src/config/catalogues/catalogue_map.h"

#include <string_view>

#include "src/config/catalogues/namespace_catalogues.h"

namespace kt::config {
namespace {

// A plain function pointer keeps the table constexpr, and no catalogue is built until
// build_catalogue_map runs.
struct NamespaceCatalogue {
    std::string_view name;
    shell::PermissionCatalogue (*build)();
};

// Every namespace, in the map's key order.
constexpr NamespaceCatalogue kNamespaces[] = {
    {"clipboard-manager", catalogues::clipboard_manager_catalogue},
    {"core", catalogues::core_catalogue},
    {"core:app", catalogues::core_app_catalogue},
    {"core:event", catalogues::core_event_catalogue},
    {"core:image", catalogues::core_image_catalogue},
    {"core:menu", catalogues::core_menu_catalogue},
    {"core:path", catalogues::core_path_catalogue},
    {"core:resources", catalogues::core_resources_catalogue},
    {"core:tray", catalogues::core_tray_catalogue},
    {"core:webview", catalogues::core_webview_catalogue},
    {"core:window", catalogues::core_window_catalogue},
    {"dialog", catalogues::dialog_catalogue},
    {"fs", catalogues::fs_catalogue},
    {"http", catalogues::http_catalogue},
    {"opener", catalogues::opener_catalogue},
    {"shell", catalogues::shell_catalogue},
};

}  // namespace

shell::CatalogueMap build_catalogue_map() {
    shell::CatalogueMap catalogues;
    for (const NamespaceCatalogue& entry : kNamespaces) {
        // The end() hint gives constant-cost inserts only because the rows ascend; a row out of
        // order still lands in place, and a repeated name would replace the earlier catalogue.
        catalogues.insert_or_assign(catalogues.end(), std::string(entry.name), entry.build());
    }
    return catalogues;
}

}  // namespace kt::config
