/*
 * Walks a PNG byte stream chunk by chunk, keeping its place in the members so that a chunk header
 * split across feed() calls is finished by a later call. It alternates between skipping (the
 * signature, then each chunk's body and CRC) and gathering an 8-byte header; once the IEND chunk's
 * CRC is skipped, later bytes are ignored.
 */
#include "shell/gtk/png_end_check.h"

#include <algorithm>

namespace kt::shell::gtk {

void PngEndCheck::feed(std::span<const std::uint8_t> data) {
    while (!data.empty() && !ended_) {
        if (!in_header_) {
            // Skip what is left of the current span, but no more than this call holds; the rest
            // waits for the next call.
            const std::uint64_t skip =
                std::min<std::uint64_t>(skip_until_ - position_, data.size());
            position_ += skip;
            data = data.subspan(static_cast<std::size_t>(skip));
            if (position_ < skip_until_) return;
            if (last_chunk_) {
                ended_ = true;
                return;
            }
            in_header_ = true;
            header_used_ = 0;
            continue;
        }
        const std::size_t take = std::min(header_.size() - header_used_, data.size());
        std::copy_n(data.begin(), take, header_.begin() + header_used_);
        header_used_ += take;
        position_ += take;
        data = data.subspan(take);
        if (header_used_ < header_.size()) return;
        // The length is big-endian: bytes 00 00 00 0D give 13, so a header ending at position 16
        // sets skip_until_ to 16 + 13 + 4 = 33.
        const std::uint64_t length = std::uint64_t{header_[0]} << 24 |
                                     std::uint64_t{header_[1]} << 16 |
                                     std::uint64_t{header_[2]} << 8 | header_[3];
        last_chunk_ =
            header_[4] == 'I' && header_[5] == 'E' && header_[6] == 'N' && header_[7] == 'D';
        skip_until_ = position_ + length + 4;  // the body and its CRC
        in_header_ = false;
    }
}

}  // namespace kt::shell::gtk
