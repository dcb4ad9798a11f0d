#include "shell/plugins/http/http_plugin.h"

#include <expected>
#include <stop_token>
#include <string>

#include "shell/app/app_handle.h"
#include "shell/app/common_arguments.h"
#include "shell/net/http_client.h"
#include "shell/net/status_text.h"
#include "shell/plugins/http/fetch_arguments.h"
#include "shell/plugins/http/fetch_resources.h"
#include "shell/plugins/http/http_url_scope.h"

namespace kt::shell {
namespace {

std::string invalid_resource(ResourceId rid) {
    return "resource id " + std::to_string(rid) + " is invalid";
}

std::expected<ResourceId, std::string> fetch(CommandContext& call, FetchArguments arguments) {
    auto url = Url::parse(arguments.url);
    if (!url) return std::unexpected(HttpError{HttpErrorKind::builder, std::nullopt}.description());
    HttpError invalid{HttpErrorKind::builder, url->str()};
    if (!is_valid_method(arguments.method)) return std::unexpected(invalid.description());
    for (const HttpHeader& header : arguments.headers) {
        if (!is_valid_header(header)) return std::unexpected(invalid.description());
    }

    // Without grants there is no scope, and nothing is admitted.
    auto scope = call.app.context().capability_table.command_scope<UrlScopeEntry>(call.grants);
    if (!scope) return std::unexpected("the HTTP scope: " + scope.error());
    if (!url_scope_admits(*scope, url->str())) return std::unexpected(scope_refusal(url->str()));

    auto client = HttpClient::create();
    if (!client) return std::unexpected(client.error().description());
    HttpRequest request;
    request.method = std::move(arguments.method);
    request.url = url->str();
    request.headers = std::move(arguments.headers);
    request.body = std::move(arguments.body);
    // A redirect may lead only where the page could have gone itself.
    request.redirect_allowed = [scope = std::move(*scope)](const Url& next) {
        return url_scope_admits(scope, next.str());
    };
    return call.app.resources().add(
        std::make_shared<FetchRequest>(std::move(*client), std::move(request)));
}

std::expected<Json, std::string> fetch_send(CommandContext& call, RidArguments args) {
    ResourceTable& resources = call.app.resources();
    auto request = resources.get<FetchRequest>(args.rid);
    // A second send of the same id, while the first waits, finds no request.
    if (!request || !request->claim()) return std::unexpected(invalid_resource(args.rid));
    // A server that never answers must not hold the application open.
    std::stop_callback cancel_at_end(call.app.runtime().stop_token(),
                                     [&request] { request->cancel(); });
    auto response = request->send();
    // A request is sent once; its id ends with the send.
    resources.close(args.rid);
    if (!response) return std::unexpected(response.error());

    Json headers = Json::array();
    for (const HttpHeader& header : response->head().headers) {
        headers.push_back(Json::array({header.name, header.value}));
    }
    Json answer = Json::object();
    answer["status"] = response->status();
    answer["statusText"] = std::string(reason_phrase(response->status()).value_or(""));
    answer["headers"] = std::move(headers);
    answer["url"] = response->head().url;
    answer["rid"] = resources.add(std::make_shared<FetchResponse>(std::move(*response)));
    return answer;
}

std::expected<Bytes, std::string> fetch_read_body(CommandContext& call, RidArguments args) {
    auto response = call.app.resources().get<FetchResponse>(args.rid);
    // The id stays in the table while its body is read, so that it can be
    // cancelled; a second read of it meanwhile finds no response.
    if (!response || !response->claim()) return std::unexpected(invalid_resource(args.rid));
    std::stop_callback cancel_at_end(call.app.runtime().stop_token(),
                                     [&response] { response->cancel(); });
    auto body = response->read_all();
    // Read in full (or failed): nothing is left to keep.
    call.app.resources().close(args.rid);
    return body;
}

std::expected<void, std::string> fetch_cancel(CommandContext& call, RidArguments args) {
    ResourceTable& resources = call.app.resources();
    bool known = resources.get<FetchRequest>(args.rid) || resources.get<FetchResponse>(args.rid);
    if (!known) return std::unexpected(invalid_resource(args.rid));
    // Closing cancels: a send or body read in progress ends as cancelled.
    resources.close(args.rid);
    return {};
}

class HttpPlugin final : public Plugin {
public:
    HttpPlugin() {
        // Sending and reading may wait on the network, so they run on the
        // run time.  Cancelling never waits: it runs on the main thread, so
        // that no amount of requests waiting on a server can hold it back.
        commands_.add<FetchArguments>("fetch", RunsOn::worker_pool, &fetch)
            .add<RidArguments>("fetch_send", RunsOn::worker_pool, &fetch_send)
            .add<RidArguments>("fetch_read_body", RunsOn::worker_pool, &fetch_read_body)
            .add<RidArguments>("fetch_cancel", RunsOn::main_thread, &fetch_cancel);
    }

    std::string_view name() const override { return "http"; }
    const CommandRegistry& commands() const override { return commands_; }

private:
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_http_plugin() {
    return std::make_unique<HttpPlugin>();
}

}  // namespace kt::shell
