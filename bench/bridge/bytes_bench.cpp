// Bytes between page and host: read_file and write_file of 1, 16 and 64
// MiB through the program (its bridge, its fs plugin, a real web view),
// beside a bare WebKitGTK program that does the same over a URI scheme of
// its own with fetch() both ways (a POST body written to the file, the
// file answered as the response's body).  The older road, bytes as a
// JSON array of numbers in a message, is measured for write_file at the
// smaller sizes.  Medians of --rounds rounds, runs of the two interleaved
// --repeats times.
//
//   kestrin_bench_bytes [--rounds N] [--repeats N]
//
// Needs Xvfb or an X display.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bridge/bare_web_view.h"
#include "shell/support/json.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/loopback_http_server.h"
#include "tests/gtk/support/program_page.h"
#include "tests/support/temp_dir.h"

namespace kt::bench {
namespace {

// Times each operation `rounds` times per size and reports the lists of
// milliseconds through `report(value)`.  `write(path, bytes)` and
// `read(path)` are the page's own.
std::string timing_script(int rounds, bool with_arrays) {
    return R"JS(
const sizes = [1, 16, 64];
const rounds = )JS" +
           std::to_string(rounds) + R"JS(;
const withArrays = )JS" +
           (with_arrays ? "true" : "false") + R"JS(;
(async () => {
  const out = {};
  for (const mib of sizes) {
    const data = new Uint8Array(mib << 20);
    for (let i = 0; i < data.length; i += 4096) data[i] = i & 255;
    const path = dir + '/bytes-' + mib;
    const times = {write: [], read: [], writeArray: []};
    for (let r = 0; r < rounds; ++r) {
      let t = performance.now();
      await write(path, data);
      times.write.push(performance.now() - t);
      t = performance.now();
      const back = await read(path);
      times.read.push(performance.now() - t);
      if (back.length !== data.length) throw new Error('read ' + back.length + ' bytes');
      if (withArrays && mib <= 16 && r < 2) {
        t = performance.now();
        await writeArray(path, Array.from(data));
        times.writeArray.push(performance.now() - t);
      }
    }
    out[mib] = times;
  }
  report(out);
})().catch(e => report({error: String(e)}));
)JS";
}

std::string ours_page(const std::string& dir, int rounds) {
    return R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const dir = )" +
           Json(dir).dump() +
           R"(;
const write = (path, data) => ipc.invoke('plugin:fs|write_file', {path, data});
const writeArray = (path, data) => ipc.invoke('plugin:fs|write_file', {path, data});
const read = path => ipc.invoke('plugin:fs|read_file', {path});
const report = value => ipc.invoke('test_report', value);
)" + timing_script(rounds, true) +
           "</script>";
}

std::string bare_page(const std::string& dir, int rounds) {
    return R"(<!doctype html><meta charset=utf-8><script>
const dir = )" +
           Json(dir).dump() +
           R"(;
const write = (path, data) => fetch('bare://x/write?' + encodeURIComponent(path), {method: 'POST', body: data});
const read = path => fetch('bare://x/read?' + encodeURIComponent(path))
    .then(r => r.arrayBuffer()).then(b => new Uint8Array(b));
const report = value => window.webkit.messageHandlers.result.postMessage(JSON.stringify(value));
)" + timing_script(rounds, false) +
           "</script>";
}

// The bare program's scheme: /write?<path> writes the POST body to the
// file, /read?<path> answers the file.
void finish(WebKitURISchemeRequest* request, GBytes* body, const char* type) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

void answer_bare(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* query = std::strchr(uri, '?');
    char* path = g_uri_unescape_string(query != nullptr ? query + 1 : "", nullptr);
    const std::string target = path != nullptr ? path : "";
    g_free(path);
    if (std::strcmp(webkit_uri_scheme_request_get_path(request), "/write") == 0) {
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        std::vector<char> chunk(std::size_t{1} << 20);
        gssize n = 0;
        while (body != nullptr &&
               (n = g_input_stream_read(body, chunk.data(), chunk.size(), nullptr, nullptr)) > 0) {
            file.write(chunk.data(), n);
        }
        if (body != nullptr) g_object_unref(body);
        return finish(request, g_bytes_new_static("", 0), "text/plain");
    }
    gchar* content = nullptr;
    gsize size = 0;
    g_file_get_contents(target.c_str(), &content, &size, nullptr);
    finish(request, g_bytes_new_take(content, size), "application/octet-stream");
}

Json run_bare(test::LoopbackHttpServer& server, const std::string& dir, int rounds) {
    static bool registered = false;
    WebKitWebContext* context = webkit_web_context_get_default();
    if (!registered) {
        webkit_web_context_register_uri_scheme(context, "bare", &answer_bare, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
        registered = true;
    }
    server.serve_html("/bare.html", bare_page(dir, rounds));
    Json result;
    {
        BareWebView bare(1366, 768);
        bare.handle("result", false, [&](JSCValue* message, WebKitScriptMessageReply*) {
            result = Json::parse(text_of(message));
            gtk_main_quit();
        });
        bare.load(server.url("/bare.html"));
        gtk_main();
    }
    return result;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void collect(std::map<std::string, std::vector<double>>& into, const std::string& kind,
             const Json& result) {
    for (const char* mib : {"1", "16", "64"}) {
        if (!result.contains(mib)) continue;
        for (const auto& [operation, times] : result.at(mib).items()) {
            for (const Json& time : times) {
                into[kind + " " + operation + " " + mib].push_back(time.get<double>());
            }
        }
    }
}

int option(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    }
    return fallback;
}

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    const int rounds = bench::option(argc, argv, "--rounds", 5);
    const int repeats = bench::option(argc, argv, "--repeats", 2);
    if (!test::program_page_available()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    gtk_init(nullptr, nullptr);
    test::TempDir dir;
    test::LoopbackHttpServer bare_server;
    std::map<std::string, std::vector<double>> times;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        Json bare = bench::run_bare(bare_server, dir.path().string(), rounds);
        if (bare.contains("error")) std::fprintf(stderr, "bare: %s\n", bare.dump().c_str());
        bench::collect(times, "bare", bare);
        test::ProgramPage program;
        test::ProgramPageRun ours = program.run(bench::ours_page(dir.path().string(), rounds), {},
                                                std::chrono::minutes(10));
        if (!ours.reported || ours.report.contains("error")) {
            std::fprintf(stderr, "ours: %s\n", ours.report.dump().c_str());
        }
        bench::collect(times, "ours", ours.report);
    }
    // The bare program writes and reads with the same calls whatever the
    // page's form, so the array row is set against its write row.
    auto bare_of = [](const std::string& operation) {
        return operation == "writeArray" ? std::string("write") : operation;
    };
    const std::pair<std::string, const char*> rows[] = {
        {"read", "read_file (Uint8Array back)"},
        {"write", "write_file (Uint8Array payload)"},
        {"writeArray", "write_file (array of numbers)"},
    };
    std::printf("medians, ms: ours / bare (ours over bare)\n");
    std::printf("%-34s %24s %24s %24s\n", "", "1 MiB", "16 MiB", "64 MiB");
    for (const auto& [operation, label] : rows) {
        std::printf("%-34s", label);
        for (const char* mib : {"1", "16", "64"}) {
            const double ours = bench::median(times["ours " + operation + " " + mib]);
            const double bare = bench::median(times["bare " + bare_of(operation) + " " + mib]);
            if (ours == 0 || bare == 0) {
                std::printf(" %24s", "-");
            } else {
                std::printf("   %7.1f / %6.1f (%4.2fx)", ours, bare, ours / bare);
            }
        }
        std::printf("\n");
    }
    return 0;
}
