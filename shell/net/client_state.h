#pragma once

// What one HTTP client owns, shared by the client and the responses it
// returned.  Internal to the HTTP client.

#include <atomic>
#include <span>
#include <string>

#include "shell/net/curl_handles.h"

namespace kt::shell::detail {

struct ClientState {
    // The client's connections live in this handle's cache, so no other
    // client ever reuses them.
    curl::MultiHandle multi;
    std::string root_certificates_override;
    std::span<const char> root_certificates;  // PEM
    std::atomic<bool> canceled{false};

    // Callable from any thread: ends what the client is waiting for.
    void cancel() noexcept {
        canceled.store(true, std::memory_order_release);
        curl_multi_wakeup(multi.get());
    }
    bool is_canceled() const noexcept { return canceled.load(std::memory_order_acquire); }
};

}  // namespace kt::shell::detail
