#pragma once

// Whether a PNG stream reached its end: its chunks are walked as the
// bytes arrive (lengths and types only, nothing decoded) until the IEND
// chunk is whole.  GdkPixbuf takes a PNG cut short as a picture with its
// missing rows left blank; interlaced pictures even look whole after
// their first pass, so the rows that it decoded do not tell.

#include <array>
#include <cstdint>
#include <span>

namespace kt::shell::gtk {

class PngEndCheck {
public:
    void feed(std::span<const std::uint8_t> data);
    bool reached_end() const noexcept { return ended_; }

private:
    std::uint64_t position_ = 0;            // bytes seen
    std::uint64_t skip_until_ = 8;          // the signature, then each chunk's body and CRC
    std::array<std::uint8_t, 8> header_{};  // a chunk's length and type
    std::size_t header_used_ = 0;
    bool in_header_ = false;
    bool last_chunk_ = false;  // the chunk being skipped is IEND
    bool ended_ = false;
};

}  // namespace kt::shell::gtk
