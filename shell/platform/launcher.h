#pragma once

// Handing paths and URLs to the system's default programs.  Main thread.

#include <expected>
#include <string>
#include <string_view>

namespace kt::shell {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Opens a URL or a path with the system's default handler.
    virtual std::expected<void, std::string> open(std::string_view target) = 0;
    // Shows the item selected in the file manager where the desktop offers
    // that, else opens the folder that holds it.
    virtual std::expected<void, std::string> reveal_item(std::string_view path) = 0;
};

}  // namespace kt::shell
