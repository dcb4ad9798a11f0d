#pragma once

// The opener plugin, "opener": opens URLs within its global scope with the
// system's handler, and shows files in the file manager.  With
// `open_links_on_click` the pages get a script that opens links to other
// sites that way (see opener_page_script.h).

#include <memory>

#include "shell/app/plugin.h"

namespace kt::shell {

std::unique_ptr<Plugin> make_opener_plugin(bool open_links_on_click);

}  // namespace kt::shell
