#include "shell/plugins/fs/fs_arguments.h"

namespace kt::shell {

std::string invalid_argument(std::string_view key, std::string_view command,
                             std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(cause);
}

std::expected<PayloadParts, std::string> split_byte_payload(std::span<const std::uint8_t> payload) {
    if (payload.size() < 4) {
        return std::unexpected(
            std::string("the byte payload is too short to hold the length of its arguments"));
    }
    const std::size_t length = std::size_t{payload[0]} | std::size_t{payload[1]} << 8 |
                               std::size_t{payload[2]} << 16 | std::size_t{payload[3]} << 24;
    if (length > payload.size() - 4) {
        return std::unexpected("the byte payload announces " + std::to_string(length) +
                               " bytes of arguments but holds only " +
                               std::to_string(payload.size() - 4));
    }
    auto text = payload.subspan(4, length);
    Json arguments = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (arguments.is_discarded() || !arguments.is_object()) {
        return std::unexpected(
            std::string("the arguments in the byte payload are not a JSON object"));
    }
    auto data = payload.subspan(4 + length);
    return PayloadParts{std::move(arguments), Bytes(data.begin(), data.end())};
}

std::expected<OptionReader, std::string> OptionReader::of(const ArgumentReader& arguments,
                                                          std::string_view command) {
    auto options = arguments.optional<Json>("options");
    if (!options) return std::unexpected(options.error());
    if (!*options) return OptionReader(Json::object(), command);
    if (!(*options)->is_object()) {
        return std::unexpected(invalid_argument("options", command, "expected an object"));
    }
    return OptionReader(std::move(**options), command);
}

std::expected<bool, std::string> OptionReader::flag(std::string_view key, bool fallback) const {
    auto value = optional<bool>(key);
    if (!value) return std::unexpected(value.error());
    return value->value_or(fallback);
}

std::expected<std::optional<mode_t>, std::string> OptionReader::mode() const {
    auto value = optional<std::int64_t>("mode");
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<mode_t>();
    if (**value < 0 || **value > 0777) {
        return std::unexpected(invalid_argument(
            "mode", command_,
            "expected permission bits from 0 to 0o777, found " + std::to_string(**value)));
    }
    return std::optional<mode_t>(static_cast<mode_t>(**value));
}

std::expected<std::optional<std::uint64_t>, std::string> optional_length(
    const ArgumentReader& arguments, std::string_view key, std::string_view command) {
    auto value = arguments.optional<std::int64_t>(key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<std::uint64_t>();
    if (**value < 0) {
        return std::unexpected(invalid_argument(
            key, command, "expected a length of 0 or more, found " + std::to_string(**value)));
    }
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(**value));
}

}  // namespace kt::shell
