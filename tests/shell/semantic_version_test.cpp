/*
 * Checks that parse_semantic_version splits a version text into its numeric core, pre-release and
 * build identifiers, and that it rejects malformed texts with a non-empty reason. It also checks
 * that precedence orders parsed versions and treats build metadata as equal. Each test parses
 * first and then compares or orders the result.
 */
#include "shell/context/semantic_version.h"

#include <gtest/gtest.h>

namespace kt::shell {
namespace {

TEST(SemanticVersion, ParsesValidTexts) {
    // The build identifier 007 keeps its leading zeros, which build metadata allows but the
    // numeric core and pre-release numbers do not; to_string must give back the text exactly.
    auto v = parse_semantic_version("1.2.3-rc.1.x-y+build.007");
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 2u);
    EXPECT_EQ(v->patch, 3u);
    EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
    EXPECT_EQ(v->build_metadata, (std::vector<std::string>{"build", "007"}));
    EXPECT_EQ(v->to_string(), "1.2.3-rc.1.x-y+build.007");
    // The largest major that parses is UINT64_MAX; one more, 18446744073709551616, is in the
    // rejected list, so the bound is exactly 64 bits.
    EXPECT_EQ(parse_semantic_version("18446744073709551615.0.0")->major, UINT64_MAX);
    EXPECT_EQ(parse_semantic_version("1.0.0+a-b")->build_metadata, std::vector<std::string>{"a-b"});
}

TEST(SemanticVersion, RejectsWhatTheStandardRejects) {
    // Each text breaks one rule: too few or too many core parts, a leading zero, an empty list
    // after - or +, an empty identifier, a character outside letters, digits and hyphen, a prefix
    // or surrounding space, a sign, an overflow, or a second +.
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+",
                             "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", "v1.0.0", " 1.0.0", "1.0.0 ",
                             "1.-1.0", "18446744073709551616.0.0", "1.0.0+a+b"}) {
        auto v = parse_semantic_version(text);
        EXPECT_FALSE(v) << '"' << text << '"';
        // Only a failed parse has an error to read.
        if (!v) {
            EXPECT_FALSE(v.error().empty());
        }
    }
}

TEST(SemanticVersion, PrecedenceIgnoresBuildMetadata) {
    const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                               "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                               "1.1.0",       "2.0.0"};
    // Only neighbours are compared. For example, beta.2 before beta.11 shows that numeric
    // identifiers compare as numbers, and rc.1 before 1.0.0 shows that a pre-release ranks below
    // its release.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_EQ(precedence(*parse_semantic_version(ascending[i]),
                             *parse_semantic_version(ascending[i + 1])),
                  std::strong_ordering::less)
            << ascending[i];
    }
    EXPECT_EQ(precedence(*parse_semantic_version("1.0.0+a"), *parse_semantic_version("1.0.0+b")),
              std::strong_ordering::equal);
}

}  // namespace
}  // namespace kt::shell
