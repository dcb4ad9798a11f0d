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
#include <vector>

#include "shell/ipc/command_call.h"
#include "shell/net/http_message.h"

namespace kt::shell {

struct FetchArguments {
    std::string method;
    std::string url;
    HttpHeaders headers;
    std::optional<std::vector<std::uint8_t>> body;
};

// The error is the shell's argument error for the command `fetch`.
std::expected<FetchArguments, std::string> read_fetch_arguments(const CallArguments& arguments);

}  // namespace kt::shell
