#pragma once

// Page messages written as the bridge script writes them, members in its
// order, for tests that post to the bridge without a web view.

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/support/json.h"

namespace kt::test {

// A key of the form the bridge gives a document, for a window whose page
// the test plays, and the address of the program's own page.
inline constexpr std::string_view kTestPageKey = "00112233445566778899aabbccddeeff";
inline constexpr const char* kToolPageUrl = "https://kestrin.example/tool/index.html";

// {"key":"<key>","cmd":<command>,"callback":<success>,"error":<error>,<body>}
// with `body` given whole: `"payload":<JSON>` or `"bytes":"<base64>"`.
inline std::string script_message_with_body(std::string_view key, std::string_view command,
                                            std::uint32_t success, std::uint32_t error,
                                            std::string_view body) {
    std::string text = R"({"key":)" + Json(std::string(key)).dump() + R"(,"cmd":)" +
                       Json(std::string(command)).dump() + R"(,"callback":)" +
                       std::to_string(success) + R"(,"error":)" + std::to_string(error) + ",";
    text += body;
    text += '}';
    return text;
}

inline std::string script_message(std::string_view key, std::string_view command,
                                  std::uint32_t success, std::uint32_t error, const Json& payload) {
    return script_message_with_body(key, command, success, error, R"("payload":)" + payload.dump());
}

}  // namespace kt::test
