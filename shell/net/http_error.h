#pragma once

// Failures of the HTTP client.  The description names the kind of failure
// and, where the failure concerns a URL, that URL; it never carries the
// underlying cause, so the texts that reach the page stay fixed.

#include <cstdint>
#include <optional>
#include <string>

namespace kt::shell {

enum class HttpErrorKind : std::uint8_t {
    builder,   // the request could not be built (an invalid URL, method or header)
    request,   // sending the request or receiving the response head failed
    redirect,  // a redirect could not be followed (too many, or to an unusable URL)
    body,      // the body could not be received in full
    decode,    // the body could not be decoded
    upgrade,   // the connection could not be upgraded to another protocol
    canceled,  // the request was cancelled
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::request;
    std::optional<std::string> url;  // normalised, when the failure concerns one

    // "<kind text>" or "<kind text> for url (<url>)", e.g.
    // "error sending request for url (http://127.0.0.1:8080/a)".
    std::string description() const;
};

}  // namespace kt::shell
