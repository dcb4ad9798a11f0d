#pragma once

// Reading a command's arguments by key.  Every error is the shell's
// argument error:
//   invalid args `<key>` for command `<command>`: <cause>
// where the cause says that the key is missing, that the call carried a
// byte payload, or that the value has the wrong type.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc/command_call.h"

namespace kt::shell {

class ArgumentReader {
public:
    ArgumentReader(const CallArguments& arguments, std::string_view command)
        : arguments_(arguments), command_(command) {}

    // A required argument.  T: std::string, bool, double, std::int64_t,
    // std::uint64_t, std::uint32_t, Json, std::vector<std::string>, Bytes
    // (from an array of byte numbers).
    template <class T>
    std::expected<T, std::string> required(std::string_view key) const;

    // An argument that may be left out or null.
    template <class T>
    std::expected<std::optional<T>, std::string> optional(std::string_view key) const;

    // The raw byte payload, if the call carried one.
    const Bytes* bytes_payload() const { return std::get_if<Bytes>(&arguments_); }

private:
    std::expected<const Json*, std::string> lookup(std::string_view key, bool required) const;
    std::string error(std::string_view key, std::string_view cause) const;

    const CallArguments& arguments_;
    std::string command_;
};

// Converting one JSON value; the error is the type-mismatch description.
template <class T>
std::expected<T, std::string> convert_argument(const Json& value);

template <class T>
std::expected<T, std::string> ArgumentReader::required(std::string_view key) const {
    auto found = lookup(key, true);
    if (!found) return std::unexpected(found.error());
    auto converted = convert_argument<T>(**found);
    if (!converted) return std::unexpected(error(key, converted.error()));
    return converted;
}

template <class T>
std::expected<std::optional<T>, std::string> ArgumentReader::optional(std::string_view key) const {
    auto found = lookup(key, false);
    if (!found) return std::unexpected(found.error());
    if (*found == nullptr || (*found)->is_null()) return std::optional<T>();
    auto converted = convert_argument<T>(**found);
    if (!converted) return std::unexpected(error(key, converted.error()));
    return std::optional<T>(std::move(*converted));
}

}  // namespace kt::shell
