#pragma once

// Deciding the context a call comes from, from the URL of the page that
// sent it (as the web view reports it, never as the message claims).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/acl/capability_table.h"
#include "shell/config/url.h"
#include "shell/platform/shell_scheme.h"

namespace kt::shell {

// Local are: the shell's own address (shell/platform/shell_scheme.h),
// whatever the port and path; the page location's scheme, host and port;
// and under the shell's scheme a host whose first label is one of
// `custom_protocols`.
// `page_location` is the configuration's page location, or in a
// development build the development location (none when the application
// has no page location of its own).  `custom_protocols` are the URI
// schemes registered with the shell.
CallerContext decide_caller_context(std::string_view caller_url,
                                    const std::optional<Url>& page_location,
                                    std::span<const std::string> custom_protocols = {});

}  // namespace kt::shell
