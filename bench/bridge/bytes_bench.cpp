// Bytes between page and host: read_file and write_file of 1, 16 and 64
// MiB, and fetch_read_body of a 16 MiB body from a loopback server, through
// the program (its bridge, its plugins, a real web view), beside a bare
// WebKitGTK program that does the same over a URI scheme of its own with
// fetch() both ways (a POST body written to the file, the file answered as
// the response's body; the loopback body fetched with bare libcurl and
// answered the same way).  The older road, bytes as a JSON array of
// numbers in a message, is measured for write_file at the smaller sizes.
//
// Beside each operation's time: the peak memory of the program and its web
// processes over what they held before it, and the longest time the main
// thread went without running its loop (a tick every 5 ms) while it ran.
// Medians of --rounds rounds, runs of the two interleaved --repeats times.
//
//   kestrin_bench_bytes [--rounds N] [--repeats N]
//
// Needs Xvfb or an X display.

#include <curl/curl.h>
#include <dirent.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bridge/bare_web_view.h"
#include "bench/bridge/bench_options.h"
#include "shell/support/json.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/loopback_http_server.h"
#include "tests/gtk/support/program_page.h"
#include "tests/support/temp_dir.h"

namespace kt::bench {
namespace {

using Clock = std::chrono::steady_clock;

// 16 << 20 bytes is 16 MiB, the length the page checks every fetched body against.
constexpr std::size_t kFetchBytes = std::size_t{16} << 20;

// ---- what an operation costs besides its time -----------------------------

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM").
long status_kib(pid_t pid, const char* field) {
    // A process that has gone leaves the stream unopened, the loop reads nothing, and 0 comes
    // back.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        // atol skips the spaces after the colon and stops at the unit, so "VmRSS:   123456 kB"
        // gives 123456.
        if (line.starts_with(prefix)) return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}

// This process and the web processes it started.
std::vector<pid_t> measured_processes() {
    // This process is always first, whether or not /proc can be opened.
    std::vector<pid_t> pids{::getpid()};
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return pids;
    while (dirent* entry = ::readdir(proc)) {
        // Entries that are not numbers, such as "self", give 0 from atoi and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The command name lies between the first '(' and the last ')' and may itself hold spaces
        // or parentheses, so the fields after it are found from the last ')'.
        const std::size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string name = text.substr(open + 1, close - open - 1);
        long parent = 0;
        // After ") " comes the one-letter state, skipped by %*c, then the parent pid; if the scan
        // fails, parent stays 0 and matches no pid.
        std::sscanf(text.c_str() + close + 2, "%*c %ld", &parent);
        // The kernel cuts command names to 15 characters, hence the prefix test; only direct
        // children of this process count.
        if (parent == ::getpid() && name.starts_with("WebKitWebProces")) pids.push_back(pid);
    }
    ::closedir(proc);
    return pids;
}

// Ticks on the main loop; the longest gap between two ticks since reset.
class StallMonitor {
public:
    // The 5 ms timeout runs tick on the default main loop, so a gap well over 5 ms means the loop
    // was busy; tick never stops the source and no id is kept, so the timeout holds this pointer
    // for as long as the loop runs.
    StallMonitor() { g_timeout_add(5, &StallMonitor::tick, this); }
    // After a reset the first gap is measured from the reset, not from the last tick before it.
    void reset() {
        last_.store(now_us());
        longest_.store(0);
    }
    double longest_ms() const { return static_cast<double>(longest_.load()) / 1000.0; }

private:
    // The steady clock never steps back, so a gap cannot go negative through a change of the wall
    // clock.
    static long long now_us() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   Clock::now().time_since_epoch())
            .count();
    }
    static gboolean tick(gpointer self) {
        auto* monitor = static_cast<StallMonitor*>(self);
        const long long now = now_us();
        // exchange stores this tick's time and yields the previous one in one step; ticks at 1000
        // ms and 1012 ms give a 12 ms gap.
        const long long gap = now - monitor->last_.exchange(now);
        long long longest = monitor->longest_.load();
        // compare_exchange_weak reloads longest on failure, so the loop retries until this gap is
        // stored or a larger one is already there.
        while (gap > longest && !monitor->longest_.compare_exchange_weak(longest, gap)) {
        }
        return G_SOURCE_CONTINUE;
    }

    // Both fields hold microseconds; last_ starts at construction so the first tick has a time to
    // subtract.
    std::atomic<long long> last_{now_us()};
    std::atomic<long long> longest_{0};
};

// The page marks the start and the end of each operation.
class OperationMeter {
public:
    // "begin" records the processes, their resident sizes and resets their peaks; any other mark
    // reads the peaks over the same processes and returns the rise with the longest stall.
    Json step(const std::string& mark) {
        if (mark == "begin") {
            processes_ = measured_processes();
            baseline_kib_ = 0;
            for (pid_t pid : processes_) {
                baseline_kib_ += status_kib(pid, "VmRSS");
                // Writing 5 to clear_refs resets the process's VmHWM peak to its current resident
                // size, so the peak read at the end covers only this operation.
                std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
            }
            stalls_.reset();
            // The begin step answers null, which the page awaits without using it.
            return nullptr;
        }
        long peak_kib = 0;
        for (pid_t pid : processes_) peak_kib += status_kib(pid, "VmHWM");
        // Peaks are summed over the processes found at begin; a web process started later is not
        // counted. Peaks of 300 and 200 MiB over a 420 MiB baseline give peakMiB 80.
        return Json{{"peakMiB", static_cast<double>(peak_kib - baseline_kib_) / 1024.0},
                    {"stallMs", stalls_.longest_ms()}};
    }

private:
    StallMonitor stalls_;
    std::vector<pid_t> processes_;
    long baseline_kib_ = 0;
};

// ---- the pages --------------------------------------------------------------

// Times each operation `rounds` times per size and reports, per size and
// operation, the lists of milliseconds, peak MiB and stall ms through
// `report(value)`.  `write(path, bytes)`, `read(path)`, `fetchBody(url)`
// and `mark(name)` are the page's own.
std::string timing_script(int rounds, bool with_arrays, const std::string& dir,
                          const std::string& fetch_url) {
    // dir and fetchUrl pass through Json dump, so quotes or backslashes in them still form valid
    // string literals. The script runs sizes 1, 16 and 64 MiB; the array write runs only at 1 and
    // 16 MiB and in the first two rounds, the fetch only at 16 MiB.
    return "const dir = " + Json(dir).dump() + ", fetchUrl = " + Json(fetch_url).dump() +
           ", rounds = " + std::to_string(rounds) +
           ", withArrays = " + (with_arrays ? "true" : "false") + ";\n" + R"JS(
const sizes = [1, 16, 64];
async function timed(times, operation) {
  await mark('begin');
  const t = performance.now();
  const result = await operation();
  const ms = performance.now() - t;
  const cost = await mark('end');
  times.ms.push(ms);
  times.peakMiB.push(cost.peakMiB);
  times.stallMs.push(cost.stallMs);
  return result;
}
const series = () => ({ms: [], peakMiB: [], stallMs: []});
(async () => {
  const out = {};
  for (const mib of sizes) {
    let data = new Uint8Array(mib << 20);
    for (let i = 0; i < data.length; i += 4096) data[i] = i & 255;
    const path = dir + '/bytes-' + mib;
    const times = {write: series(), read: series(), writeArray: series(), fetch: series()};
    for (let r = 0; r < rounds; ++r) {
      await timed(times.write, () => write(path, data));
      const back = await timed(times.read, () => read(path));
      if (back.length !== data.length) throw new Error('read ' + back.length + ' bytes');
      if (withArrays && mib <= 16 && r < 2) {
        const numbers = Array.from(data);
        await timed(times.writeArray, () => writeArray(path, numbers));
      }
      if (mib === 16) {
        const body = await timed(times.fetch, () => fetchBody(fetchUrl));
        if (body.length !== (16 << 20)) throw new Error('fetched ' + body.length + ' bytes');
      }
    }
    data = null;
    out[mib] = times;
  }
  report(out);
})().catch(e => report({error: String(e)}));
)JS";
}

// write and writeArray send the same invoke and differ only in the data the script passes: a
// Uint8Array, or the array of numbers it builds. fetchBody takes three invokes: open a request,
// send it for a response id, then read the body by that id.
std::string ours_page(const std::string& dir, const std::string& fetch_url, int rounds) {
    return R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const write = (path, data) => ipc.invoke('plugin:fs|write_file', {path, data});
const writeArray = (path, data) => ipc.invoke('plugin:fs|write_file', {path, data});
const read = path => ipc.invoke('plugin:fs|read_file', {path});
async function fetchBody(url) {
  const rid = await ipc.invoke('plugin:http|fetch', {url});
  const response = await ipc.invoke('plugin:http|fetch_send', {rid});
  return ipc.invoke('plugin:http|fetch_read_body', {rid: response.rid});
}
const mark = name => ipc.invoke('test_step', name);
const report = value => ipc.invoke('test_report', value);
)" + timing_script(rounds, true, dir, fetch_url) +
           "</script>";
}

// Paths and URLs go URI-encoded in the query, so one with spaces or '&' reaches answer_bare
// intact. mark posts to a handler with reply and parses the JSON text it answers; withArrays is
// false, so no array writes run here.
std::string bare_page(const std::string& dir, const std::string& fetch_url, int rounds) {
    return R"(<!doctype html><meta charset=utf-8><script>
const write = (path, data) => fetch('bare://x/write?' + encodeURIComponent(path), {method: 'POST', body: data});
const bytesOf = response => response.arrayBuffer().then(b => new Uint8Array(b));
const read = path => fetch('bare://x/read?' + encodeURIComponent(path)).then(bytesOf);
const fetchBody = url => fetch('bare://x/fetch?' + encodeURIComponent(url)).then(bytesOf);
const mark = name => window.webkit.messageHandlers.mark.postMessage(name).then(JSON.parse);
const report = value => window.webkit.messageHandlers.result.postMessage(JSON.stringify(value));
)" + timing_script(rounds, false, dir, fetch_url) +
           "</script>";
}

// ---- the bare program -------------------------------------------------------

void finish(WebKitURISchemeRequest* request, GBytes* body, const char* type) {
    // The stream reads from the bytes themselves, and the response is given their full length.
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
    // finish takes over the caller's reference to body; the stream keeps its own for as long as
    // WebKit reads it.
    g_bytes_unref(body);
}

// libcurl passes each chunk as size times count bytes; returning that full count lets the transfer
// go on.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

// The whole body of `url`, with bare libcurl.
std::string bare_fetch(const std::string& url) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // An empty proxy string turns off any proxy taken from the environment, so the loopback server
    // is reached directly.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // On a failed transfer the body holds only what arrived before the failure, possibly nothing.
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return body;
}

// /write?<path> writes the POST body to the file, /read?<path> answers the
// file, /fetch?<url> answers the body of the URL.
void answer_bare(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* query = std::strchr(uri, '?');
    char* unescaped = g_uri_unescape_string(query != nullptr ? query + 1 : "", nullptr);
    // g_uri_unescape_string gives null for an invalid escape, and that becomes an empty target.
    const std::string target = unescaped != nullptr ? unescaped : "";
    g_free(unescaped);
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path == "/write") {
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        // trunc empties the file first, so a shorter body leaves no old bytes behind.
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        // The body is copied in 1 MiB pieces, so a 64 MiB write takes 64 reads.
        std::vector<char> chunk(std::size_t{1} << 20);
        gssize n = 0;
        // A null body, a read error (-1) or the end of the stream (0) ends the loop; the write is
        // answered with an empty body in each case.
        while (body != nullptr &&
               (n = g_input_stream_read(body, chunk.data(), chunk.size(), nullptr, nullptr)) > 0) {
            file.write(chunk.data(), n);
        }
        if (body != nullptr) g_object_unref(body);
        return finish(request, g_bytes_new_static("", 0), "text/plain");
    }
    if (path == "/fetch") {
        // The string sits on the heap so the bytes can point at its buffer without a copy; the
        // free function deletes it when the last reference to the bytes goes.
        auto* body = new std::string(bare_fetch(target));
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
            body);
        return finish(request, bytes, "application/octet-stream");
    }
    // Any path other than /write and /fetch is answered as a read.
    gchar* content = nullptr;
    gsize size = 0;
    g_file_get_contents(target.c_str(), &content, &size, nullptr);
    // g_bytes_new_take takes over the buffer g_file_get_contents allocated, so it is freed with
    // the bytes.
    finish(request, g_bytes_new_take(content, size), "application/octet-stream");
}

Json run_bare(test::LoopbackHttpServer& server, OperationMeter& meter, const std::string& dir,
              const std::string& fetch_url, int rounds) {
    // registered is static, so the scheme and its security flags are set on the default context
    // only in the first call; later repeats reuse them.
    static bool registered = false;
    WebKitWebContext* context = webkit_web_context_get_default();
    if (!registered) {
        webkit_web_context_register_uri_scheme(context, "bare", &answer_bare, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
        registered = true;
    }
    server.serve_html("/bare.html", bare_page(dir, fetch_url, rounds));
    Json result;
    {
        BareWebView bare(1366, 768);
        // Each mark is answered with the meter's JSON as text; for "begin" that is null.
        bare.handle("mark", true, [&](JSCValue* message, WebKitScriptMessageReply* reply) {
            reply_with_text(reply, message, meter.step(text_of(message)).dump());
        });
        bare.handle("result", false, [&](JSCValue* message, WebKitScriptMessageReply*) {
            // The first report quits the main loop started below; a page that never reports leaves
            // gtk_main running.
            result = Json::parse(text_of(message));
            gtk_main_quit();
        });
        bare.load(server.url("/bare.html"));
        // gtk_main blocks while WebKit loads the page and every handler runs, and returns after
        // gtk_main_quit in the result handler.
        gtk_main();
    }
    return result;
}

// ---- figures ------------------------------------------------------------------

double largest(const std::vector<double>& values) {
    // 0 for no values, as median gives.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// "<kind> <operation> <MiB> <measure>" -> every value measured.
using Series = std::map<std::string, std::vector<double>>;

// Keys read kind, operation, size and measure, e.g. "bare write 16 ms"; every repeat appends to
// the same lists. Sizes absent from result, as in an error report, add nothing.
void collect(Series& into, const std::string& kind, const Json& result) {
    for (const char* mib : {"1", "16", "64"}) {
        if (!result.contains(mib)) continue;
        for (const auto& [operation, measures] : result.at(mib).items()) {
            for (const auto& [measure, values] : measures.items()) {
                for (const Json& value : values) {
                    into[kind + " " + operation + " " + mib + " " + measure].push_back(
                        value.get<double>());
                }
            }
        }
    }
}

}  // namespace
}  // namespace kt::bench

int main(int argc, char** argv) {
    using namespace kt;
    const int rounds = bench::option(argc, argv, "--rounds", 5);
    const int repeats = bench::option(argc, argv, "--repeats", 2);
    // The check comes before gtk_init, so nothing is opened when it fails.
    if (!test::program_page_available()) {
        std::fprintf(stderr, "neither Xvfb nor an X display\n");
        return 1;
    }
    gtk_init(nullptr, nullptr);
    // Set up once before bare_fetch makes any easy handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    test::TempDir dir;
    test::LoopbackHttpServer bare_server;
    test::LoopbackHttpServer body_server;
    test::HttpResponse body;
    body.content_type = "application/octet-stream";
    // 16 MiB of one repeated byte, the length each fetched body is checked against.
    body.body.assign(bench::kFetchBytes, '\x5a');
    body_server.serve("/body", std::move(body));
    const std::string fetch_url = body_server.url("/body");
    // One meter serves both programs and every repeat, so its one stall timeout runs through all
    // of them.
    bench::OperationMeter meter;
    bench::Series series;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        // Each repeat runs the bare program, then ours, so both take turns under the same load and
        // their figures pool in one series as "bare" and "ours".
        Json bare = bench::run_bare(bare_server, meter, dir.path().string(), fetch_url, rounds);
        if (bare.contains("error")) std::fprintf(stderr, "bare: %s\n", bare.dump().c_str());
        bench::collect(series, "bare", bare);
        test::ProgramPage program;
        // Each test_step name from the page goes to the same meter; the run has a ten-minute
        // limit.
        test::ProgramPageRun ours = program.run(
            bench::ours_page(dir.path().string(), fetch_url, rounds),
            [&](const Json& step) { return meter.step(step.get<std::string>()); },
            std::chrono::minutes(10));
        // A failed run is noted on stderr and still collected; collect adds only the sizes it
        // holds.
        if (!ours.reported || ours.report.contains("error")) {
            std::fprintf(stderr, "ours: %s\n", ours.report.dump().c_str());
        }
        bench::collect(series, "ours", ours.report);
    }

    // The bare program writes and reads with the same calls whatever the
    // page's form, so the array row is set against its write row.
    auto bare_of = [](const std::string& operation) {
        return operation == "writeArray" ? std::string("write") : operation;
    };
    // Rows in print order, each pairing the page's operation key with its label.
    const std::pair<std::string, const char*> rows[] = {
        {"read", "read_file (Uint8Array back)"},
        {"write", "write_file (Uint8Array in the arguments)"},
        {"writeArray", "write_file (array of numbers)"},
        {"fetch", "fetch_read_body (Uint8Array back)"},
    };
    // operator[] inserts an empty list for a key never measured, so a missing figure reads as an
    // empty list, whose median is 0.
    auto value = [&](const std::string& kind, const std::string& operation, const char* mib,
                     const char* measure) -> const std::vector<double>& {
        return series[kind + " " + operation + " " + mib + " " + measure];
    };
    std::printf("medians of %d rounds x %d repeats, ms: ours / bare (ours over bare)\n", rounds,
                repeats);
    std::printf("%-42s %24s %24s %24s\n", "", "1 MiB", "16 MiB", "64 MiB");
    for (const auto& [operation, label] : rows) {
        std::printf("%-42s", label);
        for (const char* mib : {"1", "16", "64"}) {
            const double ours = bench::median(value("ours", operation, mib, "ms"));
            const double bare = bench::median(value("bare", bare_of(operation), mib, "ms"));
            // A median of 0 on either side, from no figures, prints "-" instead of dividing; the
            // array write at 64 MiB, never measured, prints "-".
            if (ours == 0 || bare == 0) {
                std::printf(" %24s", "-");
            } else {
                // Ours 12.0 ms and bare 8.0 ms print 12.0 / 8.0 (1.50x).
                std::printf("   %7.1f / %6.1f (%4.2fx)", ours, bare, ours / bare);
            }
        }
        std::printf("\n");
    }
    std::printf(
        "\npeak memory over the baseline, median MiB, ours / bare (ours over the bytes moved)\n");
    for (const auto& [operation, label] : rows) {
        // The array row gets no memory line; each other row is set against the bare row of the
        // same operation.
        if (operation == "writeArray") continue;
        std::printf("%-42s", label);
        for (const char* mib : {"1", "16", "64"}) {
            const auto& ours = value("ours", operation, mib, "peakMiB");
            if (ours.empty()) {
                std::printf(" %24s", "-");
                continue;
            }
            // This ratio is ours over the MiB moved, not over bare: a 40 MiB peak while writing 16
            // MiB prints 2.50x.
            const double moved = std::atof(mib);
            std::printf("   %7.1f / %6.1f (%4.2fx)", bench::median(ours),
                        bench::median(value("bare", operation, mib, "peakMiB")),
                        bench::median(ours) / moved);
        }
        std::printf("\n");
    }
    // Stalls show the largest of all runs, not the median, so a single long stall is never hidden.
    std::printf("\nlongest main-thread stall, ms (largest of all runs), ours / bare\n");
    for (const auto& [operation, label] : rows) {
        std::printf("%-42s", label);
        for (const char* mib : {"1", "16", "64"}) {
            const auto& ours = value("ours", operation, mib, "stallMs");
            if (ours.empty()) {
                std::printf(" %24s", "-");
                continue;
            }
            std::printf("   %7.1f / %6.1f         ", bench::largest(ours),
                        bench::largest(value("bare", bare_of(operation), mib, "stallMs")));
        }
        std::printf("\n");
    }
    return 0;
}
