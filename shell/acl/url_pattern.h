#pragma once

// URL patterns: the text of a URL in which "*" stands for any run of
// characters.  Nothing else is special, so "?" and "[" in a URL mean
// themselves.  A pattern matches only the whole URL.

#include <string>
#include <string_view>
#include <vector>

namespace kt::shell {

class UrlPattern {
public:
    explicit UrlPattern(std::string_view pattern);

    bool matches(std::string_view url) const;
    const std::string& pattern() const noexcept { return pattern_; }

private:
    std::string pattern_;
    std::vector<std::string> pieces_;  // the literal runs between the stars
};

}  // namespace kt::shell
