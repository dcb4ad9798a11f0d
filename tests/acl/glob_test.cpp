/*
 * Tests glob compilation and matching in label mode and in path mode, and URL patterns in which
 * only the star is special. Each match case first asserts that its pattern compiled and prints the
 * compile error, so a case cannot pass merely because compilation failed.
 */
#include "shell/acl/glob.h"

#include <gtest/gtest.h>

#include "shell/acl/url_pattern.h"

namespace kt::shell {
namespace {

// Label mode, the default options: a star matches any run of characters, slashes included.
constexpr GlobOptions kLabel{};
// Path mode: a single star stays inside one component and a double star spans components; a
// leading dot is matched like any other character.
constexpr GlobOptions kPath{.path_mode = true, .literal_leading_dot = false};
// Path mode where a component that begins with a dot is matched only by a pattern component that
// begins with a literal dot, never by a star or question mark.
constexpr GlobOptions kPathDot{.path_mode = true, .literal_leading_dot = true};

struct MatchCase {
    const char* pattern;
    GlobOptions options;
    const char* text;
    bool matches;
};

// Matching is anchored at both ends and case-sensitive.
TEST(Glob, MatchesTheWholeText) {
    const MatchCase cases[] = {
        // Labels: exact, wildcards, classes, escapes.
        {"main", kLabel, "main", true},
        {"main", kLabel, "main2", false},
        {"main", kLabel, "mai", false},
        {"main", kLabel, "Main", false},
        {"main-*", kLabel, "main-", true},
        {"main-*", kLabel, "main-a/b", true},
        {"*", kLabel, "", true},
        {"m?in", kLabel, "main", true},
        {"m?in", kLabel, "min", false},
        {"[mn]ain", kLabel, "nain", true},
        {"[!m]ain", kLabel, "main", false},
        {"[a-c]x", kLabel, "bx", true},
        {"[]]", kLabel, "]", true},
        {"\\*", kLabel, "*", true},
        {"\\*", kLabel, "a", false},
        {"*a*a*a*a*a*b", kLabel, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // Paths: "*" stays within a component, "**" spans components.
        {"/home/*", kPath, "/home/user", true},
        {"/home/*", kPath, "/home/user/file", false},
        {"/home/**", kPath, "/home/user/file", true},
        {"/home/**", kPath, "/home/", true},
        {"/a/**/b", kPath, "/a/b", true},
        {"/a/**/b", kPath, "/a/x/y/b", true},
        {"/a/**/b", kPath, "/a/xb", false},
        {"/a/?", kPath, "/a//", false},
        {"**/*", kPath, "/home/user/notes.txt", true},
        {"**/", kPath, "notes.txt", false},
        {"/home/**/", kPath, "/home/user/notes.txt", false},
        {"/home/**/", kPath, "/home/user/", true},
        {"**/*", kPath, "relative", true},
        // Names that begin with a dot.
        {"**/*", kPath, "/home/user/.bashrc", true},
        {"**/*", kPathDot, "/home/user/.bashrc", false},
        {"**/*", kPathDot, "/home/.config/app", false},
        {"**/.*", kPathDot, "/home/user/.bashrc", true},
        {"/home/user/.*", kPathDot, "/home/user/.bashrc", true},
        {"/home/user/?bashrc", kPathDot, "/home/user/.bashrc", false},
        {"/home/user/a.*", kPathDot, "/home/user/a.txt", true},
    };
    for (const MatchCase& c : cases) {
        auto glob = Glob::compile(c.pattern, c.options);
        ASSERT_TRUE(glob) << c.pattern << ": " << glob.error();
        EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " vs " << c.text;
    }
}

// Unclosed or reversed classes, a trailing backslash, and a double star joined to other characters
// within a component are all rejected, and the error text quotes the pattern.
TEST(Glob, MalformedPatternsDoNotCompile) {
    const std::pair<const char*, GlobOptions> cases[] = {
        {"[main", kLabel},  {"ma[", kLabel},   {"[z-a]", kLabel},
        {"main\\", kLabel}, {"/a**/b", kPath}, {"/**b", kPath},
    };
    for (const auto& [pattern, options] : cases) {
        auto glob = Glob::compile(pattern, options);
        EXPECT_FALSE(glob) << pattern;
        if (!glob) {
            // Only read on failure, because a pattern that did compile has no error to read.
            EXPECT_NE(glob.error().find(pattern), std::string::npos) << glob.error();
        }
    }
}

// A URL pattern matches the whole URL. A star matches any run, empty included, and every other
// character, question mark included, is literal. Prefix and suffix may not overlap, so ab*ba does
// not match aba.
TEST(UrlPattern, StarStandsForAnyRemainderAndNothingElseIsSpecial) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"https://*", "https://example.org/a?b=c", true},
        {"https://*", "http://example.org/", false},
        {"https://*:*", "https://example.org:8443/", true},
        {"https://*:*", "https://example.org/", false},  // needs a port after the host
        {"mailto:*", "mailto:someone@example.org", true},
        {"tel:*", "javascript:alert(1)", false},
        {"http://*", "file:///etc/passwd", false},
        {"https://a.example/x?y", "https://a.example/x?y", true},
        {"https://a.example/x?y", "https://a.example/xzy", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b*", "xxbxxaxx", false},
        {"ab*ba", "aba", false},
        {"exact", "exact", true},
    };
    for (const auto& [pattern, url, matches] : cases) {
        EXPECT_EQ(UrlPattern(pattern).matches(url), matches) << pattern << " vs " << url;
    }
}

}  // namespace
}  // namespace kt::shell
