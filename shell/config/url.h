#pragma once

// An absolute URL, parsed and resolved by libcurl's URL parser.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kt::shell {

class Url {
public:
    // Parses an absolute URL; the error is the parser's description.
    static std::expected<Url, std::string> parse(std::string_view text);

    // Resolves `reference` (absolute, or relative to this URL).
    std::expected<Url, std::string> join(std::string_view reference) const;

    // The normalised text of the whole URL.
    const std::string& str() const noexcept { return text_; }
    const std::string& scheme() const noexcept { return scheme_; }
    const std::string& host() const noexcept { return host_; }
    // The port, or the scheme's default port where the URL names none.
    std::uint16_t port() const noexcept { return port_; }
    const std::string& path() const noexcept { return path_; }

    // Same scheme, host and port.
    bool same_origin(const Url& other) const noexcept;

    friend bool operator==(const Url& a, const Url& b) noexcept { return a.text_ == b.text_; }

private:
    Url() = default;
    static std::expected<Url, std::string> from_handle(void* handle);

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::uint16_t port_ = 0;
    std::string path_;
};

}  // namespace kt::shell
