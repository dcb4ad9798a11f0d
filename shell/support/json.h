#pragma once

// The JSON value type used throughout.  Its objects keep their members
// ordered by the bytes of their keys.
#include <nlohmann/json.hpp>

namespace kt {
using Json = nlohmann::json;
}
