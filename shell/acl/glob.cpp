/*
 * Compiles a glob pattern into a shared token list plus character-class ranges, and matches text
 * by moving a set of reachable text positions through the tokens. compile() scans the pattern
 * once: it folds runs of stars outside path mode, turns a whole-component "**" into a globstar in
 * path mode, and keeps the plain text when only literals remain. matches() uses two byte maps of
 * size n+1. Each token maps the current positions to the next ones, and the text matches when
 * position n is reached after the last token.
 */
#include "shell/acl/glob.h"

namespace kt::shell {

std::expected<Glob, std::string> Glob::compile(std::string_view pattern, GlobOptions options) {
    auto glob = std::make_shared<Compiled>();
    glob->pattern = std::string(pattern);
    glob->options = options;
    auto error = [&](std::string what, std::size_t at) {
        return std::unexpected("invalid glob pattern `" + std::string(pattern) + "`: " + what +
                               " at offset " + std::to_string(at));
    };
    const std::size_t n = pattern.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = pattern[i];
        if (c == '*') {
            // Outside path mode "**" is just a star, so "a**b" compiles to literal a, star,
            // literal b; in path mode a lone '*' is still a star.
            bool double_star = i + 1 < n && pattern[i + 1] == '*';
            if (!options.path_mode || !double_star) {
                // Consecutive stars outside path mode mean the same as one.
                if (glob->tokens.empty() || glob->tokens.back().kind != Kind::star) {
                    glob->tokens.push_back({Kind::star});
                }
                if (double_star) ++i;
                continue;
            }
            bool starts_component = i == 0 || pattern[i - 1] == '/';
            bool ends_component = i + 2 == n || pattern[i + 2] == '/';
            // In path mode "a**" or "**b" is rejected, since "**" must stand alone between slashes
            // or pattern ends.
            if (!starts_component || !ends_component) {
                return error("`**` must be a whole path component", i);
            }
            Token globstar{Kind::globstar};
            globstar.to_end = i + 2 == n;
            glob->tokens.push_back(globstar);
            ++i;
            // "**/" also matches no component at all: the "/" belongs to it.
            if (i + 1 < n) ++i;
            continue;
        }
        if (c == '?') {
            glob->tokens.push_back({Kind::any_char});
            continue;
        }
        if (c == '\\') {
            // A trailing backslash has nothing to escape and is rejected.
            if (i + 1 == n) return error("dangling escape", i);
            glob->tokens.push_back({Kind::literal, pattern[++i]});
            continue;
        }
        if (c == '[') {
            std::size_t start = i;
            Token token{Kind::char_class};
            ++i;
            if (i < n && (pattern[i] == '!' || pattern[i] == '^')) {
                token.negated = true;
                ++i;
            }
            token.class_begin = static_cast<std::uint32_t>(glob->ranges.size());
            bool first = true;
            bool closed = false;
            while (i < n) {
                unsigned char low = static_cast<unsigned char>(pattern[i]);
                // A ']' right after '[' (or after the negation mark) is a member, so "[]a]"
                // matches ']' or 'a'.
                if (low == ']' && !first) {
                    closed = true;
                    break;
                }
                first = false;
                if (low == '\\') {
                    // An escape at the very end breaks out with closed still false, reported as an
                    // unclosed class.
                    if (i + 1 == n) break;
                    low = static_cast<unsigned char>(pattern[++i]);
                }
                unsigned char high = low;
                // A '-' just before the closing ']' is taken as a literal member, so "[a-]" holds
                // 'a' and '-'.
                if (i + 2 < n && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
                    high = static_cast<unsigned char>(pattern[i + 2]);
                    if (high == '\\') {
                        if (i + 3 >= n) break;
                        high = static_cast<unsigned char>(pattern[i + 3]);
                        ++i;
                    }
                    // A reversed range such as "[z-a]" is an error rather than an empty class.
                    if (high < low) return error("invalid range in character class", i);
                    i += 2;
                }
                glob->ranges.push_back({low, high});
                ++i;
            }
            if (!closed) return error("unclosed character class", start);
            token.class_end = static_cast<std::uint32_t>(glob->ranges.size());
            glob->tokens.push_back(token);
            continue;
        }
        glob->tokens.push_back({Kind::literal, c});
    }
    bool literal_only = true;
    std::string literal;
    for (const Token& token : glob->tokens) {
        if (token.kind != Kind::literal) literal_only = false;
        // Non-literal tokens add a zero byte here, but the string is discarded whenever such a
        // token exists.
        literal += token.literal;
    }
    if (literal_only) glob->literal = std::move(literal);
    return Glob(std::move(glob));
}

bool Glob::Compiled::class_matches(const Token& token, unsigned char c) const {
    bool in = false;
    for (std::uint32_t r = token.class_begin; r < token.class_end; ++r) {
        if (c >= ranges[r].low && c <= ranges[r].high) {
            in = true;
            break;
        }
    }
    // Comparing with negated flips the result for "[!...]" and "[^...]" classes.
    return in != token.negated;
}

// Simulates the pattern as an automaton over the set of text positions that
// the tokens so far can end at: linear in the text for each token, so no
// pattern can make matching blow up.
bool Glob::matches(std::string_view text) const {
    const Compiled& glob = *compiled_;
    // Literal tokens never consult the options, so a plain comparison gives the same answer as the
    // automaton.
    if (glob.literal) return text == *glob.literal;
    const GlobOptions& options = glob.options;
    const std::vector<Token>& tokens = glob.tokens;
    const std::size_t n = text.size();
    const bool path = options.path_mode;
    const bool guard_dot = path && options.literal_leading_dot;
    auto at_component_start = [&](std::size_t p) { return p == 0 || text[p - 1] == '/'; };
    // Whether a wildcard may consume the character at p.
    auto wildcard_may_take = [&](std::size_t p) {
        // Only wildcards are restricted here; a literal '/' or '.' in the pattern still matches
        // those characters.
        if (path && text[p] == '/') return false;
        if (guard_dot && text[p] == '.' && at_component_start(p)) return false;
        return true;
    };

    std::vector<char> current(n + 1, 0);
    std::vector<char> next(n + 1, 0);
    // Before any token only position 0 is reachable.
    current[0] = 1;
    for (const Token& token : tokens) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        switch (token.kind) {
            case Kind::literal:
            case Kind::any_char:
            case Kind::char_class:
                for (std::size_t p = 0; p < n; ++p) {
                    if (!current[p]) continue;
                    auto c = static_cast<unsigned char>(text[p]);
                    bool ok = token.kind == Kind::literal
                                  ? text[p] == token.literal
                                  : wildcard_may_take(p) && (token.kind == Kind::any_char ||
                                                             glob.class_matches(token, c));
                    // A single-character token moves each reached position p with an acceptable
                    // character to p+1; position n cannot advance.
                    if (ok) next[p + 1] = any = 1;
                }
                break;
            case Kind::star: {
                // From each reached position, any run of characters that a
                // wildcard may take.
                bool active = false;
                // In path mode with text "a/b" and current {0}: p=0 is marked, 'a' may be taken;
                // p=1 is marked, but '/' may not, so the run stops. The result is {0,1}.
                for (std::size_t p = 0; p <= n; ++p) {
                    if (current[p]) active = true;
                    if (active) next[p] = any = 1;
                    if (active && p < n && !wildcard_may_take(p)) active = false;
                }
                break;
            }
            case Kind::globstar: {
                // Any run of whole components.  Compiled from "**" or "**/":
                // it ends at a component start, or at the end of the text.
                bool trailing = token.to_end;
                bool active = false;
                for (std::size_t p = 0; p <= n; ++p) {
                    if (current[p]) active = true;
                    if (!active) continue;
                    // A non-trailing globstar lands only on component starts. For "x/y/z" reached
                    // at 0, it marks 0, 2 and 4; a trailing one marks every position to the end.
                    if (trailing ? true : at_component_start(p)) next[p] = any = 1;
                    // With literal_leading_dot, the run also stops before a hidden component, so
                    // "**" never enters one.
                    if (p < n && guard_dot && text[p] == '.' && at_component_start(p)) {
                        active = false;
                    }
                }
                break;
            }
        }
        // Once no position is reachable, no later token can reach one, so matching stops early.
        if (!any) return false;
        std::swap(current, next);
    }
    return current[n] != 0;
}

}  // namespace kt::shell
