#pragma once

#include <string_view>

namespace kt::shell {

// Opens ctrl- or shift-clicked links, and "_blank" links, to other sites
// and to mail and telephone addresses with the system's handler.
std::string_view opener_page_script();

}  // namespace kt::shell
