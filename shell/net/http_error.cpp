/*
 * Turns an HttpError into its fixed message, with " for url (...)" added when a URL is set.
 */
#include "shell/net/http_error.h"

#include <string_view>

namespace kt::shell {
namespace {

std::string_view kind_text(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::builder:
            return "builder error";
        case HttpErrorKind::request:
            return "error sending request";
        case HttpErrorKind::redirect:
            return "error following redirect";
        case HttpErrorKind::body:
            return "request or response body error";
        case HttpErrorKind::decode:
            return "error decoding response body";
        case HttpErrorKind::upgrade:
            return "error upgrading connection";
        case HttpErrorKind::canceled:
            return "request canceled";
    }
    // Reached only for a value outside the enumerators, such as one cast from a number. It reads
    // as a request error, the struct's default kind.
    return "error sending request";
}

}  // namespace

std::string HttpError::description() const {
    std::string text(kind_text(kind));
    if (url) {
        text += " for url (";
        text += *url;
        text += ')';
    }
    return text;
}

}  // namespace kt::shell
