#pragma once

// HTTP status codes and their reason phrases, as the IANA HTTP Status Code
// Registry lists them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt::shell {

// The registered reason phrase, or none for a code without one (codes
// listed as unused or unassigned included).
std::optional<std::string_view> reason_phrase(std::uint16_t status) noexcept;

// "<code> <reason phrase>", or "<code> <unknown status code>", e.g.
// "404 Not Found", "299 <unknown status code>".
std::string status_text(std::uint16_t status);

}  // namespace kt::shell
