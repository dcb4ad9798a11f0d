/*
 * Works out where a window's page is loaded from. A window with a full URL uses it as is. A window
 * with an app path has that path joined onto the page base. In a development build the base is the
 * development location; otherwise it is the configured page location, which must be a URL, since
 * page folders are refused.
 */
#include "shell/app/page_address.h"

namespace kt::shell {

std::expected<Url, std::string> app_page_base(const BuildSettings& build, bool development_build) {
    if (development_build) {
        if (!build.development_location) {
            return std::unexpected(std::string("a development build needs a development location"));
        }
        // In development, any configured page location is ignored.
        return *build.development_location;
    }
    if (!build.page_location) return std::unexpected(std::string("no page location is configured"));
    if (const Url* url = std::get_if<Url>(&*build.page_location)) return *url;
    return std::unexpected(
        std::string("the page location is a folder, which this shell does not serve"));
}

std::expected<Url, std::string> window_page_url(const WindowConfiguration& window,
                                                const BuildSettings& build,
                                                bool development_build) {
    if (const Url* url = std::get_if<Url>(&window.url)) return *url;
    auto base = app_page_base(build, development_build);
    if (!base) return std::unexpected(base.error());
    return base->join(std::get<AppPath>(window.url).path);
}

}  // namespace kt::shell
