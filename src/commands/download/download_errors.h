#pragma once

// The error texts of download_file, one for each step that can fail.  The
// page receives them as they are, so every fixed part is exact.

#include <cstdint>
#include <string>
#include <string_view>

namespace kt::download {

std::string client_error_text(std::string_view client_description);
std::string request_error_text(std::string_view client_description);
std::string status_error_text(std::uint16_t status);
std::string body_error_text(std::string_view client_description);
std::string empty_body_text();
std::string length_mismatch_text(std::uint64_t announced, std::uint64_t received);
std::string write_error_text(std::string_view file_description);

}  // namespace kt::download
