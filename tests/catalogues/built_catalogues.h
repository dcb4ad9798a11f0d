#pragma once

// The program's catalogue map, built once for all tests of this binary,
// and small readers over it.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "src/config/catalogues/catalogue_map.h"

namespace kt::config::testing {

inline const shell::CatalogueMap& built_catalogues() {
    static const shell::CatalogueMap catalogues = build_catalogue_map();
    return catalogues;
}

// The catalogue of `name`; fails the test (and throws) when it is missing.
inline const shell::PermissionCatalogue& catalogue(std::string_view name) {
    auto it = built_catalogues().find(name);
    if (it == built_catalogues().end()) {
        ADD_FAILURE() << "no catalogue " << name;
        throw std::out_of_range(std::string(name));
    }
    return it->second;
}

// The permission `identifier` of catalogue `name`; fails and throws when
// it is missing.
inline const shell::Permission& permission(std::string_view name, std::string_view identifier) {
    const shell::Permission* found = shell::find_permission(catalogue(name), identifier);
    if (!found) {
        ADD_FAILURE() << "no permission " << identifier << " in " << name;
        throw std::out_of_range(std::string(identifier));
    }
    return *found;
}

template <class Map>
std::vector<std::string> keys_of(const Map& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

using Texts = std::vector<std::string>;

}  // namespace kt::config::testing
