#include "shell/gtk/request_body.h"

#include <algorithm>
#include <memory>

namespace kt::shell::gtk {
namespace {

constexpr std::size_t kFirstBuffer = std::size_t{1} << 20;

struct BodyRead {
    GObjectPtr<GInputStream> stream;
    std::size_t limit = 0;
    RequestBodyDone done;
    std::vector<std::uint8_t> data;
    std::size_t filled = 0;
};

void read_more(std::unique_ptr<BodyRead> read);

void on_read(GObject* source, GAsyncResult* result, gpointer user_data) {
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(user_data));
    GError* error = nullptr;
    const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (count < 0) {
        GErrorPtr owned(error);
        return read->done(std::unexpected("the request's body could not be read: " +
                                          std::string(owned ? owned->message : "")));
    }
    if (count == 0) {
        read->data.resize(read->filled);
        return read->done(std::move(read->data));
    }
    read->filled += static_cast<std::size_t>(count);
    read_more(std::move(read));
}

void read_more(std::unique_ptr<BodyRead> read) {
    if (read->filled > read->limit) {
        return read->done(std::unexpected("the call's body holds more than " +
                                          std::to_string(read->limit) + " bytes"));
    }
    if (read->filled == read->data.size()) {
        // One byte past the limit shows a body that is too long.
        const std::size_t grown =
            std::min(std::max(read->data.size() * 2, kFirstBuffer), read->limit + 1);
        read->data.resize(grown);
    }
    BodyRead* raw = read.get();
    g_input_stream_read_async(raw->stream.get(), raw->data.data() + raw->filled,
                              raw->data.size() - raw->filled, G_PRIORITY_DEFAULT, nullptr, &on_read,
                              read.release());
}

}  // namespace

void read_request_body(GObjectPtr<GInputStream> stream, std::size_t size_hint, std::size_t limit,
                       RequestBodyDone done) {
    if (!stream) return done(std::vector<std::uint8_t>());
    auto read = std::make_unique<BodyRead>();
    read->stream = std::move(stream);
    read->limit = limit;
    read->done = std::move(done);
    // The announced length and one byte more, which a body as long as it
    // announced leaves unused.
    if (size_hint > 0) read->data.resize(std::min(size_hint, limit) + 1);
    read_more(std::move(read));
}

}  // namespace kt::shell::gtk
