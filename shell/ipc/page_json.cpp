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

// Builds the value as the parser reads it, with the nesting counted: the
// first array or object past the bound stops the parse.  With byte arrays
// read as binary, the numbers of the innermost open array are gathered as
// bytes for as long as each is a byte; the first element that is not one
// turns them into numbers of the array, which goes on as any other.
class PageValueBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    PageValueBuilder(Json& root, ByteArrays byte_arrays)
        : root_(root), binary_(byte_arrays == ByteArrays::as_binary) {}

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) {
        if (gathering_ && value <= 0xff) {
            bytes_.push_back(static_cast<std::uint8_t>(value));
            return true;
        }
        return add(Json(value));
    }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) {
        if (!enter()) return false;
        open_.push_back(place(Json::object()));
        return true;
    }
    bool key(string_t& name) {
        if (depth_ == 1) error_.member = name;
        member_ = &(*open_.back())[std::move(name)];
        return true;
    }
    bool end_object() {
        --depth_;
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        if (!enter()) return false;
        open_.push_back(place(Json::array()));
        gathering_ = binary_;
        return true;
    }
    bool end_array() {
        --depth_;
        if (gathering_ && !bytes_.empty()) *open_.back() = Json::binary(std::move(bytes_));
        bytes_ = {};
        gathering_ = false;
        open_.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) {
        error_.kind = PageJsonError::Kind::malformed;
        error_.detail = problem.what();
        return false;
    }

    PageJsonError error() && { return std::move(error_); }

private:
    bool enter() {
        if (++depth_ <= kMaxJsonNesting) return true;
        error_.kind = PageJsonError::Kind::too_deep;
        return false;
    }

    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }

    // Puts `value` where the text has it: the root, the next element of the
    // open array, or the member whose key came last.  Open values stay
    // where they are: nothing is added to an array while a value inside it
    // is open.
    Json* place(Json&& value) {
        if (gathering_) stop_gathering();
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            auto& elements = container.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    // The open array holds something other than bytes: the bytes so far
    // become its first elements.
    void stop_gathering() {
        gathering_ = false;
        auto& elements = open_.back()->get_ref<Json::array_t&>();
        elements.reserve(bytes_.size() + 1);
        for (std::uint8_t byte : bytes_) elements.emplace_back(byte);
        bytes_ = {};
    }

    Json& root_;
    const bool binary_;
    std::vector<Json*> open_;  // the arrays and objects being read, innermost last
    Json* member_ = nullptr;
    bool gathering_ = false;
    Bytes bytes_;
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

std::expected<Json, PageJsonError> parse_page_json(std::span<char> text, ByteArrays byte_arrays) {
    replace_lone_surrogate_escapes(text);
    Json value;
    PageValueBuilder builder(value, byte_arrays);
    const bool parsed = Json::sax_parse(text.data(), text.data() + text.size(), &builder,
                                        nlohmann::detail::input_format_t::json, /*strict=*/true);
    if (!parsed) return std::unexpected(std::move(builder).error());
    return value;
}

}  // namespace kt::shell
