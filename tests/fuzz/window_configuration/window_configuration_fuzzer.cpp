// Window configurations as JSON text.  Checks, besides what the sanitizers
// catch:
//  - the reading depends only on the JSON value: a configuration that reads,
//    re-serialised (other spacing, escapes, number forms and member order),
//    reads again to an equal configuration;
//  - a URL string holding a NUL byte is refused, not cut short at the NUL.

#include <initializer_list>
#include <variant>

#include "shell/config/window_configuration.h"
#include "shell/support/json.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool string_with_nul(const kt::Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = object.find(key);
        if (it != object.end() && it->is_string() &&
            it->get_ref<const std::string&>().find('\0') != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kt::fuzz::check;
    std::string_view text = kt::fuzz::as_text(data, size);
    auto config = kt::shell::read_window_configuration(text);
    if (!config) {
        check(!config.error().empty(), "an error without a description");
        return 0;
    }
    kt::Json json = kt::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    check(json.is_object(), "read a configuration from text that is not a JSON object");
    bool url_read = std::holds_alternative<kt::shell::Url>(config->url);
    check(!(url_read && string_with_nul(json, {"url"})), "`url`: a NUL cut the URL short");
    check(!(config->proxy_url && string_with_nul(json, {"proxyUrl", "proxy-url"})),
          "`proxyUrl`: a NUL cut the URL short");

    auto again = kt::shell::read_window_configuration(json.dump(2));
    check(again.has_value(), "re-serialised, the configuration no longer reads");
    check(*again == *config, "re-serialised, the configuration reads differently");
    return 0;
}
