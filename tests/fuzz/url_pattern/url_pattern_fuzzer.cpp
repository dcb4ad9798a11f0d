// URL patterns.  Input: the pattern, a NUL and the URL.  Checks, besides what
// the sanitizers catch, that matching agrees with a reference that treats
// "*" as any run of characters and every other character as itself.

#include <vector>

#include "shell/acl/url_pattern.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// match[i][j]: the pattern's first i characters match the URL's first j.
bool reference_matches(std::string_view pattern, std::string_view url) {
    const std::size_t width = url.size() + 1;
    std::vector<char> match((pattern.size() + 1) * width, 0);
    match[0] = 1;
    for (std::size_t i = 1; i <= pattern.size(); ++i) {
        for (std::size_t j = 0; j <= url.size(); ++j) {
            bool cell = false;
            if (pattern[i - 1] == '*') {
                cell = match[(i - 1) * width + j] || (j > 0 && match[i * width + j - 1]);
            } else {
                cell = j > 0 && pattern[i - 1] == url[j - 1] && match[(i - 1) * width + j - 1];
            }
            match[i * width + j] = cell ? 1 : 0;
        }
    }
    return match[pattern.size() * width + url.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kt::fuzz::check;
    auto [pattern, url] = kt::fuzz::split_at_nul(kt::fuzz::as_text(data, size));
    kt::shell::UrlPattern compiled(pattern);
    check(compiled.pattern() == pattern, "the pattern keeps another text");
    bool matches = compiled.matches(url);
    if (pattern.size() * url.size() <= 1 << 16) {
        check(matches == reference_matches(pattern, url), "matches differently from the reference");
    }
    return 0;
}
