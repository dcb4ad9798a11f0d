#pragma once

// Owning handles for libcurl's objects.  Internal to the HTTP client.

#include <curl/curl.h>

#include <memory>

namespace kt::shell::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's process-wide set-up, done once before the first handle is made.
// False when it failed.
bool ensure_initialized() noexcept;

// Appends `line` to `list`; false when libcurl could not take it.
bool append(HeaderList& list, const char* line) noexcept;

}  // namespace kt::shell::curl
