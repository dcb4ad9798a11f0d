// download_file against its references on a large body from a loopback
// server: `curl -o`, and a bare libcurl program that holds the whole body
// in memory (an ordinary growing buffer, and an anonymous mapping with
// MADV_HUGEPAGE) before writing it in one pass, and, for scale, a bare
// libcurl program that writes each piece as it arrives.
//
//   download_bench [--size-mib N] [--rounds R] [--vector-rounds V] [--dir DIR]
//                  [--no-warmup]
//
// Each contender runs in a process of its own, so that its peak resident
// memory (VmHWM, from wait4) is its own.  R rounds (default 5) alternate
// between curl, the mapping reference and download_file; the slow vector
// reference runs V times (default 2) after them.  The table shows the best
// and the median time of each, and every run, whose spread tells how far
// one run can be from another on this machine.
// The output file is removed before every run, so no contender finds the
// page cache of another.
//
// First touch of fresh memory dominates a whole-body download, and its
// cost depends on what ran before: in a virtual machine memory that the
// guest has never used is backed by the host only then, and after a run
// that left memory in small pieces the kernel must assemble huge pages
// anew.  Unless --no-warmup is given, the driver therefore touches and
// frees a few times the body size once at the start, and before every run
// touches and frees twice the body size in huge pages (room for the body
// and for the page cache of the file), so that each contender starts from
// the same state; the order of the contenders rotates from round to round
// as well.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/download/whole_body_references.h"
#include "shell/runtime/async_runtime.h"
#include "src/commands/download/download_task.h"
#include "tests/support/recording_reply.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

struct Contender {
    std::string name;
    std::vector<std::string> command;  // {"@mode"} for a mode of this program
    bool whole_body_reference = false;
    bool under_test = false;
    // Runs after the interleaved rounds: slow, and it leaves memory in
    // small pieces for whatever follows it.
    bool runs_apart = false;
};

struct Run {
    double seconds = 0;
    double peak_mib = 0;
    bool ok = false;
};

// download_file as the command table starts it: a task on the shared run
// time, answered through the reply channel.
int run_download_file(const std::string& url, const std::string& path) {
    auto [call, sink] =
        kt::test::make_test_call("download_file", kt::Json{{"url", url}, {"path", path}});
    kt::shell::AsyncRuntime::shared().spawn(
        [call = std::move(call)]() mutable { kt::download::download_task(std::move(call)); });
    auto reply = sink->wait(600s);
    if (!reply || !reply->success) {
        std::fprintf(stderr, "download_file failed: %s\n",
                     reply ? reply->json.c_str() : "no reply");
        return 1;
    }
    return 0;
}

int run_mode(const std::string& mode, const std::string& url, const std::string& path) {
    if (mode == "download_file") return run_download_file(url, path);
    if (mode == "vector") {
        return kt::bench::run_whole_body_reference(kt::bench::ReferenceBuffer::growing_vector, url,
                                                   path);
    }
    if (mode == "streaming") {
        return kt::bench::run_whole_body_reference(kt::bench::ReferenceBuffer::streaming, url,
                                                   path);
    }
    if (mode == "hugepage") {
        return kt::bench::run_whole_body_reference(kt::bench::ReferenceBuffer::hugepage_mapping,
                                                   url, path);
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}

Run measure(const Contender& contender, const std::string& url, const std::string& path) {
    std::vector<std::string> argv;
    if (contender.command.front().starts_with("@")) {
        argv = {"/proc/self/exe", "--mode", contender.command.front().substr(1), url, path};
    } else {
        argv = contender.command;
        argv.push_back(path);
        argv.push_back(url);
    }
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    std::filesystem::remove(path);
    auto started = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::execv(raw[0], raw.data());
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The file holds the generated body: its size, and a sample of its bytes.
bool verify(const std::string& path, std::uint64_t size) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) != size || error) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (std::uint64_t offset = 0; offset < size && ok; offset += size / 97 + 1) {
        unsigned char byte = 0;
        ok = ::pread(fd, &byte, 1, static_cast<off_t>(offset)) == 1 &&
             byte == kt::test::pattern_byte(offset);
    }
    ::close(fd);
    return ok;
}

void warm_memory(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    ::madvise(p, bytes, MADV_HUGEPAGE);
    std::memset(p, 1, bytes);
    ::munmap(p, bytes);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--mode") return run_mode(args[1], args[2], args[3]);

    std::uint64_t size_mib = 1024;
    int rounds = 5;
    int apart_rounds = 2;
    std::string dir_option;
    bool warmup = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size-mib" && i + 1 < args.size())
            size_mib = std::stoull(args[++i]);
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::stoi(args[++i]);
        else if (args[i] == "--vector-rounds" && i + 1 < args.size())
            apart_rounds = std::stoi(args[++i]);
        else if (args[i] == "--dir" && i + 1 < args.size())
            dir_option = args[++i];
        else if (args[i] == "--no-warmup")
            warmup = false;
        else {
            std::fprintf(
                stderr,
                "usage: download_bench [--size-mib N] [--rounds R] [--vector-rounds V] [--dir DIR] "
                "[--no-warmup]\n");
            return 2;
        }
    }
    const std::uint64_t size = size_mib << 20;

    kt::test::TempDir temp;
    std::string dir = dir_option.empty() ? temp.path().string() : dir_option;
    std::string path = dir + "/download_bench.out";

    kt::test::ScriptedHttpServer server;
    kt::test::ScriptedResponse body;
    body.generated_body_bytes = size;
    server.on("/body", body);
    std::string url = server.url("/body");

    std::vector<Contender> contenders = {
        {"curl -o", {"/usr/bin/curl", "-s", "--noproxy", "*", "-o"}, false, false},
        {"bare libcurl, vector", {"@vector"}, true, false, true},
        {"bare libcurl, MADV_HUGEPAGE", {"@hugepage"}, true, false},
        {"download_file", {"@download_file"}, false, true},
        // For scale: what holding none of the body in memory costs.
        {"bare libcurl, streaming", {"@streaming"}, false, false},
    };
    if (warmup) warm_memory(static_cast<std::size_t>(size) * 3);

    std::vector<std::size_t> interleaved, apart;
    for (std::size_t c = 0; c < contenders.size(); ++c) {
        (contenders[c].runs_apart ? apart : interleaved).push_back(c);
    }
    std::vector<std::vector<Run>> runs(contenders.size());
    auto run_once = [&](std::size_t c) {
        std::filesystem::remove(path);
        if (warmup) warm_memory(2 * static_cast<std::size_t>(size) + (std::size_t{64} << 20));
        Run run = measure(contenders[c], url, path);
        run.ok = run.ok && verify(path, size);
        runs[c].push_back(run);
    };
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < interleaved.size(); ++k) {
            run_once(interleaved[(k + static_cast<std::size_t>(round)) % interleaved.size()]);
        }
    }
    for (std::size_t c : apart) {
        for (int round = 0; round < apart_rounds; ++round) run_once(c);
    }
    std::filesystem::remove(path);

    std::printf("body %llu MiB from 127.0.0.1, %d rounds%s\n\n",
                static_cast<unsigned long long>(size_mib), rounds, warmup ? "" : ", no warm-up");
    std::printf("%-30s %9s %9s %12s %6s  %s\n", "contender", "best s", "median s", "peak MiB", "ok",
                "every run, in order (s)");
    // The best whole-body reference is the one with the lower median.
    double reference_best = 0, reference_median = 1e30;
    double under_test_best = 0, under_test_median = 0, under_test_peak = 0;
    bool all_ok = true;
    for (std::size_t c = 0; c < contenders.size(); ++c) {
        std::vector<double> seconds, peaks;
        bool ok = true;
        for (const Run& r : runs[c]) {
            seconds.push_back(r.seconds);
            peaks.push_back(r.peak_mib);
            ok = ok && r.ok;
        }
        all_ok = all_ok && ok;
        double best = *std::min_element(seconds.begin(), seconds.end());
        double middle = median(seconds);
        double peak = *std::max_element(peaks.begin(), peaks.end());
        std::string every;
        for (double t : seconds) {
            if (!every.empty()) every += ' ';
            every += std::to_string(t).substr(0, 5);
        }
        std::printf("%-30s %9.3f %9.3f %12.1f %6s  %s\n", contenders[c].name.c_str(), best, middle,
                    peak, ok ? "yes" : "NO", every.c_str());
        if (contenders[c].whole_body_reference && middle < reference_median) {
            reference_median = middle;
            reference_best = best;
        }
        if (contenders[c].under_test) {
            under_test_best = best;
            under_test_median = middle;
            under_test_peak = peak;
        }
    }
    // Judged on the medians: on a shared machine a single run is often
    // lucky or unlucky with memory, and the best run says more about luck.
    double ratio = under_test_median / reference_median;
    double peak_goal = 1.05 * static_cast<double>(size_mib) + 32.0;
    std::printf(
        "\ndownload_file / best whole-body reference: median %.2f (goal <= 1.20), best %.2f\n",
        ratio, under_test_best / reference_best);
    std::printf("download_file peak memory: %.1f MiB (goal <= %.1f MiB)\n", under_test_peak,
                peak_goal);
    return all_ok && ratio <= 1.2 && under_test_peak <= peak_goal ? 0 : 1;
}
