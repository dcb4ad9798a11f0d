#pragma once

// A TCP socket that listens on 127.0.0.1, at a port the system picks: what
// the tests' HTTP servers accept their clients on.

#include <cstdint>

namespace kt::test {

struct LoopbackListener {
    int fd = -1;  // the caller closes it
    std::uint16_t port = 0;
};

// Throws std::system_error when the socket cannot be opened or bound.
LoopbackListener listen_on_loopback();

}  // namespace kt::test
