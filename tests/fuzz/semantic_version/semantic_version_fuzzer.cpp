// Version texts.  Checks, besides what the sanitizers catch:
//  - the parser accepts exactly the texts that the reference grammar below
//    accepts (numbers that fit in 64 bits);
//  - a parsed version prints as the text it came from (the grammar has one
//    spelling per version), and that text parses again to an equal value;
//  - precedence is reflexive, and antisymmetric for a second version after
//    a NUL.

#include <algorithm>

#include "shell/context/semantic_version.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kt::fuzz::check;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alnum_or_hyphen(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// 0 | [1-9][0-9]*, at most 2^64 - 1.
bool numeric(std::string_view s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), is_digit)) return false;
    if (s.size() > 1 && s[0] == '0') return false;
    constexpr std::string_view kMax = "18446744073709551615";
    return s.size() < kMax.size() || (s.size() == kMax.size() && s <= kMax);
}

// Non-empty dot-separated identifiers of [0-9A-Za-z-]; pre-release ones
// that are all digits take no leading zero.
bool identifiers(std::string_view s, bool pre_release) {
    while (true) {
        std::size_t dot = s.find('.');
        std::string_view id = s.substr(0, dot);
        if (id.empty() || !std::all_of(id.begin(), id.end(), is_alnum_or_hyphen)) return false;
        if (pre_release && std::all_of(id.begin(), id.end(), is_digit) && id.size() > 1 &&
            id[0] == '0') {
            return false;
        }
        if (dot == std::string_view::npos) return true;
        s.remove_prefix(dot + 1);
    }
}

// major.minor.patch[-pre][+build], read left to right.
bool reference_valid(std::string_view s) {
    for (int part = 0; part < 3; ++part) {
        std::size_t end = 0;
        while (end < s.size() && is_digit(s[end])) ++end;
        if (!numeric(s.substr(0, end))) return false;
        s.remove_prefix(end);
        if (part < 2) {
            if (!s.starts_with('.')) return false;
            s.remove_prefix(1);
        }
    }
    if (s.starts_with('-')) {
        std::size_t plus = s.find('+');
        if (!identifiers(s.substr(1, plus == std::string_view::npos ? plus : plus - 1), true)) {
            return false;
        }
        s.remove_prefix(plus == std::string_view::npos ? s.size() : plus);
    }
    if (s.starts_with('+')) return identifiers(s.substr(1), false);
    return s.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [first, second] = kt::fuzz::split_at_nul(kt::fuzz::as_text(data, size));
    auto version = kt::shell::parse_semantic_version(first);
    check(version.has_value() == reference_valid(first), "accepted differently from the grammar");
    if (!version) {
        check(!version.error().empty(), "an error without a description");
        return 0;
    }
    std::string text = version->to_string();
    check(text == first, "prints differently from the text it was parsed from");
    auto again = kt::shell::parse_semantic_version(text);
    check(again.has_value() && *again == *version, "its printed form parses to another value");
    check(precedence(*version, *version) == 0, "precedence is not reflexive");

    auto other = kt::shell::parse_semantic_version(second);
    if (other) {
        auto forward = precedence(*version, *other);
        auto backward = precedence(*other, *version);
        check(forward == 0 ? backward == 0 : (forward < 0) == (backward > 0),
              "precedence is not antisymmetric");
    }
    return 0;
}
