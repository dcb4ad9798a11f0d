// The page's HTTP plugin: its scope check before anything is sent, and the
// fetch → fetch_send → fetch_read_body round trip, with cancellation.

#include <gtest/gtest.h>

#include <chrono>

#include "shell/plugins/http/http_plugin.h"
#include "shell/plugins/http/http_url_scope.h"
#include "tests/support/recording_reply.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_app.h"

namespace kt::shell {
namespace {

using test::RecordedReply;
using test::ScriptedHttpServer;
using test::ScriptedResponse;
using namespace std::chrono_literals;

constexpr std::uint64_t kScopeId = 7;

// Allowed: the server's /open/ folder; denied within it: /open/secret.
Resolution scoped_resolution(std::uint16_t port) {
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    Resolution resolution;
    resolution.command_scopes[kScopeId] = ResolvedScope{
        .allow = {Json{{"url", base + "/open/*"}}, Json(base + "/also")},
        .deny = {Json{{"url", base + "/open/secret*"}}},
    };
    return resolution;
}

std::vector<ResolvedGrant> scoped_grants() {
    ResolvedGrant grant;
    grant.scope_id = kScopeId;
    return {grant};
}

class HttpPluginTest : public ::testing::Test {
protected:
    HttpPluginTest() : app(scoped_resolution(server.port())), plugin(make_http_plugin()) {
        test::clear_proxy_environment();
        EXPECT_TRUE(plugin->initialize(app, Json()));
    }

    RecordedReply call(std::string_view command, Json arguments) {
        auto [call, sink] = test::make_test_call("plugin:http|" + std::string(command),
                                                 std::move(arguments), scoped_grants());
        EXPECT_TRUE(plugin->commands().dispatch(command, std::move(call), app));
        auto reply = sink->wait(20s);
        EXPECT_TRUE(reply) << command << " did not answer";
        return reply.value_or(RecordedReply{});
    }

    Json fetch_request(const std::string& path) {
        return Json{{"clientConfig", {{"method", "GET"}, {"url", server.url(path)}}}};
    }

    ScriptedHttpServer server;
    test::TestApp app;
    std::unique_ptr<Plugin> plugin;
};

TEST_F(HttpPluginTest, SendsOnlyWithinTheScopeDenyEntriesWinning) {
    server.on("/open/file", ScriptedResponse::ok("file"));
    server.on("/also", ScriptedResponse::ok("also"));
    struct Case {
        std::string path;
        bool admitted;
    };
    const Case cases[] = {
        {"/open/file", true}, {"/also", true},       {"/open/secret/key", false},
        {"/opener", false},   {"/also/more", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordedReply reply = call("fetch", fetch_request(c.path));
        if (c.admitted) {
            ASSERT_TRUE(reply.success) << reply.json;
            EXPECT_TRUE(reply.value().is_number_unsigned());
        } else {
            EXPECT_FALSE(reply.success);
            EXPECT_EQ(reply.value(),
                      "url not allowed on the configured scope: " + server.url(c.path));
        }
    }
    // fetch itself sends nothing.
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(HttpPluginTest, CallWithoutGrantsHasNoScope) {
    auto [call, sink] = test::make_test_call("plugin:http|fetch", fetch_request("/open/file"));
    ASSERT_TRUE(plugin->commands().dispatch("fetch", std::move(call), app));
    auto reply = sink->wait(20s);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->success);
}

TEST_F(HttpPluginTest, RoundTripFetchSendReadBody) {
    ScriptedResponse created = ScriptedResponse::ok("made it");
    created.status = 201;
    created.headers = {{"X-Answer", "42"}};
    server.on("/open/items", created);

    RecordedReply fetched = call(
        "fetch", Json{{"clientConfig",
                       {{"method", "post"},
                        {"url", server.url("/open/items")},
                        {"headers", Json::array({Json::array({"Content-Type", "text/plain"})})},
                        {"data", {104u, 105u}}}}});
    ASSERT_TRUE(fetched.success) << fetched.json;

    RecordedReply sent = call("fetch_send", Json{{"rid", fetched.value()}});
    ASSERT_TRUE(sent.success) << sent.json;
    Json head = sent.value();
    EXPECT_EQ(head["status"], 201);
    EXPECT_EQ(head["statusText"], "Created");
    EXPECT_EQ(head["url"], server.url("/open/items"));
    EXPECT_TRUE(std::ranges::count(head["headers"], Json::array({"X-Answer", "42"})) == 1);

    RecordedReply body = call("fetch_read_body", Json{{"rid", head["rid"]}});
    ASSERT_TRUE(body.success) << body.json;
    EXPECT_EQ(body.value(), Json::array({'m', 'a', 'd', 'e', ' ', 'i', 't'}));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "hi");
    EXPECT_EQ(requests[0].header("Content-Type"), "text/plain");
    // Request and response are done with: nothing left in the table.
    EXPECT_EQ(app.resources().size(), 0u);
    EXPECT_FALSE(call("fetch_read_body", Json{{"rid", head["rid"]}}).success);
}

TEST_F(HttpPluginTest, RedirectOutOfTheScopeIsNotFollowed) {
    server.on("/open/jump", ScriptedResponse::redirect(302, "/elsewhere"));
    server.on("/elsewhere", ScriptedResponse::ok("outside"));
    RecordedReply fetched = call("fetch", fetch_request("/open/jump"));
    ASSERT_TRUE(fetched.success);
    RecordedReply sent = call("fetch_send", Json{{"rid", fetched.value()}});
    EXPECT_FALSE(sent.success);
    EXPECT_EQ(sent.value(), "error following redirect for url (" + server.url("/open/jump") + ")");
    for (const auto& request : server.requests()) EXPECT_NE(request.path, "/elsewhere");
}

TEST_F(HttpPluginTest, CancelBeforeSendSendsNothing) {
    RecordedReply fetched = call("fetch", fetch_request("/open/file"));
    ASSERT_TRUE(fetched.success);
    EXPECT_TRUE(call("fetch_cancel", Json{{"rid", fetched.value()}}).success);
    EXPECT_FALSE(call("fetch_send", Json{{"rid", fetched.value()}}).success);
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(HttpPluginTest, CancelEndsASendInFlight) {
    ScriptedResponse stalled = ScriptedResponse::ok("late");
    stalled.delay_before_head = 20s;
    server.on("/open/stalled", stalled);
    RecordedReply fetched = call("fetch", fetch_request("/open/stalled"));
    ASSERT_TRUE(fetched.success);

    auto [send_call, send_sink] = test::make_test_call(
        "plugin:http|fetch_send", Json{{"rid", fetched.value()}}, scoped_grants());
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(plugin->commands().dispatch("fetch_send", std::move(send_call), app));
    ASSERT_TRUE(server.wait_for_requests("/open/stalled", 1, 10s));
    EXPECT_TRUE(call("fetch_cancel", Json{{"rid", fetched.value()}}).success);

    auto sent = send_sink->wait(10s);
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->success);
    EXPECT_EQ(sent->value(), "request canceled for url (" + server.url("/open/stalled") + ")");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(HttpPluginTest, ArgumentsAndIdsAreChecked) {
    struct Case {
        std::string command;
        Json arguments;
        std::string expected_error;
    };
    const Case cases[] = {
        {"fetch", Json{{"clientConfig", {{"method", "GET"}}}},
         "invalid args `url` for command `fetch`: command fetch missing required key url"},
        {"fetch",
         Json{{"url", server.url("/open/x")},
              {"headers", Json::array({Json::array({"only-a-name"})})}},
         "invalid args `headers` for command `fetch`: expected a list of [name, value] pairs of "
         "strings, found [[\"only-a-name\"]]"},
        {"fetch",
         Json{{"url", server.url("/open/x")},
              {"headers", Json::array({Json::array({"X-Bad", "a\r\nb"})})}},
         "builder error for url (" + server.url("/open/x") + ")"},
        {"fetch", Json{{"url", "not a url"}}, "builder error"},
        {"fetch_send", Json{{"rid", 999u}}, "resource id 999 is invalid"},
        {"fetch_read_body", Json{{"rid", "one"}},
         "invalid args `rid` for command `fetch_read_body`: expected an unsigned 32-bit integer, "
         "found the string \"one\""},
        {"fetch_cancel", Json::object(),
         "invalid args `rid` for command `fetch_cancel`: command fetch_cancel missing required "
         "key rid"},
    };
    for (const Case& c : cases) {
        RecordedReply reply = call(c.command, c.arguments);
        EXPECT_FALSE(reply.success) << c.command;
        EXPECT_EQ(reply.value(), c.expected_error);
    }
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(HttpPluginTest, UnknownCommandIsNotTaken) {
    auto [call, sink] = test::make_test_call("plugin:http|fetch_all", Json::object());
    EXPECT_FALSE(plugin->commands().dispatch("fetch_all", std::move(call), app));
    EXPECT_EQ(plugin->name(), "http");
}

TEST(UrlScopeEntry, PatternFromObjectOrText) {
    EXPECT_TRUE(UrlScopeEntry::from_scope_entry(Json{{"url", "https://*"}}));
    EXPECT_TRUE(UrlScopeEntry::from_scope_entry(Json("https://*")));
    EXPECT_FALSE(UrlScopeEntry::from_scope_entry(Json(5)));
    EXPECT_FALSE(UrlScopeEntry::from_scope_entry(Json{{"path", "x"}}));
}

}  // namespace
}  // namespace kt::shell
