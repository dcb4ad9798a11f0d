#pragma once

// The file-system commands' argument records: paths, handles, the nested
// "options" objects, bounded integers, and the data that a write carries in
// its "data" key or in the call's byte payload.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/app/common_arguments.h"
#include "shell/app/resource_table.h"
#include "shell/ipc/arguments.h"
#include "shell/ipc/command_call.h"
#include "shell/support/json.h"

namespace kt::shell {

// Permission bits of a created file or folder: 0 to 0o777.
struct FileMode {
    std::uint32_t bits = 0;
};
template <>
struct ArgumentValue<FileMode> {
    static std::expected<FileMode, std::string> read(Json&& value, const ArgumentSite& site);
};

// A length or offset: an integer of 0 or more.
struct FileLength {
    std::uint64_t bytes = 0;
};
template <>
struct ArgumentValue<FileLength> {
    static std::expected<FileLength, std::string> read(Json&& value, const ArgumentSite& site);
};

// A call's byte payload holds its arguments and its data together: first
// the length n of the arguments as four bytes, little-endian; then n bytes
// of a UTF-8 JSON object with the arguments; then the data, to the end.
// Without this a payload could not say which path or handle it is for.
// The arguments are read as a call's are (bounded nesting, lone surrogates
// as U+FFFD); too deep a nesting is the argument error for `command`.
struct PayloadParts {
    Json arguments;
    Bytes data;
};
std::expected<PayloadParts, std::string> split_byte_payload(Bytes&& payload,
                                                            std::string_view command);

// How the "data" key gives the bytes to write.
enum class DataForm {
    bytes,  // an array of byte numbers
    text,   // a text, written as its UTF-8 bytes
};

// A command that writes data: the keys of `Target` (the path or handle),
// then the data, then the keys of `Options`.  The data comes from the byte
// payload when the call sent one, else from the "data" key.
template <class Target, class Options, DataForm form>
struct DataArguments {
    Target target;
    Bytes data;
    Options options;

    static std::expected<DataArguments, std::string> from_call(CallArguments&& arguments,
                                                               std::string_view command);
};

// The data from the "data" key.
std::expected<Bytes, std::string> read_data_key(Json& arguments, std::string_view command,
                                                DataForm form);

template <class Target, class Options, DataForm form>
std::expected<DataArguments<Target, Options, form>, std::string>
DataArguments<Target, Options, form>::from_call(CallArguments&& arguments,
                                                std::string_view command) {
    Json keys;
    std::optional<Bytes> payload_data;
    if (Bytes* payload = std::get_if<Bytes>(&arguments)) {
        auto parts = split_byte_payload(std::move(*payload), command);
        if (!parts) return std::unexpected(parts.error());
        keys = std::move(parts->arguments);
        payload_data = std::move(parts->data);
    } else {
        keys = std::move(std::get<Json>(arguments));
    }
    auto target = read_record<Target>(keys, command);
    if (!target) return std::unexpected(target.error());
    auto data = payload_data ? std::move(*payload_data) : read_data_key(keys, command, form);
    if (!data) return std::unexpected(data.error());
    auto options = read_record<Options>(keys, command);
    if (!options) return std::unexpected(options.error());
    return DataArguments{std::move(*target), std::move(*data), std::move(*options)};
}

}  // namespace kt::shell
