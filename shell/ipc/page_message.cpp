/*
 * Reads a posted message by matching text at fixed positions rather than parsing it whole.
 * message_key checks the literal head around the key. read_message_head goes on from there for the
 * command string and the two callback numbers, and records where the body starts.
 * read_message_body then takes the value between that offset and the final brace: it parses it as
 * JSON with byte arrays read as binary, or decodes it with a strict table-driven base64 reader.
 */
#include "shell/ipc/page_message.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "shell/ipc/arguments.h"
#include "shell/ipc/page_json.h"
#include "shell/ipc/page_key.h"
#include "shell/platform/page_connection.h"

namespace kt::shell {
namespace {

// Gives each byte its value in the standard base64 alphabet and -1 to every other byte, including
// '=', which decode_base64 handles before any lookup when it is padding.
constexpr std::array<std::int8_t, 256> make_base64_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}
constexpr auto kBase64 = make_base64_table();

// With the key between them, these two literals make the whole fixed head, so the `cmd` value
// begins right after kKeyEnd's colon.
constexpr std::string_view kKeyStart = R"({"key":")";
constexpr std::string_view kKeyEnd = R"(","cmd":)";
// The back end shows the shell this much of a text before the rest.
static_assert(kKeyStart.size() + kPageKeyLength + kKeyEnd.size() == kMessageHeadLength);

// Reads the text `literal` at `position`, moving past it.
bool expect(std::string_view text, std::size_t& position, std::string_view literal) {
    if (text.substr(position, literal.size()) != literal) return false;
    position += literal.size();
    return true;
}

// The decimal number at `position`, as the script writes it (no sign, no
// leading zero), moving past it.
std::optional<std::uint32_t> callback_number(std::string_view text, std::size_t& position) {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        // Refuses a digit after a leading zero: "0" alone reads as 0, but in "01" the second digit
        // finds one digit already read and the value still 0.
        if (digits > 0 && value == 0) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[position] - '0');
        // Checked after every digit: before a digit is added, value is at most 4294967295, so
        // value * 10 + 9 fits easily in 64 bits.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        ++position;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The end of the JSON string that begins at `position` (just past its
// closing quote), or none.
std::optional<std::size_t> end_of_string(std::string_view text, std::size_t position) {
    if (position >= text.size() || text[position] != '"') return std::nullopt;
    for (std::size_t i = position + 1; i < text.size(); ++i) {
        // A backslash skips the character it escapes, so \" inside the command does not end it;
        // whether the escapes are valid is left to parse_page_json.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::nullopt;
}

std::string head_error(std::string_view what) {
    return "the message head is malformed: " + std::string(what);
}

}  // namespace

std::expected<Bytes, std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::unexpected(std::string("base64 length is not a multiple of 4"));
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + static_cast<std::size_t>(j)];
            // '=' is padding only in the third or fourth place of the last group; anywhere else it
            // reaches the table and is refused as an invalid character.
            if (c == '=' && last && j >= 2) {
                ++padding;
                values[j] = 0;
                continue;
            }
            if (padding != 0) return std::unexpected(std::string("base64 padding in the middle"));
            values[j] = kBase64[static_cast<unsigned char>(c)];
            if (values[j] < 0) return std::unexpected(std::string("invalid base64 character"));
        }
        // For example "QQ==" gives values 16, 16, 0, 0 and padding 2, so group is 0x410000 and
        // only its top byte, 0x41, is written.
        std::uint32_t group = (static_cast<std::uint32_t>(values[0]) << 18) |
                              (static_cast<std::uint32_t>(values[1]) << 12) |
                              (static_cast<std::uint32_t>(values[2]) << 6) |
                              static_cast<std::uint32_t>(values[3]);
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

std::optional<std::string_view> message_key(std::string_view text) {
    if (!text.starts_with(kKeyStart)) return std::nullopt;
    std::string_view key = text.substr(kKeyStart.size(), kPageKeyLength);
    if (!has_page_key_form(key)) return std::nullopt;
    if (text.substr(kKeyStart.size() + kPageKeyLength, kKeyEnd.size()) != kKeyEnd)
        return std::nullopt;
    return key;
}

std::expected<MessageHead, std::string> read_message_head(std::string_view text) {
    if (!message_key(text)) return std::unexpected(head_error("no key"));
    std::size_t position = kKeyStart.size() + kPageKeyLength + kKeyEnd.size();

    auto command_end = end_of_string(text, position);
    if (!command_end) return std::unexpected(head_error("`cmd` is not a string"));
    // The command's literal, quotes included, is copied because parse_page_json rewrites its input
    // in place; parsing it decodes the escapes and rejects malformed ones.
    std::string literal(text.substr(position, *command_end - position));
    auto command = parse_page_json(literal);
    if (!command || !command->is_string()) {
        return std::unexpected(head_error("`cmd` is not a string"));
    }
    position = *command_end;

    MessageHead head;
    head.command = std::move(command->get_ref<std::string&>());
    std::optional<std::uint32_t> success, error;
    // Short-circuiting stops at the first part that fails; the final comma leaves position on the
    // opening quote of the body's member name.
    if (!expect(text, position, R"(,"callback":)") ||
        !(success = callback_number(text, position)) || !expect(text, position, R"(,"error":)") ||
        !(error = callback_number(text, position)) || !expect(text, position, ",")) {
        return std::unexpected(head_error("the callback numbers"));
    }
    head.callbacks = {*success, *error};
    head.body_offset = position;
    return head;
}

std::expected<DecodedArguments, std::string> read_message_body(std::string&& text,
                                                               std::size_t body_offset,
                                                               std::string_view command) {
    constexpr std::string_view kPayload = R"("payload":)";
    constexpr std::string_view kBytes = R"("bytes":)";
    const ArgumentSite site{command, "args"};
    std::size_t position = body_offset;
    // `end` is the index of the message's closing brace, so the body value runs from after the
    // member name up to but not including that brace.
    if (!text.ends_with('}') || position >= text.size()) {
        return std::unexpected(site.error("the message does not end its body"));
    }
    const std::size_t end = text.size() - 1;
    if (expect(text, position, kPayload)) {
        // The span lies inside `text` itself, and the parse rewrites lone surrogate escapes there,
        // so the caller's string is given up to this call.
        auto payload = parse_page_json(std::span<char>(text.data() + position, end - position),
                                       ByteArrays::as_binary);
        if (!payload) return std::unexpected(payload.error().argument_error(command));
        return std::move(*payload);
    }
    if (expect(text, position, kBytes)) {
        std::string_view literal = std::string_view(text).substr(position, end - position);
        if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') {
            return std::unexpected(site.error("`bytes` is not a base64 string"));
        }
        auto bytes = decode_base64(literal.substr(1, literal.size() - 2));
        if (!bytes) return std::unexpected(site.error("`bytes` is not base64: " + bytes.error()));
        return std::move(*bytes);
    }
    return std::unexpected(site.error("the message has neither `payload` nor `bytes`"));
}

}  // namespace kt::shell
