#include "src/config/main_window.h"

namespace kt::config {

// Every field not set here keeps its default.
shell::WindowConfiguration main_window_configuration() {
    shell::WindowConfiguration window;
    window.label = "main";
    window.url = shell::AppPath{"index.html"};
    window.title = "Kestrin-Tessaline";
    window.width = 1366;
    window.height = 768;
    window.center = true;
    window.drag_drop_enabled = false;
    return window;
}

}  // namespace kt::config
