#pragma once

// The checks that download_file makes on a response, apart from the
// transfer: the status before the body is read, then the body once it is
// in.  Each gives the command's error text, or none when it passes.

#include <cstdint>
#include <optional>
#include <string>

namespace kt::download {

// Passes for 200 to 299 inclusive.
std::optional<std::string> check_status(std::uint16_t status);

// An empty body fails first, even when a length was announced; then a body
// whose length differs from the announced one.  No announced length, no
// length test.
std::optional<std::string> check_body(std::uint64_t body_length,
                                      std::optional<std::uint64_t> announced_length);

}  // namespace kt::download
