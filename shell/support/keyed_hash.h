#pragma once

// A string hash keyed from the system's random source (SipHash-1-3), for
// hash maps whose bucket order must not be predictable from outside.

#include <cstdint>
#include <string>
#include <string_view>

namespace kt::shell {

class KeyedHash {
public:
    using is_transparent = void;

    // Draws a fresh 128-bit key.
    KeyedHash();
    KeyedHash(std::uint64_t k0, std::uint64_t k1) : k0_(k0), k1_(k1) {}

    std::size_t operator()(std::string_view text) const noexcept;

private:
    std::uint64_t k0_;
    std::uint64_t k1_;
};

struct StringEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

}  // namespace kt::shell
