/*
 * Computes SipHash-1-3 of a string under a 128-bit key: one round per 8-byte block and three
 * rounds to finish. The default constructor draws the key from the system's random source; the
 * two-word constructor takes the key as given.
 */
#include "shell/support/keyed_hash.h"

#include <array>
#include <bit>
#include <cstring>

#include "shell/support/system_random.h"

namespace kt::shell {
namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t load_le64(const unsigned char* p) {
    std::uint64_t v = 0;
    // Reads 8 bytes as little-endian on any machine: the bytes 01 00 00 00 00 00 00 00 give 1.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

KeyedHash::KeyedHash() {
    std::array<std::uint8_t, 16> key{};
    fill_system_random(key);
    k0_ = load_le64(key.data());
    k1_ = load_le64(key.data() + 8);
}

std::size_t KeyedHash::operator()(std::string_view text) const noexcept {
    SipState s{k0_ ^ 0x736f6d6570736575ULL, k1_ ^ 0x646f72616e646f6dULL,
               k0_ ^ 0x6c7967656e657261ULL, k1_ ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    for (; n >= 8; n -= 8, p += 8) s.absorb(load_le64(p));
    // The last block puts the length's low byte in its top byte and the 0 to 7 leftover bytes
    // below it. A 10-byte text absorbs one full block, then 2 bytes plus 10 << 56.
    std::uint64_t last = static_cast<std::uint64_t>(text.size() & 0xff) << 56;
    for (std::size_t i = 0; i < n; ++i) last |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    s.absorb(last);
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) s.round();
    return static_cast<std::size_t>(s.v0 ^ s.v1 ^ s.v2 ^ s.v3);
}

}  // namespace kt::shell
