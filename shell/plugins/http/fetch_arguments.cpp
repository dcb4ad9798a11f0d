#include "shell/plugins/http/fetch_arguments.h"

#include <array>

#include "shell/ipc/arguments.h"

namespace kt::shell {
namespace {

constexpr std::string_view kCommand = "fetch";

std::string argument_error(std::string_view key, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(kCommand) +
           "`: " + std::string(cause);
}

// The standard methods are sent in upper case whatever case the page used;
// others exactly as given.
std::string normalised_method(std::string method) {
    constexpr std::array<std::string_view, 6> kStandard{"DELETE",  "GET",  "HEAD",
                                                        "OPTIONS", "POST", "PUT"};
    for (std::string_view standard : kStandard) {
        if (header_name_equals(method, standard)) return std::string(standard);
    }
    return method;
}

std::expected<HttpHeaders, std::string> read_headers(const Json* value) {
    HttpHeaders headers;
    if (value == nullptr || value->is_null()) return headers;
    auto invalid = [&] {
        return std::unexpected(argument_error(
            "headers",
            "expected a list of [name, value] pairs of strings, found " + value->dump()));
    };
    if (!value->is_array()) return invalid();
    for (const Json& pair : *value) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            return invalid();
        }
        headers.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
    }
    return headers;
}

}  // namespace

std::expected<FetchArguments, std::string> read_fetch_arguments(const CallArguments& arguments) {
    ArgumentReader top(arguments, kCommand);
    auto config = top.optional<Json>("clientConfig");
    if (!config) return std::unexpected(config.error());
    // The nested form is read like the flat one, from its own object.
    CallArguments nested = config->has_value() ? CallArguments(**config) : CallArguments(Json());
    const CallArguments& source = config->has_value() ? nested : arguments;
    if (config->has_value() && !(*config)->is_object()) {
        return std::unexpected(
            argument_error("clientConfig", "expected an object, found " + (*config)->dump()));
    }
    ArgumentReader reader(source, kCommand);

    FetchArguments out;
    auto url = reader.required<std::string>("url");
    if (!url) return std::unexpected(url.error());
    out.url = std::move(*url);
    auto method = reader.optional<std::string>("method");
    if (!method) return std::unexpected(method.error());
    out.method = normalised_method(method->value_or("GET"));
    const Json& object = std::get<Json>(source);
    auto headers = read_headers(object.contains("headers") ? &object["headers"] : nullptr);
    if (!headers) return std::unexpected(headers.error());
    out.headers = std::move(*headers);
    auto body = reader.optional<Bytes>("data");
    if (!body) return std::unexpected(body.error());
    out.body = std::move(*body);
    return out;
}

}  // namespace kt::shell
