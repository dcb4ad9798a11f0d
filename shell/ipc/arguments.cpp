/*
 * Builds the argument error texts and reads single JSON values into C++ types. Each
 * ArgumentValue::read checks the JSON kind and range before converting. On failure it returns
 * site.error(mismatch(...)), which names the key, the command, what was expected, and kind_of's
 * description of what was found. decode_arguments replaces undecoded arguments in place.
 * binary_to_arrays turns binary values back into arrays of byte numbers.
 */
#include "shell/ipc/arguments.h"

#include <limits>

namespace kt::shell {
namespace {

// Scalars are shown as their JSON text, e.g. "the number 3.5". Arrays and objects are named but
// not dumped, so an error's length does not grow with the value.
std::string kind_of(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "the boolean " + value.dump();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "the number " + value.dump();
        case Json::value_t::string:
            // Indent -1 gives one line. The replace handler swaps invalid UTF-8 for U+FFFD instead
            // of letting dump throw while the error is built.
            return "the string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::array:
        case Json::value_t::binary:  // an array of byte numbers, as read
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "another kind of value";
    }
}

}  // namespace

std::string ArgumentSite::error(std::string_view cause) const {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += cause;
    return text;
}

std::string ArgumentSite::missing() const {
    // No backticks here, and read_record wraps this in error(). Key "rid" of command "close" gives
    // "invalid args `rid` for command `close`: command close missing required key rid".
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string ArgumentSite::bytes_payload() const {
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

std::string mismatch(const Json& value, std::string_view expected) {
    return "expected " + std::string(expected) + ", found " + kind_of(value);
}

std::expected<void, std::string> decode_arguments(CallArguments& arguments,
                                                  std::string_view command) {
    auto* undecoded = std::get_if<UndecodedArguments>(&arguments);
    // Arguments already holding JSON or bytes are left as they are.
    if (undecoded == nullptr) return {};
    auto decoded = undecoded->decode(command);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    // Whichever alternative the decoded result holds replaces the UndecodedArguments in the same
    // variant.
    std::visit([&arguments](auto&& value) { arguments = std::move(value); }, std::move(*decoded));
    return {};
}

void binary_to_arrays(Json& value) {
    if (value.is_binary()) {
        // The bytes are moved out first, because assigning the array destroys the binary
        // container.
        const Bytes bytes = std::move(static_cast<Bytes&>(value.get_binary()));
        value = Json::array();
        auto& elements = value.get_ref<Json::array_t&>();
        elements.reserve(bytes.size());
        // Each byte becomes an unsigned element, e.g. binary {1, 255} becomes [1, 255].
        for (std::uint8_t byte : bytes) elements.emplace_back(byte);
        return;
    }
    if (value.is_array() || value.is_object()) {
        // Recurses into array elements and object values; scalars are untouched.
        for (Json& inner : value) binary_to_arrays(inner);
    }
}

std::expected<std::string, std::string> ArgumentValue<std::string>::read(Json&& v,
                                                                         const ArgumentSite& site) {
    if (!v.is_string()) return std::unexpected(site.error(mismatch(v, "a string")));
    return std::move(v.get_ref<std::string&>());
}

std::expected<bool, std::string> ArgumentValue<bool>::read(Json&& v, const ArgumentSite& site) {
    if (!v.is_boolean()) return std::unexpected(site.error(mismatch(v, "a boolean")));
    return v.get<bool>();
}

std::expected<double, std::string> ArgumentValue<double>::read(Json&& v, const ArgumentSite& site) {
    if (!v.is_number()) return std::unexpected(site.error(mismatch(v, "a number")));
    return v.get<double>();
}

std::expected<std::int64_t, std::string> ArgumentValue<std::int64_t>::read(
    Json&& v, const ArgumentSite& site) {
    // nlohmann counts unsigned numbers as integers too, so unsigned values pass only up to
    // INT64_MAX. 9223372036854775808 fails, and floats such as 2.0 always fail.
    if (v.is_number_integer() &&
        (!v.is_number_unsigned() ||
         v.get<std::uint64_t>() <=
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return v.get<std::int64_t>();
    }
    return std::unexpected(site.error(mismatch(v, "an integer")));
}

std::expected<std::uint64_t, std::string> ArgumentValue<std::uint64_t>::read(
    Json&& v, const ArgumentSite& site) {
    // Non-negative integers are stored unsigned, so -1 and any float fail here.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    return std::unexpected(site.error(mismatch(v, "an unsigned integer")));
}

std::expected<std::uint32_t, std::string> ArgumentValue<std::uint32_t>::read(
    Json&& v, const ArgumentSite& site) {
    // The range check rejects 4294967296, which is one past the 32-bit maximum.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    }
    return std::unexpected(site.error(mismatch(v, "an unsigned 32-bit integer")));
}

std::expected<Json, std::string> ArgumentValue<Json>::read(Json&& v, const ArgumentSite&) {
    // A handler taking raw JSON sees byte arrays as arrays, never as binary.
    binary_to_arrays(v);
    return std::move(v);
}

std::expected<std::vector<std::string>, std::string> ArgumentValue<std::vector<std::string>>::read(
    Json&& v, const ArgumentSite& site) {
    if (!v.is_array()) return std::unexpected(site.error(mismatch(v, "a sequence of strings")));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (Json& item : v) {
        // The first non-string element ends the read. The error describes that element but names
        // the whole array's key.
        if (!item.is_string()) return std::unexpected(site.error(mismatch(item, "a string")));
        out.push_back(std::move(item.get_ref<std::string&>()));
    }
    return out;
}

std::expected<Bytes, std::string> ArgumentValue<Bytes>::read(Json&& v, const ArgumentSite& site) {
    // A binary value already holds bytes and is taken without per-element checks.
    if (v.is_binary()) return std::move(static_cast<Bytes&>(v.get_binary()));
    if (!v.is_array()) return std::unexpected(site.error(mismatch(v, "a sequence of bytes")));
    Bytes out;
    out.reserve(v.size());
    for (const Json& item : v) {
        // An element must be stored unsigned and be at most 255, so [1, 256] fails at 256, and -1
        // fails as a signed number.
        if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
            return std::unexpected(site.error(mismatch(item, "a byte (0 to 255)")));
        }
        out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return out;
}

}  // namespace kt::shell
