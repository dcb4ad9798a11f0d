#pragma once

#include <string_view>

namespace kt::shell {

// Replaces window.alert and window.confirm with the native message boxes.
std::string_view dialog_page_script();

}  // namespace kt::shell
