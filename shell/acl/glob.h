#pragma once

// Glob patterns, for window and web-view labels and for file paths.
//
//   *       any run of characters (in path mode: within one path component)
//   **      in path mode, as a whole component: any run of components
//   ?       one character (in path mode: not "/")
//   [abc]   one of the characters; [a-z] a range; [!abc] or [^abc] none of them
//   \c      the character c itself
//
// A pattern matches only the whole text.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::shell {

struct GlobOptions {
    // Path mode: "/" separates components; "*", "?" and classes never match it.
    bool path_mode = false;
    // Path mode: a wildcard does not match a "." that begins a component.
    bool literal_leading_dot = false;
};

class Glob {
public:
    // Compiles `pattern`; the error describes what is wrong and where.
    static std::expected<Glob, std::string> compile(std::string_view pattern,
                                                    GlobOptions options = {});

    bool matches(std::string_view text) const;
    const std::string& pattern() const noexcept { return compiled_->pattern; }

private:
    enum class Kind : std::uint8_t { literal, any_char, star, globstar, char_class };
    struct Token {
        Kind kind;
        char literal = 0;
        bool negated = false;
        bool to_end = false;            // a globstar that ends the pattern takes the rest
        std::uint32_t class_begin = 0;  // into ranges_
        std::uint32_t class_end = 0;
    };
    struct Range {
        unsigned char low;
        unsigned char high;
    };

    // Compiled once; copies of a Glob share it, so attaching a grant's
    // patterns to a call costs no allocation.
    struct Compiled {
        std::string pattern;
        GlobOptions options;
        std::vector<Token> tokens;
        std::vector<Range> ranges;
        // Set when the pattern has no wildcard: matching is a comparison.
        std::optional<std::string> literal;
        bool class_matches(const Token& token, unsigned char c) const;
    };
    explicit Glob(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace kt::shell
