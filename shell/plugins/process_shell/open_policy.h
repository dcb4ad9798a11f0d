#pragma once

// Which texts the shell plugin's `open` command may hand to the system,
// from the plugin's "open" setting:
//   a text V   the regular expression "^" V "$"; a text is admitted when a
//              search with it finds a match in the text
//   true       a built-in expression that admits http(s), mailto and tel
//              addresses
//   false, null or absent   nothing is admitted

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/support/json.h"

namespace re2 {
class RE2;
}

namespace kt::shell {

class OpenPolicy {
public:
    // An expression that does not compile is an error.
    static std::expected<OpenPolicy, std::string> from_setting(const Json& open_setting);

    OpenPolicy(OpenPolicy&&) noexcept;
    OpenPolicy& operator=(OpenPolicy&&) noexcept;
    ~OpenPolicy();

    // The refusal when `target` may not be opened.
    std::expected<void, std::string> check(std::string_view target) const;

private:
    OpenPolicy();
    std::unique_ptr<re2::RE2> expression_;  // null: open is switched off
};

}  // namespace kt::shell
