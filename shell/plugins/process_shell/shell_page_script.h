#pragma once

#include <string_view>

namespace kt::shell {

// Opens links to web, mail and telephone addresses whose target is
// "_blank" with the system's handler instead of a new web-view window.
std::string_view shell_page_script();

}  // namespace kt::shell
