/*
 * Fills the whole span from getrandom; an interrupted call is repeated, and any other error goes
 * to raise_fatal with the system's text.
 */
#include "shell/support/system_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "shell/support/fatal.h"

namespace kt::shell {

void fill_system_random(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        ssize_t n = ::getrandom(out.data(), out.size(), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_fatal(std::string("cannot read the system's random source: ") +
                        std::strerror(errno));
        }
        // A call may give fewer bytes than asked, so the span moves past those given and the rest
        // are asked for next.
        out = out.subspan(static_cast<std::size_t>(n));
    }
}

}  // namespace kt::shell
