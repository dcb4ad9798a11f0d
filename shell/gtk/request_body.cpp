#include "shell/gtk/request_body.h"

#include <algorithm>
#include <memory>

#include "shell/support/memory_advice.h"

namespace kt::shell::gtk {
namespace {

// The buffer holds room for this much at first when no length is known,
// and is filled this much at a time: each piece is made ready (zeroed)
// just before the stream fills it, so that memory is touched once, as it
// is read, not for room that is never used.
constexpr std::size_t kFirstCapacity = std::size_t{1} << 20;
constexpr std::size_t kPiece = std::size_t{4} << 20;

struct BodyRead {
    GObjectPtr<GInputStream> stream;
    std::size_t limit = 0;
    RequestBodyDone done;
    std::vector<std::uint8_t> data;
    std::size_t filled = 0;
};

// Room for `capacity` bytes, the first `filled` kept, in a fresh buffer in
// huge pages where the system has them.
void make_room(std::vector<std::uint8_t>& data, std::size_t filled, std::size_t capacity) {
    std::vector<std::uint8_t> bigger = room_in_huge_pages(capacity);
    bigger.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(filled));
    data = std::move(bigger);
}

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
    std::vector<std::uint8_t>& data = read->data;
    if (read->filled == data.size()) {
        // One byte past the limit shows a body that is too long.
        if (data.size() == data.capacity()) {
            make_room(data, read->filled,
                      std::min(std::max(data.capacity() * 2, kFirstCapacity), read->limit + 1));
        }
        data.resize(std::min(data.size() + kPiece, data.capacity()));
    }
    BodyRead* raw = read.get();
    g_input_stream_read_async(raw->stream.get(), data.data() + raw->filled,
                              data.size() - raw->filled, G_PRIORITY_DEFAULT, nullptr, &on_read,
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
    // The expected length and one byte more, which a body as long as that
    // leaves unused.
    if (size_hint > 0) make_room(read->data, 0, std::min(size_hint, limit) + 1);
    read_more(std::move(read));
}

}  // namespace kt::shell::gtk
