#pragma once

// The built-in texts that building the application context parses.  They
// always parse; tests build the context from broken ones to see the
// parse-failure stop.

#include <string_view>

namespace kt::config {

struct ContextConstants {
    std::string_view package_version;
    std::string_view development_location;
    std::string_view page_location;
    std::string_view window_pattern;
};

extern const ContextConstants kContextConstants;

}  // namespace kt::config
