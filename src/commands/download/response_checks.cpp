/*
 * Runs the two response checks. Each returns the command's error text on failure, and nullopt when
 * the check passes.
 */
#include "src/commands/download/response_checks.h"

#include "src/commands/download/download_errors.h"

namespace kt::download {

// The cast keeps the test to one comparison. For example, 299 gives 99 and passes, 300 gives 100
// and fails, and 199 gives 65535 and fails.
std::optional<std::string> check_status(std::uint16_t status) {
    // Unsigned arithmetic: codes below 200 wrap around to large values.
    if (static_cast<std::uint16_t>(status - 200) <= 99) return std::nullopt;
    return status_error_text(status);
}

std::optional<std::string> check_body(std::uint64_t body_length,
                                      std::optional<std::uint64_t> announced_length) {
    if (body_length == 0) return empty_body_text();
    if (announced_length && *announced_length != body_length) {
        return length_mismatch_text(*announced_length, body_length);
    }
    return std::nullopt;
}

}  // namespace kt::download
