#include "shell/plugins/http/http_plugin.h"

#include <expected>
#include <string>

#include "shell/app/app_handle.h"
#include "shell/ipc/arguments.h"
#include "shell/net/http_client.h"
#include "shell/net/status_text.h"
#include "shell/plugins/http/fetch_arguments.h"
#include "shell/plugins/http/fetch_resources.h"
#include "shell/plugins/http/url_scope.h"

namespace kt::shell {
namespace {

constexpr std::string_view kPluginName = "http";

using Outcome = std::expected<Json, std::string>;

std::string invalid_resource(ResourceId rid) {
    return "resource id " + std::to_string(rid) + " is invalid";
}

std::expected<ResourceId, std::string> read_rid(const CallArguments& arguments,
                                                std::string_view command) {
    return ArgumentReader(arguments, command).required<std::uint32_t>("rid");
}

Outcome fetch(AppHandle& app, const CommandCall& call) {
    auto arguments = read_fetch_arguments(call.arguments);
    if (!arguments) return std::unexpected(arguments.error());
    auto url = Url::parse(arguments->url);
    if (!url) return std::unexpected(HttpError{HttpErrorKind::builder, std::nullopt}.description());
    HttpError invalid{HttpErrorKind::builder, url->str()};
    if (!is_valid_method(arguments->method)) return std::unexpected(invalid.description());
    for (const HttpHeader& header : arguments->headers) {
        if (!is_valid_header(header)) return std::unexpected(invalid.description());
    }

    // Without grants there is no scope, and nothing is admitted.
    std::span<const ResolvedGrant> grants;
    if (call.resolved_grants) grants = *call.resolved_grants;
    auto scope = app.context().capability_table.command_scope<UrlScopeEntry>(grants);
    if (!scope) return std::unexpected("the HTTP scope: " + scope.error());
    if (!url_scope_admits(*scope, url->str())) return std::unexpected(scope_refusal(url->str()));

    auto client = HttpClient::create();
    if (!client) return std::unexpected(client.error().description());
    HttpRequest request;
    request.method = std::move(arguments->method);
    request.url = url->str();
    request.headers = std::move(arguments->headers);
    request.body = std::move(arguments->body);
    // A redirect may lead only where the page could have gone itself.
    request.redirect_allowed = [scope = std::move(*scope)](const Url& next) {
        return url_scope_admits(scope, next.str());
    };
    return app.resources().add(
        std::make_shared<FetchRequest>(std::move(*client), std::move(request)));
}

Outcome fetch_send(AppHandle& app, const CommandCall& call) {
    auto rid = read_rid(call.arguments, "fetch_send");
    if (!rid) return std::unexpected(rid.error());
    auto request = app.resources().get<FetchRequest>(*rid);
    if (!request) return std::unexpected(invalid_resource(*rid));
    auto response = request->send();
    // A request is sent once; its id ends with the send.
    app.resources().close(*rid);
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
    answer["rid"] = app.resources().add(std::make_shared<FetchResponse>(std::move(*response)));
    return answer;
}

Outcome fetch_read_body(AppHandle& app, const CommandCall& call) {
    auto rid = read_rid(call.arguments, "fetch_read_body");
    if (!rid) return std::unexpected(rid.error());
    auto response = app.resources().get<FetchResponse>(*rid);
    if (!response) return std::unexpected(invalid_resource(*rid));
    auto body = response->read_all();
    // Read in full (or failed): nothing is left to keep.
    app.resources().close(*rid);
    if (!body) return std::unexpected(body.error());
    return Json(std::move(*body));
}

Outcome fetch_cancel(AppHandle& app, const CommandCall& call) {
    auto rid = read_rid(call.arguments, "fetch_cancel");
    if (!rid) return std::unexpected(rid.error());
    bool known =
        app.resources().get<FetchRequest>(*rid) || app.resources().get<FetchResponse>(*rid);
    if (!known) return std::unexpected(invalid_resource(*rid));
    // Closing cancels: a send or body read in progress ends as cancelled.
    app.resources().close(*rid);
    return Json(nullptr);
}

using Command = Outcome (*)(AppHandle&, const CommandCall&);

Command find_command(std::string_view name) {
    if (name == "fetch") return &fetch;
    if (name == "fetch_send") return &fetch_send;
    if (name == "fetch_read_body") return &fetch_read_body;
    if (name == "fetch_cancel") return &fetch_cancel;
    return nullptr;
}

class HttpPlugin final : public Plugin {
public:
    std::string_view name() const override { return kPluginName; }

    std::expected<void, std::string> initialize(AppHandle& app, const Json&) override {
        app_ = &app;
        return {};
    }

    bool handle(std::string_view command, CommandCall call) override {
        Command run = find_command(command);
        if (run == nullptr || app_ == nullptr) return false;
        AppHandle* app = app_;
        app->runtime().spawn([app, run, call = std::move(call)]() mutable {
            call.reply_channel.settle_with(run(*app, call));
        });
        return true;
    }

private:
    AppHandle* app_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> make_http_plugin() {
    return std::make_unique<HttpPlugin>();
}

}  // namespace kt::shell
