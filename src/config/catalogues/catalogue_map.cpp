#include "src/config/catalogues/catalogue_map.h"

namespace kt::config {

shell::CatalogueMap build_catalogue_map() { return {}; }

}  // namespace kt::config
