// The page's HTTP plugin: its scope check before anything is sent, and the
// fetch → fetch_send → fetch_read_body round trip, with cancellation.

#include <gmock/gmock.h>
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

// Links the two helpers below: the grant's scope_id picks out the allow and deny entries stored
// under the same key in the resolution.
constexpr std::uint64_t kScopeId = 7;

// Allowed: the server's /open/ folder; denied within it: /open/secret.
Resolution scoped_resolution(std::uint16_t port) {
    // Built from the live port, so the patterns match exactly what server.url produces.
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
    // Members are built in declaration order, so server exists before app reads its port. Clearing
    // the proxy variables keeps the test machine's settings from routing requests elsewhere.
    HttpPluginTest() : app(scoped_resolution(server.port())), plugin(make_http_plugin()) {
        test::clear_proxy_environment();
        EXPECT_TRUE(plugin->initialize(app, Json()));
    }

    // Dispatches one command as a scoped page call and blocks up to 20 s for its reply. On a
    // timeout it fails the test but returns a default reply, so later checks still run.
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

    // Declared first: built before app needs its port, and destroyed last.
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
            // An admitted fetch only stores the request and answers with its numeric resource id.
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

// Without grants the call carries no scope, so even a URL inside /open/ is refused.
TEST_F(HttpPluginTest, CallWithoutGrantsHasNoScope) {
    auto [call, sink] = test::make_test_call("plugin:http|fetch", fetch_request("/open/file"));
    ASSERT_TRUE(plugin->commands().dispatch("fetch", std::move(call), app));
    auto reply = sink->wait(20s);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->success);
}

// fetch stores the request under an id. fetch_send sends it and answers with the head and a new
// rid for the response. fetch_read_body then consumes that response.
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
    // Headers come back as [name, value] pairs; exactly one X-Answer pair must be present.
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
    // The successful read removed the response, so the same rid is now unknown.
    EXPECT_FALSE(call("fetch_read_body", Json{{"rid", head["rid"]}}).success);
}

// The 302 points outside the scope, so fetch_send fails with the redirect error naming the
// original URL. The server never sees a request for /elsewhere.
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

// Cancel removes the stored request, so the later send finds no resource and opens no connection.
TEST_F(HttpPluginTest, CancelBeforeSendSendsNothing) {
    RecordedReply fetched = call("fetch", fetch_request("/open/file"));
    ASSERT_TRUE(fetched.success);
    EXPECT_TRUE(call("fetch_cancel", Json{{"rid", fetched.value()}}).success);
    EXPECT_FALSE(call("fetch_send", Json{{"rid", fetched.value()}}).success);
    EXPECT_EQ(server.connections(), 0u);
}

// The server holds the head for 20 s. The cancel must end the send well within 10 s, with a
// "request canceled" error naming the URL.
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
    // Waits until the request has reached the server, so the cancel hits a send in flight rather
    // than a request still in the table.
    ASSERT_TRUE(server.wait_for_requests("/open/stalled", 1, 10s));
    EXPECT_TRUE(call("fetch_cancel", Json{{"rid", fetched.value()}}).success);

    auto sent = send_sink->wait(10s);
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->success);
    EXPECT_EQ(sent->value(), "request canceled for url (" + server.url("/open/stalled") + ")");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(HttpPluginTest, ABodyIsReadByOneCallOnly) {
    ScriptedResponse late = ScriptedResponse::ok("the body");
    // Holds the body 1.5 s after the head, so the second read, dispatched 200 ms after the first,
    // arrives while the first still waits.
    late.delay_before_body = 1500ms;
    server.on("/open/late", late);
    RecordedReply fetched = call("fetch", fetch_request("/open/late"));
    ASSERT_TRUE(fetched.success);
    RecordedReply sent = call("fetch_send", Json{{"rid", fetched.value()}});
    ASSERT_TRUE(sent.success) << sent.json;
    Json rid = sent.value()["rid"];

    // Two reads of the same id, the second while the first waits for the
    // body: one gets the body, the other finds no response to read.
    std::vector<std::shared_ptr<test::RecordingSink>> sinks;
    for (int i = 0; i < 2; ++i) {
        auto [read, sink] = test::make_test_call("plugin:http|fetch_read_body", Json{{"rid", rid}},
                                                 scoped_grants());
        ASSERT_TRUE(plugin->commands().dispatch("fetch_read_body", std::move(read), app));
        sinks.push_back(sink);
        std::this_thread::sleep_for(200ms);
    }
    std::vector<Json> answers;
    for (auto& sink : sinks) {
        auto reply = sink->wait(10s);
        ASSERT_TRUE(reply);
        answers.push_back(Json{{"success", reply->success}, {"value", reply->value()}});
    }
    // Completion order is not fixed, so answers are sorted by dump text. {"success":false...}
    // sorts before {"success":true...} because 'f' < 't', which puts the failure at index 0.
    std::ranges::sort(answers, {}, [](const Json& a) { return a.dump(); });
    EXPECT_EQ(answers[0],
              (Json{{"success", false}, {"value", "resource id " + rid.dump() + " is invalid"}}));
    EXPECT_EQ(answers[1], (Json{{"success", true},
                                {"value", Json::array({'t', 'h', 'e', ' ', 'b', 'o', 'd', 'y'})}}));
}

// A body past the command's bound ends that call only, with the body
// error, before anything of it is held.
TEST_F(HttpPluginTest, ABodyPastTheBoundIsABodyError) {
    ScriptedResponse endless;
    // The announced length is far beyond any bound the read command could allow.
    endless.generated_body_bytes = 99'999'999'999'999;  // announced, and sent for ever
    server.on("/open/endless", endless);
    RecordedReply fetched = call("fetch", fetch_request("/open/endless"));
    RecordedReply sent = call("fetch_send", Json{{"rid", fetched.value()}});
    ASSERT_TRUE(sent.success) << sent.json;
    RecordedReply body = call("fetch_read_body", Json{{"rid", sent.value()["rid"]}});
    EXPECT_FALSE(body.success);
    EXPECT_EQ(body.value(),
              "request or response body error for url (" + server.url("/open/endless") + ")");
    // The failed read also removed the response, so nothing stays in the resource table.
    EXPECT_EQ(app.resources().size(), 0u);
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
        // The client frames the request: a page's Content-Length could make
        // the server read a second request out of the body.
        {"fetch",
         Json{{"url", server.url("/open/x")},
              {"method", "POST"},
              {"headers", Json::array({Json::array({"content-length", "0"})})},
              {"data", Json::array({71u, 69u, 84u, 32u, 47u, 13u, 10u, 13u, 10u})}},  // "GET /"...
         "builder error for url (" + server.url("/open/x") + ")"},
        {"fetch",
         Json{{"url", server.url("/open/x")},
              {"headers", Json::array({Json::array({"Transfer-Encoding", "chunked"})})}},
         "builder error for url (" + server.url("/open/x") + ")"},
        {"fetch",
         Json{{"url", server.url("/open/x")},
              {"headers", Json::array({Json::array({"HOST", "elsewhere.example"})})}},
         "builder error for url (" + server.url("/open/x") + ")"},
        {"fetch",
         Json{{"url", server.url("/open/x")},
              {"headers", Json::array({Json::array({"Connection", "close"})})}},
         "builder error for url (" + server.url("/open/x") + ")"},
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

// An unknown command is refused by dispatch returning false, not answered with an error.
TEST_F(HttpPluginTest, UnknownCommandIsNotTaken) {
    auto [call, sink] = test::make_test_call("plugin:http|fetch_all", Json::object());
    EXPECT_FALSE(plugin->commands().dispatch("fetch_all", std::move(call), app));
    EXPECT_EQ(plugin->name(), "http");
}

// Every worker of the run time held by requests that the server never
// answers: cancelling answers at once all the same, and once the hung
// requests are cancelled, every command answers again.
TEST(HttpPluginStarvation, CancellingNeverWaitsAndThePageRecovers) {
    // Keeps proxy variables from the environment out of this test, as the fixture does for the
    // others.
    test::clear_proxy_environment();
    // Matches max_threads below. Two extra sends ensure some sends wait for a worker.
    constexpr std::size_t kWorkers = 4;
    // Held in an optional so that stop_first can destroy it ahead of app.
    std::optional<ScriptedHttpServer> server(std::in_place);
    ScriptedResponse never = ScriptedResponse::ok("never");
    never.delay_before_head = std::chrono::hours(1);
    server->on("/open/never", never);
    server->on("/open/file", ScriptedResponse::ok("file"));
    test::TestApp app(scoped_resolution(server->port()), nullptr,
                      {.core_threads = 2, .max_threads = kWorkers});
    // Should the test fail, the server goes first and lets the workers go.
    struct StopFirst {
        std::optional<ScriptedHttpServer>& server;
        ~StopFirst() { server.reset(); }
    } stop_first{server};
    auto plugin = make_http_plugin();

    auto issue = [&](std::string_view command, Json arguments) {
        auto [call, sink] = test::make_test_call("plugin:http|" + std::string(command),
                                                 std::move(arguments), scoped_grants());
        EXPECT_TRUE(plugin->commands().dispatch(command, std::move(call), app));
        return sink;
    };
    auto answer = [](const std::shared_ptr<test::RecordingSink>& sink,
                     std::chrono::milliseconds within) {
        auto reply = sink->wait(within);
        EXPECT_TRUE(reply) << "no answer within " << within.count() << " ms";
        // On a timeout, a failed reply holding "null" lets the caller's .value() still run.
        return reply.value_or(RecordedReply{false, "null"});
    };
    auto fetch = [&](const std::string& path) {
        return answer(issue("fetch", Json{{"url", server->url(path)}}), 10s).value();
    };

    std::vector<Json> rids;
    std::vector<std::shared_ptr<test::RecordingSink>> sends;
    // kWorkers + 2 = 6 stored requests, all for the path that never answers.
    for (std::size_t i = 0; i < kWorkers + 2; ++i) rids.push_back(fetch("/open/never"));
    for (const Json& rid : rids) sends.push_back(issue("fetch_send", Json{{"rid", rid}}));
    // Proceeds only once four requests reached the server, that is, every worker is held.
    ASSERT_TRUE(server->wait_for_requests("/open/never", kWorkers, 10s));

    for (const Json& rid : rids) {
        // Each cancel must answer within 2 s, although every worker is busy with a hung send.
        RecordedReply cancelled = answer(issue("fetch_cancel", Json{{"rid", rid}}), 2s);
        EXPECT_TRUE(cancelled.success) << cancelled.json;
    }
    // sends[i] was issued for rids[i], so the error text can name that id.
    for (std::size_t i = 0; i < sends.size(); ++i) {
        RecordedReply sent = answer(sends[i], 10s);
        EXPECT_FALSE(sent.success);
        // Sent and cancelled while waiting, or cancelled before its turn.
        EXPECT_THAT(
            sent.value().get<std::string>(),
            ::testing::AnyOf("request canceled for url (" + server->url("/open/never") + ")",
                             "resource id " + rids[i].dump() + " is invalid"));
    }

    // A fresh fetch, send and read completing shows that the cancellations freed the workers.
    Json request = fetch("/open/file");
    RecordedReply head = answer(issue("fetch_send", Json{{"rid", request}}), 10s);
    ASSERT_TRUE(head.success) << head.json;
    RecordedReply body = answer(issue("fetch_read_body", Json{{"rid", head.value()["rid"]}}), 10s);
    EXPECT_EQ(body.value(), Json::array({'f', 'i', 'l', 'e'}));
}

// An object with "url" and a bare string are both accepted. A number, or an object without "url",
// gives no entry.
TEST(UrlScopeEntry, PatternFromObjectOrText) {
    EXPECT_TRUE(UrlScopeEntry::from_scope_entry(Json{{"url", "https://*"}}));
    EXPECT_TRUE(UrlScopeEntry::from_scope_entry(Json("https://*")));
    EXPECT_FALSE(UrlScopeEntry::from_scope_entry(Json(5)));
    EXPECT_FALSE(UrlScopeEntry::from_scope_entry(Json{{"path", "x"}}));
}

}  // namespace
}  // namespace kt::shell
