#include "shell/acl/caller_context.h"

namespace kt::shell {

CallerContext decide_caller_context(std::string_view caller_url,
                                    const std::optional<Url>& page_location,
                                    std::span<const std::string> custom_protocols) {
    auto caller = Url::parse(caller_url);
    if (!caller) return CallerContext::remote(std::string(caller_url));

    // 1. The shell's own address: a scheme that only the shell serves.
    const bool shell_scheme = caller->scheme() == kShellScheme;
    if (shell_scheme && caller->host() == kShellHost) return CallerContext::local();

    // 2. The page location's scheme, host and port, whatever the path.
    if (page_location && caller->same_origin(*page_location)) return CallerContext::local();

    // 3. A custom protocol registered with the shell, served under the
    //    shell's own scheme with the protocol's name as first host label.
    if (shell_scheme) {
        std::string_view host = caller->host();
        std::string_view first_label = host.substr(0, host.find('.'));
        for (const std::string& protocol : custom_protocols) {
            if (first_label == protocol) return CallerContext::local();
        }
    }
    return CallerContext::remote(caller->str());
}

}  // namespace kt::shell
