#pragma once

#include "shell/acl/permission_catalogue.h"

namespace kt::config {

// The permission catalogues of the 16 command namespaces.
shell::CatalogueMap build_catalogue_map();

}  // namespace kt::config
