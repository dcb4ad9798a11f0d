#pragma once

// The pieces of calls whose body came in several requests to the shell's
// scheme (form `part`, shell/ipc/page_call.h): the bridge script sends a
// long body a piece at a time, so that no single request holds the main
// thread for long while the web view hands its body over.  The pieces of
// one call are joined as they come, into room made for the whole body; the
// call's own request brings the last piece.
//
// One document's pieces, all calls together, hold at most
// kMaxCallBodyBytes (or the bound given), and at most 1,024 calls are in pieces at once; a call
// whose pieces would go past either keeps none of them, and its last
// request learns why.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>

#include "shell/ipc/bytes.h"
#include "shell/platform/page_connection.h"

namespace kt::shell {

class CallParts {
public:
    explicit CallParts(std::size_t max_bytes = kMaxCallBodyBytes) : max_bytes_(max_bytes) {}

    // Adds the next piece of the call whose success callback is
    // `callback`; `total` is the whole body's length as the page announced
    // it (room for it is made with the first piece).  A piece that could
    // not be read marks the call as failed.
    void add(std::uint32_t callback, std::expected<Bytes, std::string> piece, std::size_t total);

    // The whole body of the call `callback`: the `count` pieces that came
    // before, then `last`.  Fails when other than `count` pieces came, or
    // when one of them failed.
    std::expected<Bytes, std::string> complete(std::uint32_t callback, std::size_t count,
                                               std::expected<Bytes, std::string> last);

    // A call that ends without its pieces (its request names none) leaves
    // nothing behind.
    void forget(std::uint32_t callback);

    // The document has gone: every piece with it.
    void clear();

    std::size_t held_bytes() const noexcept { return held_; }

private:
    struct Pieces {
        Bytes joined;
        std::size_t count = 0;
        std::string failure;  // why the body cannot be had; empty while it can
    };

    void fail(Pieces& pieces, std::string why);

    std::size_t max_bytes_;
    std::map<std::uint32_t, Pieces> calls_;
    std::size_t held_ = 0;
};

}  // namespace kt::shell
