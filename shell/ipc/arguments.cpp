#include "shell/ipc/arguments.h"

#include <limits>

namespace kt::shell {
namespace {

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
            return "the string " + value.dump();
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "another kind of value";
    }
}

// The type-mismatch description: what was expected, and what was found.
std::string mismatch(const Json& value, std::string_view expected) {
    return "expected " + std::string(expected) + ", found " + kind_of(value);
}

}  // namespace

std::expected<const Json*, std::string> ArgumentReader::lookup(std::string_view key,
                                                               bool required) const {
    if (std::holds_alternative<Bytes>(arguments_)) {
        return std::unexpected(error(key, "command " + command_ + " expected a value for key " +
                                              std::string(key) +
                                              " but the IPC call used a bytes payload"));
    }
    const Json& json = std::get<Json>(arguments_);
    const Json* value = nullptr;
    if (json.is_object()) {
        auto it = json.find(key);
        if (it != json.end()) value = &*it;
    }
    if (value == nullptr && required) {
        return std::unexpected(
            error(key, "command " + command_ + " missing required key " + std::string(key)));
    }
    return value;
}

std::string ArgumentReader::error(std::string_view key, std::string_view cause) const {
    return "invalid args `" + std::string(key) + "` for command `" + command_ +
           "`: " + std::string(cause);
}

template <>
std::expected<std::string, std::string> convert_argument<std::string>(const Json& v) {
    if (!v.is_string()) return std::unexpected(mismatch(v, "a string"));
    return v.get<std::string>();
}

template <>
std::expected<bool, std::string> convert_argument<bool>(const Json& v) {
    if (!v.is_boolean()) return std::unexpected(mismatch(v, "a boolean"));
    return v.get<bool>();
}

template <>
std::expected<double, std::string> convert_argument<double>(const Json& v) {
    if (!v.is_number()) return std::unexpected(mismatch(v, "a number"));
    return v.get<double>();
}

template <>
std::expected<std::int64_t, std::string> convert_argument<std::int64_t>(const Json& v) {
    if (v.is_number_integer() &&
        (!v.is_number_unsigned() ||
         v.get<std::uint64_t>() <=
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return v.get<std::int64_t>();
    }
    return std::unexpected(mismatch(v, "an integer"));
}

template <>
std::expected<std::uint64_t, std::string> convert_argument<std::uint64_t>(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    return std::unexpected(mismatch(v, "an unsigned integer"));
}

template <>
std::expected<std::uint32_t, std::string> convert_argument<std::uint32_t>(const Json& v) {
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    }
    return std::unexpected(mismatch(v, "an unsigned 32-bit integer"));
}

template <>
std::expected<Json, std::string> convert_argument<Json>(const Json& v) {
    return v;
}

template <>
std::expected<std::vector<std::string>, std::string> convert_argument<std::vector<std::string>>(
    const Json& v) {
    if (!v.is_array()) return std::unexpected(mismatch(v, "a sequence of strings"));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const Json& item : v) {
        if (!item.is_string()) return std::unexpected(mismatch(item, "a string"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

template <>
std::expected<Bytes, std::string> convert_argument<Bytes>(const Json& v) {
    if (!v.is_array()) return std::unexpected(mismatch(v, "a sequence of bytes"));
    Bytes out;
    out.reserve(v.size());
    for (const Json& item : v) {
        if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
            return std::unexpected(mismatch(item, "a byte (0 to 255)"));
        }
        out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return out;
}

}  // namespace kt::shell
