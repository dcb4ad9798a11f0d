#include "shell/net/root_certificates.h"

#include <cstddef>

namespace kt::shell {

// Defined in the source that the build generates from the bundle.
extern const unsigned char kRootCertificatesPem[];
extern const std::size_t kRootCertificatesPemSize;

std::span<const char> builtin_root_certificates() noexcept {
    return {reinterpret_cast<const char*>(kRootCertificatesPem), kRootCertificatesPemSize};
}

}  // namespace kt::shell
