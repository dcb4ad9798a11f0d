/*
 * Readers for the fs commands' bounded integers and for the data that a write carries. FileMode
 * and FileLength are read as signed 64-bit integers first and then range-checked. Data comes
 * either from a byte payload split into its JSON head and raw tail, or from the "data" key as byte
 * numbers or text.
 */
#include "shell/plugins/fs/fs_arguments.h"

#include "shell/ipc/page_json.h"

namespace kt::shell {

std::expected<FileMode, std::string> ArgumentValue<FileMode>::read(Json&& value,
                                                                   const ArgumentSite& site) {
    auto bits = ArgumentValue<std::int64_t>::read(std::move(value), site);
    if (!bits) return std::unexpected(bits.error());
    // 0777 is octal, 511 decimal, so only the permission bits pass; 0o1000 (512) is refused.
    if (*bits < 0 || *bits > 0777) {
        return std::unexpected(
            site.error("expected permission bits from 0 to 0o777, found " + std::to_string(*bits)));
    }
    return FileMode{static_cast<std::uint32_t>(*bits)};
}

std::expected<FileLength, std::string> ArgumentValue<FileLength>::read(Json&& value,
                                                                       const ArgumentSite& site) {
    // Read as a signed 64-bit integer, so no length above that range arrives here; only negatives
    // need refusing.
    auto length = ArgumentValue<std::int64_t>::read(std::move(value), site);
    if (!length) return std::unexpected(length.error());
    if (*length < 0) {
        return std::unexpected(
            site.error("expected a length of 0 or more, found " + std::to_string(*length)));
    }
    return FileLength{static_cast<std::uint64_t>(*length)};
}

std::expected<PayloadParts, std::string> split_byte_payload(Bytes&& payload,
                                                            std::string_view command) {
    // Fewer than 4 bytes cannot hold the length head, so reading it would run past the end.
    if (payload.size() < 4) {
        return std::unexpected(
            std::string("the byte payload is too short to hold the length of its arguments"));
    }
    // Little-endian: the head bytes 0x10 0x00 0x00 0x00 announce 16 bytes of arguments.
    const std::size_t length = std::size_t{payload[0]} | std::size_t{payload[1]} << 8 |
                               std::size_t{payload[2]} << 16 | std::size_t{payload[3]} << 24;
    // The comparison is with what remains after the head, so `4 + length` is never computed before
    // it is known to fit. A 10-byte payload announcing 8 fails here because 8 > 6.
    if (length > payload.size() - 4) {
        return std::unexpected("the byte payload announces " + std::to_string(length) +
                               " bytes of arguments but holds only " +
                               std::to_string(payload.size() - 4));
    }
    auto arguments =
        parse_page_json(std::span<char>(reinterpret_cast<char*>(payload.data()) + 4, length));
    // Too deep a nesting gets the common argument error for the command. Any other parse failure,
    // and a value that is not an object, share the text below.
    if (!arguments && arguments.error().kind == PageJsonError::Kind::too_deep) {
        return std::unexpected(arguments.error().argument_error(command));
    }
    if (!arguments || !arguments->is_object()) {
        return std::unexpected(
            std::string("the arguments in the byte payload are not a JSON object"));
    }
    // The data stays where it is, moved up over the head.
    payload.erase(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(4 + length));
    return PayloadParts{std::move(*arguments), std::move(payload)};
}

std::expected<Bytes, std::string> read_data_key(Json& arguments, std::string_view command,
                                                DataForm form) {
    const ArgumentSite site{command, "data"};
    // Arguments that are not an object are treated as lacking the "data" key.
    auto found = arguments.is_object() ? arguments.find("data") : arguments.end();
    if (!arguments.is_object() || found == arguments.end()) {
        return std::unexpected(site.error(site.missing()));
    }
    // The bytes form defers to the Bytes reader. The text form, below, writes the string's bytes
    // unchanged.
    if (form == DataForm::bytes) return ArgumentValue<Bytes>::read(std::move(*found), site);
    auto text = ArgumentValue<std::string>::read(std::move(*found), site);
    if (!text) return std::unexpected(text.error());
    return Bytes(text->begin(), text->end());
}

}  // namespace kt::shell
