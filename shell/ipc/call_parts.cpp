/*
 * Gathers the pieces of a call body that was sent across several scheme requests, keyed by the
 * call's callback number. add appends pieces in arrival order into one buffer per call, complete
 * removes that buffer and appends the last piece, and forget and clear drop entries. held_ tracks
 * the bytes held across all calls and never exceeds max_bytes_, because every piece is checked
 * against the room left before it is kept.
 */
#include "shell/ipc/call_parts.h"

#include <algorithm>

#include "shell/support/memory_advice.h"

namespace kt::shell {
namespace {

std::string too_long(std::size_t max_bytes) {
    return "the call's body holds more than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

void CallParts::fail(Pieces& pieces, std::string why) {
    held_ -= pieces.joined.size();
    // Swapping with an empty vector frees the buffer's memory, which clear() would keep.
    Bytes().swap(pieces.joined);
    if (pieces.failure.empty()) pieces.failure = std::move(why);
}

void CallParts::add(std::uint32_t callback, std::expected<Bytes, std::string> piece,
                    std::size_t total) {
    // Past this many calls in pieces, a new one keeps nothing, and its last
    // request finds no first pieces.
    constexpr std::size_t kMaxCalls = 1024;
    if (!calls_.contains(callback) && calls_.size() >= kMaxCalls) return;
    Pieces& pieces = calls_[callback];
    // Counted even after a failure, so complete still compares against every piece that came.
    ++pieces.count;
    if (!pieces.failure.empty()) return;
    if (!piece) return fail(pieces, std::move(piece.error()));
    if (piece->size() > max_bytes_ - held_) return fail(pieces, too_long(max_bytes_));
    const std::size_t before = pieces.joined.size();
    if (pieces.joined.empty()) {
        // Room for the whole body, in huge pages; it is filled as the
        // pieces come.
        const std::size_t room = std::min(total, max_bytes_ - held_);
        if (room > piece->capacity()) {
            Bytes joined = room_in_huge_pages(room);
            joined.assign(piece->begin(), piece->end());
            pieces.joined = std::move(joined);
        } else {
            pieces.joined = std::move(*piece);
        }
    } else {
        pieces.joined.insert(pieces.joined.end(), piece->begin(), piece->end());
    }
    // Counts only the bytes kept, not the room reserved.
    held_ += pieces.joined.size() - before;
}

std::expected<Bytes, std::string> CallParts::complete(std::uint32_t callback, std::size_t count,
                                                      std::expected<Bytes, std::string> last) {
    auto found = calls_.find(callback);
    if (found == calls_.end()) {
        return std::unexpected(std::string("the call's body came without its first pieces"));
    }
    Pieces pieces = std::move(found->second);
    calls_.erase(found);
    // The entry is removed and its bytes uncounted before any check, so every outcome leaves
    // nothing of the call behind.
    held_ -= pieces.joined.size();
    if (!pieces.failure.empty()) return std::unexpected(std::move(pieces.failure));
    if (pieces.count != count) {
        // Both counts add one for the last piece: if two pieces came ahead of a call that
        // announced three, the message reads "came in 3 pieces, not 4".
        return std::unexpected("the call's body came in " + std::to_string(pieces.count + 1) +
                               " pieces, not " + std::to_string(count + 1));
    }
    if (!last) return std::unexpected(std::move(last.error()));
    if (last->size() > max_bytes_ - pieces.joined.size()) {
        return std::unexpected(too_long(max_bytes_));
    }
    pieces.joined.insert(pieces.joined.end(), last->begin(), last->end());
    return std::move(pieces.joined);
}

void CallParts::forget(std::uint32_t callback) {
    auto found = calls_.find(callback);
    if (found == calls_.end()) return;
    held_ -= found->second.joined.size();
    calls_.erase(found);
}

void CallParts::clear() {
    calls_.clear();
    held_ = 0;
}

}  // namespace kt::shell
