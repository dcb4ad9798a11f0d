/*
 * Parses, prints and orders versions of the form MAJOR.MINOR.PATCH[-PRE][+BUILD].
 * parse_semantic_version cuts the text at the first '+', then at the first '-' of what remains. It
 * reads the three numbers with parse_number and each dotted tail with parse_identifiers, and
 * reports the first problem found as the error message. precedence compares the numbers and then
 * the pre-release identifiers pairwise through compare_identifier. to_string writes the parts back
 * with join, so a parsed version prints as its input.
 */
#include "shell/context/semantic_version.h"

#include <limits>

namespace kt::shell {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) {
    for (char c : s) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// Checks in this order: empty text, then any non-digit, then a leading zero on more than one
// digit, so "0" passes but "01" does not; `what` only names the part in the message.
std::expected<std::uint64_t, std::string> parse_number(std::string_view text,
                                                       std::string_view what) {
    if (text.empty()) return std::unexpected("empty " + std::string(what) + " version number");
    if (!all_digits(text)) {
        return std::unexpected("unexpected character in " + std::string(what) +
                               " version number `" + std::string(text) + "`");
    }
    if (text.size() > 1 && text[0] == '0') {
        return std::unexpected("invalid leading zero in " + std::string(what) + " version number");
    }
    std::uint64_t value = 0;
    for (char c : text) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying that value * 10 + digit still fits: for "18446744073709551616"
        // the last step has value 1844674407370955161 and digit 6, and (2^64 - 1 - 6) / 10 is
        // 1844674407370955160, so it fails; with digit 5 the result is exactly 2^64 - 1.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::unexpected("value of " + std::string(what) +
                                   " version number exceeds 2^64 - 1");
        }
        value = value * 10 + digit;
    }
    return value;
}

std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view text,
                                                                       bool pre_release) {
    std::string_view what = pre_release ? "pre-release" : "build metadata";
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view id = text.substr(start, dot - start);
        // Catches an empty tail as well as leading, trailing or doubled dots, such as "1.0.0-" or
        // "alpha..1".
        if (id.empty()) return std::unexpected("empty identifier segment in " + std::string(what));
        for (char c : id) {
            if (!is_identifier_char(c)) {
                return std::unexpected("unexpected character '" + std::string(1, c) + "' in " +
                                       std::string(what));
            }
        }
        // Only all-digit pre-release identifiers may not start with zero; "0a" passes, and so does
        // build metadata such as "001".
        if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) {
            return std::unexpected("invalid leading zero in pre-release identifier");
        }
        identifiers.emplace_back(id);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return identifiers;
}

// Pre-release identifiers: numbers compare numerically and below texts.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    bool a_num = all_digits(a);
    bool b_num = all_digits(b);
    if (a_num && b_num) {
        // Without leading zeros a longer digit string is the larger number, so "9" precedes "10";
        // equal lengths then compare digit by digit.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

void join(std::string& out, const std::vector<std::string>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += '.';
        out += parts[i];
    }
}

}  // namespace

std::strong_ordering precedence(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A version without pre-release ranks above the same numbers with one: 1.0.0-alpha comes
    // before 1.0.0.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
        if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    }
    // When every shared identifier matches, the longer list ranks higher: alpha precedes alpha.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

std::string SemanticVersion::to_string() const {
    std::string out =
        std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre_release.empty()) {
        out += '-';
        join(out, pre_release);
    }
    if (!build_metadata.empty()) {
        out += '+';
        join(out, build_metadata);
    }
    return out;
}

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    if (text.empty())
        return std::unexpected(std::string("empty string, expected a semver version"));
    std::string_view core = text;
    std::string_view pre;
    std::string_view build;
    // The flags tell an absent part from an empty one, so "1.0.0-" fails instead of parsing as
    // 1.0.0.
    bool has_pre = false;
    bool has_build = false;
    // The '+' is cut first, so a '-' inside build metadata, as in 1.0.0+build-7, stays in the
    // build part.
    if (std::size_t plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        has_build = true;
    }
    // Later dashes stay inside the pre-release, so 1.0.0-rc-1 has the single identifier "rc-1".
    if (std::size_t dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        has_pre = true;
    }

    SemanticVersion version;
    std::uint64_t* parts[3] = {&version.major, &version.minor, &version.patch};
    const char* names[3] = {"major", "minor", "patch"};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = core.find('.', start);
        bool last = i == 2;
        // A missing dot names the number expected next: "1" reports the minor number, "1.2" the
        // patch number.
        if (!last && dot == std::string_view::npos) {
            return std::unexpected("unexpected end of input while parsing " +
                                   std::string(names[i + 1]) + " version number");
        }
        if (last && dot != std::string_view::npos) {
            return std::unexpected(
                std::string("unexpected character '.' after patch version number"));
        }
        auto number =
            parse_number(core.substr(start, last ? std::string_view::npos : dot - start), names[i]);
        if (!number) return std::unexpected(number.error());
        *parts[i] = *number;
        start = dot + 1;
    }
    if (has_pre) {
        auto ids = parse_identifiers(pre, true);
        if (!ids) return std::unexpected(ids.error());
        version.pre_release = std::move(*ids);
    }
    if (has_build) {
        auto ids = parse_identifiers(build, false);
        if (!ids) return std::unexpected(ids.error());
        version.build_metadata = std::move(*ids);
    }
    return version;
}

}  // namespace kt::shell
