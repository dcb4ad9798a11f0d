// Glob patterns in label mode and in path mode with and without
// literal_leading_dot.  Input: one byte whose low two bits choose path mode
// and literal_leading_dot (the seeds use the digits '0'-'3'), then the
// pattern, a NUL and the text.  Checks, besides what the sanitizers catch,
// that compiling and matching agree with the reference reading (for inputs
// small enough for it), and that copies of a glob match alike.

#include "shell/acl/glob.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/glob/reference_glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kt::fuzz::check;
    if (size == 0) return 0;
    kt::shell::GlobOptions options{.path_mode = (data[0] & 1) != 0,
                                   .literal_leading_dot = (data[0] & 2) != 0};
    auto [pattern, text] = kt::fuzz::split_at_nul(kt::fuzz::as_text(data + 1, size - 1));

    auto glob = kt::shell::Glob::compile(pattern, options);
    if (glob) {
        check(glob->pattern() == pattern, "the glob keeps another pattern text");
    } else {
        check(!glob.error().empty(), "an error without a description");
    }
    constexpr std::size_t kReferenceLimit = 512;
    if (pattern.size() + text.size() <= kReferenceLimit) {
        auto reference = kt::fuzz::ReferenceGlob::compile(pattern, options.path_mode,
                                                          options.literal_leading_dot);
        check(glob.has_value() == reference.has_value(), "compiles differently from the reference");
        if (glob) check(glob->matches(text) == reference->matches(text), "matches differently");
    }
    if (glob) {
        kt::shell::Glob copy = *glob;
        check(copy.matches(text) == glob->matches(text), "a copy matches differently");
    }
    return 0;
}
