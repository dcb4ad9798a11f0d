#include "shell/net/curl_handles.h"

#include <mutex>

namespace kt::shell::curl {

bool ensure_initialized() noexcept {
    static std::once_flag once;
    static bool initialized = false;
    std::call_once(once, [] { initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return initialized;
}

bool append(HeaderList& list, const char* line) noexcept {
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (grown == nullptr) return false;
    // curl_slist_append returns the head, which only changes for an empty list.
    if (!list) list.reset(grown);
    return true;
}

}  // namespace kt::shell::curl
