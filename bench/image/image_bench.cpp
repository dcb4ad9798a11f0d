// plugin:image|from_bytes of a 4000 x 3000 PNG, from the call to its
// answer (the arguments read, the decode within the image bound, the
// resource kept), beside GdkPixbuf decoding the same PNG directly, in
// alternating rounds of one run.  The call with its bytes as JSON
// numbers is shown for scale.
//
//   image_bench [--rounds N] [--alpha]
//
// The picture is photo-like (smooth shading with a little noise), RGB
// unless --alpha is given.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/app/app_handle.h"
#include "shell/app/core/core_plugins.h"
#include "tests/support/recording_reply.h"
#include "tests/support/test_app.h"

namespace {

using kt::Json;

using Clock = std::chrono::steady_clock;

// The process's CPU time (every thread), in ms: on a busy machine it
// shows the work done where the wall time shows mostly the waiting.
double cpu_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    double wall_ms;
    double cpu_ms;
};

class Stopwatch {
public:
    Timing elapsed() const {
        return {std::chrono::duration<double, std::milli>(Clock::now() - wall_).count(),
                cpu_ms() - cpu_};
    }

private:
    Clock::time_point wall_ = Clock::now();
    double cpu_ = cpu_ms();
};

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

std::vector<std::uint8_t> make_png(bool alpha) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, kWidth, kHeight);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        guint8* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 29);  // 0..7
            guint8* pixel = row + static_cast<std::size_t>(x) * channels;
            pixel[0] = static_cast<guint8>((x * 255 / kWidth + grain) & 0xff);
            pixel[1] = static_cast<guint8>((y * 255 / kHeight + grain) & 0xff);
            pixel[2] = static_cast<guint8>(((x + y) / 32 + grain) & 0xff);
            if (alpha) pixel[3] = static_cast<guint8>(255 - (grain & 3));
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
        std::fprintf(stderr, "cannot make the PNG: %s\n", error->message);
        std::exit(1);
    }
    std::vector<std::uint8_t> png(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return png;
}

// GdkPixbuf alone: a loader given the whole PNG at once.
Timing bare_decode(const std::vector<std::uint8_t>& png) {
    const Stopwatch watch;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
                    gdk_pixbuf_loader_close(loader, &error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) != kWidth) {
        std::fprintf(stderr, "the bare decode failed\n");
        std::exit(1);
    }
    g_object_unref(loader);
    return watch.elapsed();
}

// The plugin's command as the bridge hands it over, with the PNG as the
// call's byte payload (the page's Uint8Array) or as a JSON list of byte
// numbers.  The time ends with the answer; the image is closed, and the
// call's arguments released, before the next round starts.
Timing plugin_decode(kt::shell::Plugin& image, kt::test::TestApp& app,
                     const std::vector<std::uint8_t>& png, bool as_json) {
    kt::shell::CallArguments arguments;
    if (as_json) {
        arguments = Json{{"bytes", Json(png)}};
    } else {
        arguments = png;
    }
    auto call = kt::test::make_test_call("plugin:image|from_bytes", std::move(arguments));
    const Stopwatch watch;
    image.commands().dispatch("from_bytes", std::move(call.call), app);
    auto reply = call.sink->wait(std::chrono::seconds(60));
    const Timing elapsed = watch.elapsed();
    if (!reply || !reply->success) {
        std::fprintf(stderr, "from_bytes failed: %s\n", reply ? reply->json.c_str() : "no answer");
        std::exit(1);
    }
    app.resources().close(reply->value().get<kt::shell::ResourceId>());
    app.runtime().wait_idle();
    return elapsed;
}

// Runs `decode` on a worker of the application's run time, where the
// command runs too, so that both meet the same memory allocator.
template <class Decode>
Timing on_worker(kt::test::TestApp& app, Decode decode) {
    Timing timing{};
    app.runtime().spawn([&] { timing = decode(); });
    app.runtime().wait_idle();
    return timing;
}

double median(std::vector<Timing> values, double Timing::*which) {
    std::sort(values.begin(), values.end(),
              [which](const Timing& a, const Timing& b) { return a.*which < b.*which; });
    return values[values.size() / 2].*which;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    bool alpha = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--alpha") == 0) alpha = true;
    }
    const std::vector<std::uint8_t> png = make_png(alpha);

    kt::test::TestApp app;
    std::unique_ptr<kt::shell::Plugin> image;
    for (auto& plugin : kt::shell::make_core_plugins()) {
        if (plugin->name() == "image") image = std::move(plugin);
    }
    if (!image || !image->initialize(app, Json())) {
        std::fprintf(stderr, "no image group\n");
        return 1;
    }

    // One of each first, so that all start warm.
    auto bare_round = [&] { return on_worker(app, [&] { return bare_decode(png); }); };
    bare_round();
    plugin_decode(*image, app, png, false);
    plugin_decode(*image, app, png, true);
    std::vector<Timing> bare, ours, ours_json;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(bare_round());
        ours.push_back(plugin_decode(*image, app, png, false));
        ours_json.push_back(plugin_decode(*image, app, png, true));
    }
    std::printf("PNG %d x %d %s, %zu bytes, %d rounds\n", kWidth, kHeight, alpha ? "RGBA" : "RGB",
                png.size(), rounds);
    std::printf("%-34s %14s %14s\n", "contender", "median wall ms", "median cpu ms");
    auto row = [](const char* name, const std::vector<Timing>& timings) {
        std::printf("%-34s %14.1f %14.1f\n", name, median(timings, &Timing::wall_ms),
                    median(timings, &Timing::cpu_ms));
    };
    row("bare GdkPixbuf loader", bare);
    row("image|from_bytes", ours);
    row("image|from_bytes, bytes as JSON", ours_json);
    return 0;
}
