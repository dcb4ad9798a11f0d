#include "shell/acl/url_pattern.h"

namespace kt::shell {

UrlPattern::UrlPattern(std::string_view pattern) : pattern_(pattern) {
    std::size_t start = 0;
    while (true) {
        std::size_t star = pattern.find('*', start);
        pieces_.emplace_back(pattern.substr(start, star - start));
        if (star == std::string_view::npos) break;
        start = star + 1;
    }
}

// With stars as the only wildcard, taking each middle piece at its first
// place after the previous one is always right.
bool UrlPattern::matches(std::string_view url) const {
    if (pieces_.size() == 1) return url == pieces_.front();
    const std::string& head = pieces_.front();
    const std::string& tail = pieces_.back();
    if (url.size() < head.size() + tail.size()) return false;
    if (!url.starts_with(head) || !url.ends_with(tail)) return false;
    std::string_view middle = url.substr(head.size(), url.size() - head.size() - tail.size());
    for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
        std::size_t at = middle.find(pieces_[i]);
        if (at == std::string_view::npos) return false;
        middle.remove_prefix(at + pieces_[i].size());
    }
    return true;
}

}  // namespace kt::shell
