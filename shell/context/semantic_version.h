#pragma once

// Versions in the form of Semantic Versioning 2.0.0.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kt::shell {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;     // dot-separated identifiers after "-"
    std::vector<std::string> build_metadata;  // dot-separated identifiers after "+"

    // Field-wise equality (build metadata included).
    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;

    // Precedence as the standard defines it; build metadata plays no part.
    friend std::strong_ordering precedence(const SemanticVersion& a, const SemanticVersion& b);

    std::string to_string() const;
};

// Strict parser: three numbers without leading zeros, then optional
// pre-release and build parts.  The error describes what is wrong.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace kt::shell
