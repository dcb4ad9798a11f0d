#pragma once

// Hands URLs and paths to the desktop's default programs through GIO.

#include "shell/platform/launcher.h"

namespace kt::shell::gtk {

class GioLauncher final : public Launcher {
public:
    // A plain path (absolute or relative to the working folder) is opened
    // as a file URI; anything with a URI scheme as it is.
    std::expected<void, std::string> open(std::string_view target) override;
    // Asks the file manager on the session bus to show the item selected
    // (org.freedesktop.FileManager1.ShowItems); without one that answers
    // in time, opens the folder that holds the item.
    std::expected<void, std::string> reveal_item(std::string_view path) override;
};

}  // namespace kt::shell::gtk
