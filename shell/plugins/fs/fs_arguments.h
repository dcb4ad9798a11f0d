#pragma once

// Reading the file-system commands' arguments: the nested "options"
// object, bounded integers, and the byte payload that carries data.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/ipc/arguments.h"
#include "shell/ipc/command_call.h"
#include "shell/support/json.h"

namespace kt::shell {

// A call's byte payload holds its arguments and its data together: first
// the length n of the arguments as four bytes, little-endian; then n bytes
// of a UTF-8 JSON object with the arguments; then the data, to the end.
// Without this a payload could not say which path or handle it is for.
struct PayloadParts {
    Json arguments;
    Bytes data;
};
std::expected<PayloadParts, std::string> split_byte_payload(std::span<const std::uint8_t> payload);

// The members of the call's optional "options" object, read like the
// arguments themselves (an absent or null object has no members).
class OptionReader {
public:
    static std::expected<OptionReader, std::string> of(const ArgumentReader& arguments,
                                                       std::string_view command);

    template <class T>
    std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
        return ArgumentReader(options_, command_).optional<T>(key);
    }
    std::expected<bool, std::string> flag(std::string_view key, bool fallback) const;
    // Permission bits of a created file or folder: 0 to 0o777.
    std::expected<std::optional<mode_t>, std::string> mode() const;

private:
    OptionReader(Json options, std::string_view command)
        : options_(std::move(options)), command_(command) {}
    CallArguments options_;
    std::string command_;
};

// An optional integer argument that must not be negative.
std::expected<std::optional<std::uint64_t>, std::string> optional_length(
    const ArgumentReader& arguments, std::string_view key, std::string_view command);

// The shell's argument error for a value that has the right type but is
// out of range.
std::string invalid_argument(std::string_view key, std::string_view command,
                             std::string_view cause);

}  // namespace kt::shell
