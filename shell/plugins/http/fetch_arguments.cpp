/*
 * Turns the arguments of a fetch call into a FetchArguments. It first rejects a call whose
 * arguments are not JSON, then takes the keys from the "clientConfig" object when one is given and
 * from the top level otherwise. read_record then reads them against the RequestKeys description,
 * where the headers key goes through the ArgumentValue<HttpHeaders> reader defined here. Finally
 * the method is defaulted and case-normalised.
 */
#include "shell/plugins/http/fetch_arguments.h"

#include <algorithm>
#include <array>

namespace kt::shell {
namespace {

// The four keys, wherever they are given.
struct RequestKeys {
    std::string url;
    std::optional<std::string> method;
    HttpHeaders headers;
    std::optional<Bytes> data;

    // Ties each key to its member for read_record; headers is the one key declared with defaulted
    // rather than field.
    static constexpr auto fields() {
        return std::tuple{field("url", &RequestKeys::url), field("method", &RequestKeys::method),
                          defaulted("headers", &RequestKeys::headers),
                          field("data", &RequestKeys::data)};
    }
};

// The standard methods are sent in upper case whatever case the page used;
// others exactly as given.
std::string normalised_method(std::string method) {
    constexpr std::array<std::string_view, 6> kStandard{"DELETE",  "GET",  "HEAD",
                                                        "OPTIONS", "POST", "PUT"};
    // For example "post" becomes "POST", while "patch" is not in the list and so is sent as
    // "patch".
    for (std::string_view standard : kStandard) {
        if (header_name_equals(method, standard)) return std::string(standard);
    }
    return method;
}

}  // namespace

std::expected<HttpHeaders, std::string> ArgumentValue<HttpHeaders>::read(Json&& value,
                                                                         const ArgumentSite& site) {
    // A header is an array of exactly two strings, name then value.
    auto is_pair = [](const Json& pair) {
        return pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string();
    };
    // Every pair is checked before any string is moved out, so the value is still whole when it is
    // dumped into the error.
    if (!value.is_array() || !std::ranges::all_of(value, is_pair)) {
        return std::unexpected(
            site.error("expected a list of [name, value] pairs of strings, found " + value.dump()));
    }
    HttpHeaders headers;
    headers.reserve(value.size());
    // Order and duplicate names are kept as given; the strings are moved because the JSON is owned
    // here.
    for (Json& pair : value) {
        headers.push_back({std::move(pair[0].get_ref<std::string&>()),
                           std::move(pair[1].get_ref<std::string&>())});
    }
    return headers;
}

std::expected<FetchArguments, std::string> FetchArguments::from_call(CallArguments&& arguments,
                                                                     std::string_view command) {
    const ArgumentSite nesting{command, "clientConfig"};
    Json* top = std::get_if<Json>(&arguments);
    // A call that carries raw bytes rather than JSON cannot describe a request.
    if (top == nullptr) return std::unexpected(nesting.error(nesting.bytes_payload()));
    // The keys are inside "clientConfig" when it is given, else at the top.
    Json source = std::move(*top);
    // A null "clientConfig" counts as absent, so the keys are read from the top level.
    if (auto config = source.find("clientConfig");
        source.is_object() && config != source.end() && !config->is_null()) {
        if (!config->is_object()) {
            return std::unexpected(nesting.error("expected an object, found " + config->dump()));
        }
        // The config is moved out first because it lives inside source, which the next assignment
        // replaces.
        Json inner = std::move(*config);
        source = std::move(inner);
    }
    // Errors from reading the keys are passed on unchanged.
    auto keys = read_record<RequestKeys>(std::move(source), command);
    if (!keys) return std::unexpected(keys.error());
    return FetchArguments{
        .method = normalised_method(keys->method.value_or("GET")),
        .url = std::move(keys->url),
        .headers = std::move(keys->headers),
        .body = std::move(keys->data),
    };
}

}  // namespace kt::shell
