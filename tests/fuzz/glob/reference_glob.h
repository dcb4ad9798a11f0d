#pragma once

// A reference reading of the glob syntax documented in shell/acl/glob.h:
// a backtracking matcher over the pattern's elements, memoised on (element,
// text position).  Slow and simple; for cross-checking small inputs.
//
// In path mode "**/" stands for any run of components each followed by its
// "/" (none at all included), and "**" at the end of the pattern for the
// whole rest of the text.  With literal_leading_dot no wildcard, "**"
// included, takes a "." that begins a component.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace kt::fuzz {

class ReferenceGlob {
public:
    // None when the pattern is malformed.
    static std::optional<ReferenceGlob> compile(std::string_view pattern, bool path_mode,
                                                bool literal_leading_dot) {
        ReferenceGlob glob;
        glob.path_ = path_mode;
        glob.guard_dot_ = path_mode && literal_leading_dot;
        std::size_t i = 0;
        auto at_end = [&] { return i == pattern.size(); };
        while (!at_end()) {
            char c = pattern[i++];
            if (c == '*') {
                std::size_t run = 1;
                while (!at_end() && pattern[i] == '*') ++i, ++run;
                if (!path_mode || run == 1) {
                    glob.elements_.push_back({Kind::star});
                    continue;
                }
                bool starts = i == run || pattern[i - run - 1] == '/';
                if (run > 2 || !starts) return std::nullopt;
                if (at_end()) {
                    glob.elements_.push_back({Kind::rest});
                } else if (pattern[i] == '/') {
                    ++i;
                    glob.elements_.push_back({Kind::components});
                } else {
                    return std::nullopt;
                }
            } else if (c == '?') {
                glob.elements_.push_back({Kind::one_of, {}});
                glob.elements_.back().set.fill(true);
            } else if (c == '\\') {
                if (at_end()) return std::nullopt;
                glob.elements_.push_back({Kind::literal, {}, pattern[i++]});
            } else if (c == '[') {
                Element element{Kind::one_of};
                bool negated = !at_end() && (pattern[i] == '!' || pattern[i] == '^');
                if (negated) ++i;
                bool first = true;
                // One member, escapes resolved; none at the end of the pattern.
                auto member = [&]() -> std::optional<unsigned char> {
                    if (at_end()) return std::nullopt;
                    char m = pattern[i++];
                    if (m == '\\') {
                        if (at_end()) return std::nullopt;
                        m = pattern[i++];
                    }
                    return static_cast<unsigned char>(m);
                };
                while (true) {
                    if (at_end()) return std::nullopt;
                    if (pattern[i] == ']' && !first) {
                        ++i;
                        break;
                    }
                    first = false;
                    auto low = member();
                    if (!low) return std::nullopt;
                    unsigned char high = *low;
                    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
                        ++i;
                        auto h = member();
                        if (!h) return std::nullopt;
                        if (*h < *low) return std::nullopt;
                        high = *h;
                    }
                    for (unsigned v = *low; v <= high; ++v) element.set[v] = true;
                }
                if (negated) {
                    for (bool& in : element.set) in = !in;
                }
                glob.elements_.push_back(element);
            } else {
                glob.elements_.push_back({Kind::literal, {}, c});
            }
        }
        return glob;
    }

    bool matches(std::string_view text) const {
        text_ = text;
        memo_.assign((elements_.size() + 1) * (text.size() + 1), -1);
        return match(0, 0);
    }

private:
    enum class Kind { literal, one_of, star, components, rest };
    struct Element {
        Kind kind;
        std::array<bool, 256> set{};  // one_of: the characters it takes
        char literal = 0;
    };

    bool component_start(std::size_t p) const { return p == 0 || text_[p - 1] == '/'; }
    bool hidden_start(std::size_t p) const {
        return guard_dot_ && text_[p] == '.' && component_start(p);
    }
    // Whether a wildcard may take the character at p.
    bool wild(std::size_t p) const {
        return p < text_.size() && !(path_ && text_[p] == '/') && !hidden_start(p);
    }

    bool match(std::size_t e, std::size_t p) const {
        signed char& known = memo_[e * (text_.size() + 1) + p];
        if (known < 0) known = compute(e, p) ? 1 : 0;
        return known == 1;
    }

    bool compute(std::size_t e, std::size_t p) const {
        const std::size_t n = text_.size();
        if (e == elements_.size()) return p == n;
        const Element& element = elements_[e];
        switch (element.kind) {
            case Kind::literal:
                return p < n && text_[p] == element.literal && match(e + 1, p + 1);
            case Kind::one_of:
                return wild(p) && element.set[static_cast<unsigned char>(text_[p])] &&
                       match(e + 1, p + 1);
            case Kind::star:
                for (std::size_t q = p;; ++q) {
                    if (match(e + 1, q)) return true;
                    if (!wild(q)) return false;
                }
            case Kind::components:
                // Ends right after a "/"; no component it covers is hidden.
                for (std::size_t q = p;; ++q) {
                    if ((q == p || text_[q - 1] == '/') && match(e + 1, q)) return true;
                    if (q == n || hidden_start(q)) return false;
                }
            case Kind::rest:
                for (std::size_t q = p; q < n; ++q) {
                    if (hidden_start(q)) return false;
                }
                return match(e + 1, n);
        }
        return false;
    }

    bool path_ = false;
    bool guard_dot_ = false;
    std::vector<Element> elements_;
    mutable std::string_view text_;
    mutable std::vector<signed char> memo_;
};

}  // namespace kt::fuzz
