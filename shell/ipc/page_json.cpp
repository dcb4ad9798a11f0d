#include "shell/ipc/page_json.h"

#include <cstring>
#include <optional>

#include "shell/ipc/arguments.h"

namespace kt::shell {
namespace {

std::optional<unsigned> hex_unit(std::span<const char> digits) {
    unsigned value = 0;
    for (char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

bool is_high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The DOM builder of the JSON library, with the nesting counted: the
// first array or object past the bound stops the parse.
class BoundedBuilder {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedBuilder(Json& root) : dom_(root, /*allow_exceptions=*/false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) {
        return dom_.number_float(value, text);
    }
    bool string(string_t& value) { return dom_.string(value); }
    bool binary(binary_t& value) { return dom_.binary(value); }

    bool start_object(std::size_t size) { return enter() && dom_.start_object(size); }
    bool key(string_t& name) {
        if (depth_ == 1) error_.member = name;
        return dom_.key(name);
    }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && dom_.start_array(size); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }

    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& problem) {
        error_.kind = PageJsonError::Kind::malformed;
        error_.detail = problem.what();
        return dom_.parse_error(position, token, problem);
    }

    PageJsonError error() && { return std::move(error_); }

private:
    bool enter() {
        if (++depth_ <= kMaxJsonNesting) return true;
        error_.kind = PageJsonError::Kind::too_deep;
        return false;
    }

    Dom dom_;
    std::size_t depth_ = 0;
    PageJsonError error_;
};

}  // namespace

std::string PageJsonError::cause() const {
    if (kind == Kind::too_deep) {
        return "the value nests more than " + std::to_string(kMaxJsonNesting) +
               " arrays and objects inside each other";
    }
    return "the value is not valid JSON: " + detail;
}

std::string PageJsonError::argument_error(std::string_view command) const {
    const ArgumentSite site{command, member.empty() ? std::string_view("args") : member};
    return site.error(cause());
}

void replace_lone_surrogate_escapes(std::span<char> text) {
    // Outside strings a backslash is malformed anyway, and escapes do not
    // overlap: each backslash that follows a finished escape starts the
    // next one.
    constexpr std::size_t kEscape = 6;  // \uXXXX
    char* const begin = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const void* found = std::memchr(begin + i, '\\', size - i);
        if (found == nullptr) return;
        i = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
        if (i + 1 >= size) return;
        if (begin[i + 1] != 'u' || i + kEscape > size) {
            i += 2;  // a two-character escape (or a malformed one)
            continue;
        }
        auto unit = hex_unit(text.subspan(i + 2, 4));
        if (!unit) {
            i += 2;
            continue;
        }
        if (is_high_surrogate(*unit) && i + 2 * kEscape <= size && begin[i + kEscape] == '\\' &&
            begin[i + kEscape + 1] == 'u') {
            auto next = hex_unit(text.subspan(i + kEscape + 2, 4));
            if (next && is_low_surrogate(*next)) {
                i += 2 * kEscape;  // a pair
                continue;
            }
        }
        if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
            std::memcpy(begin + i + 2, "fffd", 4);
        }
        i += kEscape;
    }
}

std::expected<Json, PageJsonError> parse_page_json(std::span<char> text) {
    replace_lone_surrogate_escapes(text);
    Json value;
    BoundedBuilder builder(value);
    const bool parsed = Json::sax_parse(text.data(), text.data() + text.size(), &builder,
                                        nlohmann::detail::input_format_t::json, /*strict=*/true);
    if (!parsed) return std::unexpected(std::move(builder).error());
    return value;
}

}  // namespace kt::shell
