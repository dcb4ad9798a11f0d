#pragma once

// Argument records that several command groups take as they are: a path,
// and the id of a resource in the application's table.

#include <string>
#include <tuple>

#include "shell/app/resource_table.h"
#include "shell/ipc/arguments.h"

namespace kt::shell {

struct PathArguments {
    std::string path;
    static constexpr auto fields() { return std::tuple{field("path", &PathArguments::path)}; }
};

struct RidArguments {
    ResourceId rid = 0;
    static constexpr auto fields() { return std::tuple{field("rid", &RidArguments::rid)}; }
};

}  // namespace kt::shell
