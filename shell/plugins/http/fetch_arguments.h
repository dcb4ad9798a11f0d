#pragma once

// The request that a `fetch` call describes.  The arguments are either
//   {"clientConfig": {"method", "url", "headers", "data"}}
// or the same four keys at the top level:
//   method   text, optional (default "GET"); the standard methods in any case
//   url      text
//   headers  [[name, value], ...], optional
//   data     array of byte numbers, or null, optional

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc/arguments.h"
#include "shell/net/http_message.h"

namespace kt::shell {

template <>
struct ArgumentValue<HttpHeaders> {
    static std::expected<HttpHeaders, std::string> read(Json&& value, const ArgumentSite& site);
};

struct FetchArguments {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::optional<Bytes> body;

    // The errors are the shell's argument errors for the command.
    static std::expected<FetchArguments, std::string> from_call(CallArguments&& arguments,
                                                                std::string_view command);
};

}  // namespace kt::shell
