#include "shell/ipc/page_call.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <vector>

#include "shell/ipc/arguments.h"
#include "shell/ipc/page_json.h"
#include "shell/ipc/page_key.h"

namespace kt::shell {
namespace {

// The address's next segment (up to `/` or the end), moving past it and
// its `/`.
std::string_view next_segment(std::string_view address, std::size_t& position) {
    std::size_t end = address.find('/', position);
    if (end == std::string_view::npos) end = address.size();
    std::string_view segment = address.substr(position, end - position);
    position = end < address.size() ? end + 1 : end;
    return segment;
}

// A decimal number as the script writes it: no sign, no leading zero.
std::optional<std::uint32_t> script_number(std::string_view digits) {
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex_value(text[i + 1]);
        int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string address_error(std::string_view what) {
    return "the call's address is malformed: " + std::string(what);
}

std::string mixed_error(std::string_view command, std::string_view what) {
    return ArgumentSite{command, "args"}.error("the call's body is malformed: " +
                                               std::string(what));
}

// The value at `path` (keys of objects and indexes of arrays) inside
// `args`, where bytes are to go: it must be there and be null.
Json* byte_place(Json& args, const Json& entry) {
    Json* place = &args;
    for (std::size_t i = 1; i < entry.size(); ++i) {
        const Json& step = entry[i];
        if (step.is_string() && place->is_object()) {
            auto found = place->find(step.get_ref<const std::string&>());
            if (found == place->end()) return nullptr;
            place = &*found;
        } else if (step.is_number_unsigned() && place->is_array() &&
                   step.get<std::uint64_t>() < place->size()) {
            place = &(*place)[step.get<std::size_t>()];
        } else {
            return nullptr;
        }
    }
    return place->is_null() ? place : nullptr;
}

// The arguments of a head ({"args", "bytes"}), with the bytes of each
// entry of its list taken in turn from `bytes`, which they must fill.
std::expected<DecodedArguments, std::string> place_bytes(std::span<char> head_text, Bytes&& bytes,
                                                         std::string_view command) {
    auto head = parse_page_json(head_text, ByteArrays::as_binary);
    if (!head) return std::unexpected(head.error().argument_error(command));
    if (!head->is_object() || !head->contains("args") || !head->contains("bytes")) {
        return std::unexpected(mixed_error(command, "the head is not {args, bytes}"));
    }
    Json args = std::move((*head)["args"]);
    Json& entries = (*head)["bytes"];
    binary_to_arrays(entries);  // a list of lengths and paths, read as such
    if (!entries.is_array()) return std::unexpected(mixed_error(command, "no list of bytes"));
    // Every place first, then the bytes: the first entry's are the start of
    // `bytes`, kept where they are once the others are copied out.
    std::vector<Json*> places;
    std::size_t total = 0;
    for (const Json& entry : entries) {
        if (!entry.is_array() || entry.empty() || !entry[0].is_number_unsigned() ||
            entry[0].get<std::uint64_t>() > bytes.size() - total) {
            return std::unexpected(mixed_error(command, "an entry of the list of bytes"));
        }
        total += entry[0].get<std::size_t>();
        Json* place = byte_place(args, entry);
        if (place == nullptr) {
            return std::unexpected(mixed_error(command, "a place for bytes in the arguments"));
        }
        *place = Json::binary(Bytes());  // taken: a second entry for it finds no null
        places.push_back(place);
    }
    if (total != bytes.size()) {
        return std::unexpected(mixed_error(command, "bytes past those the head lists"));
    }
    std::size_t offset = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::size_t length = entries[i][0].get<std::size_t>();
        if (i > 0) {
            const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
            *places[i] = Json::binary(Bytes(start, start + static_cast<std::ptrdiff_t>(length)));
        }
        offset += length;
    }
    if (!places.empty()) {
        bytes.resize(entries[0][0].get<std::size_t>());
        *places[0] = Json::binary(std::move(bytes));
    }
    return args;
}

// The head at the end of the body: the bytes, the head, its length.
std::expected<DecodedArguments, std::string> read_mixed_body(Bytes&& body,
                                                             std::string_view command) {
    if (body.size() < 4) return std::unexpected(mixed_error(command, "no head"));
    const std::uint8_t* end = body.data() + body.size();
    const std::size_t head_length = std::size_t{end[-4]} | std::size_t{end[-3]} << 8 |
                                    std::size_t{end[-2]} << 16 | std::size_t{end[-1]} << 24;
    if (head_length > body.size() - 4) {
        return std::unexpected(mixed_error(command, "the head is longer than the body"));
    }
    const std::size_t bytes_length = body.size() - 4 - head_length;
    // The head is read in place, then cut off with what follows it.
    std::string head(reinterpret_cast<const char*>(body.data()) + bytes_length, head_length);
    body.resize(bytes_length);
    return place_bytes(head, std::move(body), command);
}

}  // namespace

std::optional<std::string_view> call_key(std::string_view address) {
    if (!address.starts_with(kCallAddressStart)) return std::nullopt;
    std::string_view key = address.substr(kCallAddressStart.size(), kPageKeyLength);
    if (!has_page_key_form(key)) return std::nullopt;
    if (address.substr(kCallAddressStart.size() + kPageKeyLength, 1) != "/") return std::nullopt;
    return key;
}

std::expected<CallHead, std::string> read_call_head(std::string_view address) {
    if (!call_key(address)) return std::unexpected(address_error("no key"));
    std::size_t position = kCallAddressStart.size() + kPageKeyLength + 1;
    auto success = script_number(next_segment(address, position));
    auto error = script_number(next_segment(address, position));
    if (!success || !error) return std::unexpected(address_error("the callback numbers"));

    CallHead call;
    call.head.callbacks = {*success, *error};
    std::string_view form = next_segment(address, position);
    if (form == "json") {
        call.form = CallBodyForm::json;
    } else if (form == "bytes") {
        call.form = CallBodyForm::bytes;
    } else if (form == "mixed") {
        call.form = CallBodyForm::mixed;
    } else if (form == "part") {
        call.form = CallBodyForm::part;
    } else {
        return std::unexpected(address_error("the body's form"));
    }
    // The command is the rest up to the query: it may hold `/` once
    // decoded, never before.
    std::string_view rest = address.substr(position);
    const std::size_t question = rest.find('?');
    std::string_view encoded = rest.substr(0, question);
    if (encoded.empty() || encoded.find('/') != std::string_view::npos) {
        return std::unexpected(address_error("the command"));
    }
    auto command = percent_decoded(encoded);
    if (!command) return std::unexpected(address_error("the command"));
    call.head.command = std::move(*command);
    // Of the query, `head=` is the mixed form's head, `parts=` and
    // `total=` tell of pieces; `length=` is the back end's, and anything
    // else is ignored.
    std::string_view query = question == std::string_view::npos ? "" : rest.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
        constexpr std::string_view kHead = "head=";
        constexpr std::string_view kParts = "parts=";
        constexpr std::string_view kTotal = "total=";
        if (pair.starts_with(kHead)) {
            auto head = percent_decoded(pair.substr(kHead.size()));
            if (!head || call.form != CallBodyForm::mixed) {
                return std::unexpected(address_error("the head"));
            }
            call.mixed_head = std::move(*head);
        } else if (pair.starts_with(kParts) || pair.starts_with(kTotal)) {
            const bool parts = pair.starts_with(kParts);
            auto number = script_number(pair.substr(parts ? kParts.size() : kTotal.size()));
            if (!number) return std::unexpected(address_error("the pieces"));
            (parts ? call.parts : call.total) = *number;
        }
    }
    return call;
}

std::expected<DecodedArguments, std::string> read_call_body(Bytes&& body, const CallHead& call,
                                                            std::string_view command) {
    if (call.form == CallBodyForm::bytes) return std::move(body);
    if (call.form == CallBodyForm::mixed) {
        if (!call.mixed_head) return read_mixed_body(std::move(body), command);
        std::string head = *call.mixed_head;
        return place_bytes(head, std::move(body), command);
    }
    auto arguments = parse_page_json(
        std::span<char>(reinterpret_cast<char*>(body.data()), body.size()), ByteArrays::as_binary);
    if (!arguments) return std::unexpected(arguments.error().argument_error(command));
    return std::move(*arguments);
}

}  // namespace kt::shell
