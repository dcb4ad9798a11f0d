// Page -> host -> page round trips: through the GTK back end, the bridge
// script and the host side of the bridge (key check, caller's context,
// capability check) to a command handler that echoes its arguments,
// beside two bare WebKitGTK round trips
// measured in the same run (a reply promise, and evaluate_javascript).  A
// fourth kind posts pre-built message texts to the back end's handler
// without the bridge script, which splits our cost between page and host.
//
//   kestrin_bench_bridge [--rounds N] [--total N] [--repeats N]
//
// Needs Xvfb or an X display.  Each kind runs --repeats times, interleaved
// with the others; the median of each kind's figures is reported.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bridge/bare_web_view.h"
#include "bench/bridge/bench_options.h"
#include "bench/bridge/bench_pages.h"
#include "shell/ipc/bridge.h"
#include "shell/ipc/bridge_script.h"
#include "shell/platform/backend.h"
#include "shell/support/fatal.h"
#include "shell/support/json.h"
#include "src/config/capability_grants.h"
#include "src/config/main_window.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/loopback_http_server.h"
#include "tests/support/test_app.h"

namespace kt::bench {
namespace {

// Each repeat's figures of one kind.
struct Figures {
    // Milliseconds per call with calls made one at a time, taken from the page's "serialMs"; one
    // entry per repeat of this kind.
    std::vector<double> serial_ms;
    std::vector<double> per_second;       // 100 calls in flight
    std::vector<double> per_second_wide;  // 1000 calls in flight
    // Stays true only while every repeat of this kind reported an isolated timer; a single false
    // one marks the kind's row "(timer not isolated)".
    bool isolated = true;
};

// Each repeat queues all four kinds in this order, so the kinds interleave rather than running in
// blocks. The names must match the branches of next() (any name other than the first three takes
// the bare-evaluate path) and the rows printed by main.
const char* const kKinds[] = {"bridge", "raw", "bare-reply", "bare-evaluate"};

// The raw kind's page connection: a bridge session that hands on every
// posted text, keyed or not, since the raw page's pre-built texts carry no
// key.
class EveryTextPage final : public shell::PageConnection {
public:
    // The session is given a script source that yields the bridge script for whatever key it
    // picks, and it forwards every accepted text to `handler`.
    explicit EveryTextPage(shell::PageMessageHandler handler)
        : session_([](std::string_view key) { return std::vector{shell::bridge_script(key)}; },
                   std::move(handler)) {}
    std::vector<std::string> scripts_for_next_document() override {
        return session_.scripts_for_next_document();
    }
    void document_committed(std::string url) override {
        session_.document_committed(std::move(url));
    }
    // Accepting every text regardless of key is what lets the raw page's pre-built, keyless
    // messages reach the handler.
    bool expects_message(std::string_view) const override { return true; }
    void message_received(std::shared_ptr<shell::WebViewWindow> window, std::string reported_url,
                          std::string text, std::shared_ptr<shell::ReplySink> reply) override {
        session_.message_received(std::move(window), std::move(reported_url), std::move(text),
                                  std::move(reply));
    }
    bool expects_call(std::string_view) const override { return true; }
    void call_received(std::shared_ptr<shell::WebViewWindow> window, std::string reported_url,
                       std::string address,
                       std::expected<std::vector<std::uint8_t>, std::string> body,
                       std::shared_ptr<shell::ReplySink> reply) override {
        session_.call_received(std::move(window), std::move(reported_url), std::move(address),
                               std::move(body), std::move(reply));
    }

private:
    shell::PageSession session_;
};

// Runs one phase at a time on the event loop: each phase opens a window for one kind, waits for
// its page to report "result", records the figures, and then starts the next queued phase, until
// the queue is empty.
class RoundTripBench {
public:
    // For example, 20 repeats queue 80 phases: bridge, raw, bare-reply, bare-evaluate, then bridge
    // again, and so on.
    RoundTripBench(shell::Backend& backend, test::LoopbackHttpServer& server, int repeats)
        : backend_(backend), server_(server) {
        for (int r = 0; r < repeats; ++r) {
            for (const char* kind : kKinds) queue_.emplace_back(kind);
        }
    }

    // Must be called inside the running event loop, as main does. The anchor is opened before the
    // first phase so that closing a phase's window never leaves the loop without a window.
    void start() {
        // A hidden window keeps the loop alive between the phases; closing
        // it at the end ends the loop.
        shell::WindowConfiguration config;
        config.visible = false;
        anchor_ = test::open_bridge_window(backend_, config, "about:blank", {});
        next();
    }

    const std::map<std::string, Figures>& figures() const { return figures_; }

private:
    // The report must hold serialMs, perSecond, perSecondWide and isolated; `at` throws on a
    // missing key. It also prints a progress line to standard error for each phase.
    void record(const std::string& kind, const Json& result) {
        Figures& figures = figures_[kind];
        figures.serial_ms.push_back(result.at("serialMs").get<double>());
        figures.per_second.push_back(result.at("perSecond").get<double>());
        figures.per_second_wide.push_back(result.at("perSecondWide").get<double>());
        figures.isolated = figures.isolated && result.at("isolated").get<bool>();
        std::fprintf(stderr, "  %-14s %.4f ms/call, %.0f calls/s (100), %.0f calls/s (1000)\n",
                     kind.c_str(), result.at("serialMs").get<double>(),
                     result.at("perSecond").get<double>(),
                     result.at("perSecondWide").get<double>());
    }

    // Finishes a phase from outside the message handler that reported it.
    void finish_later() {
        // Teardown runs in this order so that at most one phase's window or bare view exists at a
        // time. For the shell kinds `bare_` is already empty, and for the bare kinds
        // `shell_window_` is.
        backend_.main_thread().post([this] {
            if (shell_window_) shell_window_->close();
            shell_window_.reset();
            bare_.reset();
            next();
        });
    }

    // An empty queue closes the hidden anchor, and with it the last window the loop was keeping
    // alive.
    void next() {
        if (queue_.empty()) {
            anchor_->close();
            return;
        }
        std::string kind = queue_.front();
        queue_.pop_front();
        // Assigning a new bridge destroys the previous phase's bridge. The plugin lookup returns
        // nullptr for every name, so this bridge offers no plugin.
        if (kind == "bridge") {
            // The program's own bridge, with the program's grants; the
            // page's origin is the application's, so its calls are local.
            bridge_ = std::make_unique<shell::Bridge>(
                app_, shell::Url::parse(server_.url("/")).value(),
                [](std::string_view) { return nullptr; },
                [this, kind](shell::CommandCall call, shell::AsyncRuntime&) {
                    // std::get throws std::bad_variant_access if the call's arguments are not the
                    // Json alternative.
                    const Json& arguments = std::get<Json>(call.arguments);
                    if (call.command_name == "result") {
                        record(kind, arguments);
                        finish_later();
                        return true;
                    }
                    // Every command other than "result" is answered with its own arguments,
                    // unchanged.
                    call.reply_channel.resolve(arguments);
                    return true;
                });
            // Messages from this window go to `bridge_`, which has to exist before the window
            // opens, hence the order of these two steps.
            shell_window_ = test::open_bridge_window(
                backend_, config::main_window_configuration(), server_.url("/bridge.html"),
                [this](shell::PageMessage message, std::shared_ptr<shell::ReplySink> sink) {
                    bridge_->on_page_message(std::move(message), std::move(sink));
                });
            return;
        }
        if (kind == "raw") {
            auto page = std::make_shared<EveryTextPage>(
                [this, kind](shell::PageMessage message, std::shared_ptr<shell::ReplySink> sink) {
                    // What a command handler that echoes its arguments costs:
                    // the message is decoded, the reply encoded.
                    Json parsed = Json::parse(message.text);
                    // The raw page's texts are JSON objects carrying cmd, callback, error and
                    // payload; indexing a missing key yields null.
                    if (parsed["cmd"] == "result") {
                        record(kind, parsed["payload"]);
                        return finish_later();
                    }
                    // The reply goes to the callback and error ids the message named, with the
                    // payload serialised back to text.
                    sink->send(shell::reply_envelope({parsed["callback"].get<std::uint32_t>(),
                                                      parsed["error"].get<std::uint32_t>()},
                                                     true, parsed["payload"].dump()));
                });
            // The window is created directly with the back end, rather than through
            // open_bridge_window, so that the EveryTextPage is its page connection.
            auto created = backend_.create_window(shell::WindowSpec{
                .config = config::main_window_configuration(),
                .page_url = server_.url("/raw.html"),
                .icon = std::nullopt,
                .page = std::move(page),
            });
            if (!created) shell::raise_fatal("cannot open the raw window: " + created.error());
            shell_window_ = std::move(*created);
            return;
        }
        // Each bare phase gets a fresh 1366×768 view, which finish_later() destroys.
        bare_ = std::make_unique<BareWebView>(1366, 768);
        BareWebView* bare = bare_.get();
        if (kind == "bare-reply") {
            // Answers through the reply promise with the message's text as it came.
            bare->handle("bare", true, [](JSCValue* message, WebKitScriptMessageReply* reply) {
                reply_with_text(reply, message, text_of(message));
            });
        } else {
            bare->handle("bare", false, [bare](JSCValue* message, WebKitScriptMessageReply*) {
                std::string text = text_of(message);
                // Reads the number that follows "id":. For example, with text {"id":42,...} find
                // returns 1, the number starts at offset 6, and strtol reads 42, giving the script
                // __reply(42,{"id":42,...}).
                long id = std::strtol(text.c_str() + text.find("\"id\":") + 5, nullptr, 10);
                std::string script = "__reply(" + std::to_string(id) + "," + text + ")";
                // No cancellable and no completion callback are passed, so the script's result is
                // ignored.
                webkit_web_view_evaluate_javascript(bare->view(), script.c_str(),
                                                    static_cast<gssize>(script.size()), nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
            });
        }
        bare->handle("result", false, [this, kind](JSCValue* message, WebKitScriptMessageReply*) {
            record(kind, Json::parse(text_of(message)));
            finish_later();
        });
        // The URL is chosen from the kind; these paths are the ones main serves.
        bare->load(server_.url(kind == "bare-reply" ? "/bare-reply.html" : "/bare-evaluate.html"));
    }

    shell::Backend& backend_;
    test::LoopbackHttpServer& server_;
    std::deque<std::string> queue_;
    std::map<std::string, Figures> figures_;
    std::shared_ptr<shell::WebViewWindow> anchor_;
    // This member is declared after `backend_`, and members are initialised in declaration order,
    // so `backend_` is already bound when its main thread is taken here.
    test::TestApp app_{config::build_resolution("main"), &backend_.main_thread()};
    std::unique_ptr<shell::Bridge> bridge_;
    // Holds the window of the bridge and raw phases; empty during the bare phases.
    std::shared_ptr<shell::WebViewWindow> shell_window_;
    std::unique_ptr<BareWebView> bare_;
};

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    const int rounds = bench::option(argc, argv, "--rounds", 500);
    const int total = bench::option(argc, argv, "--total", 10000);
    const int repeats = bench::option(argc, argv, "--repeats", 20);
    if (!test::ensure_display()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    test::use_private_profile();

    test::LoopbackHttpServer server;
    // Every page is served with the isolation headers so that the page is cross-origin isolated
    // and its clock keeps full precision; if isolation fails, the page reports isolated as false.
    auto serve = [&](const char* path, std::string body) {
        test::HttpResponse response;
        response.body = std::move(body);
        response.headers = {{"Cross-Origin-Opener-Policy", bench::kOpenerPolicy},
                            {"Cross-Origin-Embedder-Policy", bench::kEmbedderPolicy}};
        server.serve(path, std::move(response));
    };
    serve("/bridge.html", bench::bridge_page(rounds, total));
    serve("/raw.html", bench::raw_page(rounds, total));
    serve("/bare-reply.html", bench::bare_reply_page(rounds, total));
    serve("/bare-evaluate.html", bench::bare_evaluate_page(rounds, total));

    auto backend = shell::create_platform_backend();
    if (!backend) {
        std::fprintf(stderr, "%s\n", backend.error().c_str());
        return 1;
    }
    // Constructing the bench only fills its queue; no window opens until start() runs inside the
    // loop.
    bench::RoundTripBench bench(**backend, server, repeats);
    std::fprintf(stderr,
                 "%d calls one at a time, %d with 100 and with 1000 in flight, median of %d:\n",
                 rounds, total, repeats);
    int code = 0;
    {
        test::Watchdog watchdog(**backend, std::chrono::minutes(10));
        code = (*backend)->run_event_loop([&] { bench.start(); });
    }
    // Keys of figures() come only from kKinds, so a size of four means every kind recorded at
    // least one repeat. Fewer means some kind never reported its result.
    if (code != 0 || bench.figures().size() != 4) {
        std::fprintf(stderr, "the benchmark did not finish (exit code %d)\n", code);
        return 1;
    }

    struct Medians {
        double serial_ms, per_second, per_second_wide;
        bool isolated;
    };
    std::map<std::string, Medians> best;
    // Medians are taken per column across repeats, so one kind's row may mix figures from
    // different repeats.
    for (const auto& [kind, figures] : bench.figures()) {
        best[kind] = {bench::median(figures.serial_ms), bench::median(figures.per_second),
                      bench::median(figures.per_second_wide), figures.isolated};
    }
    std::printf("%-40s %16s %22s %22s\n", "round trip (medians)", "one at a time", "100 in flight",
                "1000 in flight");
    const std::pair<const char*, const char*> rows[] = {
        {"bridge", "back end + bridge, both sides (echo)"},
        {"raw", "back end, pre-built message, no script"},
        {"bare-reply", "bare WebKitGTK, reply promise"},
        {"bare-evaluate", "bare WebKitGTK, evaluate_javascript"},
    };
    // best.at cannot throw here, since the size check above guarantees all four kinds.
    for (const auto& [kind, label] : rows) {
        const Medians& figures = best.at(kind);
        std::printf("%-40s %10.4f ms/call %14.0f calls/s %14.0f calls/s%s\n", label,
                    figures.serial_ms, figures.per_second, figures.per_second_wide,
                    figures.isolated ? "" : "  (timer not isolated)");
    }
    const Medians& ours = best.at("bridge");
    const Medians& reply = best.at("bare-reply");
    const Medians& evaluate = best.at("bare-evaluate");
    // Each ratio is ours against the faster bare kind, with every ratio arranged so that above 1
    // means ours is slower. For example, ours at 0.30 ms against bare-reply at 0.20 and
    // bare-evaluate at 0.25 prints 1.50x; for throughput, the higher bare calls/s is divided by
    // ours.
    std::printf(
        "ours / faster bare: %.2fx the time one at a time, %.2fx with 100 in flight, %.2fx with "
        "1000 in flight\n",
        ours.serial_ms / std::min(reply.serial_ms, evaluate.serial_ms),
        std::max(reply.per_second, evaluate.per_second) / ours.per_second,
        std::max(reply.per_second_wide, evaluate.per_second_wide) / ours.per_second_wide);
    return 0;
}
