/*
 * Reads the body of a response whose head is already in, pulling bytes from its transfer into
 * sinks. Each read loops on the transfer until the body ends or the sink wants no more. A transfer
 * may hand over more than a chunk's limit, so read_chunk keeps the excess in carry_, and each read
 * hands carry_ over first. ended_ keeps the transfer's report that the body ended.
 */
#include "shell/net/http_response.h"

#include <algorithm>

#include "shell/net/transfer.h"
#include "shell/support/memory_advice.h"

namespace kt::shell {
namespace {

class VectorSink final : public HttpBodySink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& bytes, std::size_t limit = SIZE_MAX)
        : bytes_(bytes), limit_(limit) {}
    void append(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    // Checked only between transfer reads, so the vector can pass limit_ by up to one delivered
    // piece. read_chunk trims it back.
    bool wants_more() const override { return bytes_.size() < limit_; }

private:
    std::vector<std::uint8_t>& bytes_;
    std::size_t limit_;
};

// Takes bytes up to a bound; past it, nothing more.
class BoundedSink final : public HttpBodySink {
public:
    BoundedSink(std::vector<std::uint8_t>& bytes, std::size_t max_bytes)
        : bytes_(bytes), max_bytes_(max_bytes) {}
    void append(std::span<const std::uint8_t> bytes) override {
        // Comparing against the room left, not a sum of sizes, keeps the test from overflowing.
        // Once over, every later piece is dropped.
        if (overflowed_ || bytes.size() > max_bytes_ - bytes_.size()) {
            overflowed_ = true;
            return;
        }
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    bool wants_more() const override { return !overflowed_; }
    bool overflowed() const noexcept { return overflowed_; }

private:
    std::vector<std::uint8_t>& bytes_;
    std::size_t max_bytes_;
    bool overflowed_ = false;
};

}  // namespace

HttpResponse::HttpResponse(std::unique_ptr<detail::Transfer> transfer, HttpResponseHead head)
    : transfer_(std::move(transfer)), head_(std::move(head)) {}

HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

std::expected<bool, HttpError> HttpResponse::read_body(HttpBodySink& sink) {
    // Bytes left over by an earlier read_chunk go first, so none are lost or reordered.
    if (!carry_.empty()) {
        sink.append(carry_);
        carry_.clear();
    }
    while (!ended_ && sink.wants_more()) {
        auto ended = transfer_->read_body(sink);
        if (!ended) return std::unexpected(ended.error());
        ended_ = *ended;
    }
    return ended_;
}

std::expected<std::optional<std::vector<std::uint8_t>>, HttpError> HttpResponse::read_chunk(
    std::size_t max_bytes) {
    // A zero limit is raised to one. Otherwise the loop would stop at once and an empty chunk
    // would look like the end of the body.
    max_bytes = std::max<std::size_t>(max_bytes, 1);
    std::vector<std::uint8_t> chunk = std::move(carry_);
    carry_.clear();
    VectorSink sink(chunk, max_bytes);
    while (!ended_ && sink.wants_more()) {
        auto ended = transfer_->read_body(sink);
        if (!ended) return std::unexpected(ended.error());
        ended_ = *ended;
    }
    if (chunk.size() > max_bytes) {
        carry_.assign(chunk.begin() + static_cast<std::ptrdiff_t>(max_bytes), chunk.end());
        chunk.resize(max_bytes);
    }
    // The chunk is empty only once the transfer has ended, since the loop otherwise runs until at
    // least one byte is in. So none marks the end of the body.
    if (chunk.empty()) return std::optional<std::vector<std::uint8_t>>();
    return std::optional<std::vector<std::uint8_t>>(std::move(chunk));
}

std::expected<std::vector<std::uint8_t>, HttpError> HttpResponse::read_all(std::size_t max_bytes) {
    HttpError too_long{HttpErrorKind::body, transfer_->url()};
    // An announced length over the limit fails before any byte is read. A body with no announced
    // length, or longer than announced, is caught by the bounded sink.
    if (head_.content_length && *head_.content_length > max_bytes) return std::unexpected(too_long);
    std::vector<std::uint8_t> bytes;
    if (head_.content_length && *head_.content_length > 0) {
        // Room for the announced body at once, in huge pages: no copy as
        // it grows, and first touch of its memory is cheap.  A body longer
        // than announced grows past it as any other.
        bytes = room_in_huge_pages(static_cast<std::size_t>(*head_.content_length));
    }
    BoundedSink sink(bytes, max_bytes);
    auto ended = read_body(sink);
    if (!ended) return std::unexpected(ended.error());
    if (sink.overflowed()) return std::unexpected(too_long);
    return bytes;
}

void HttpResponse::cancel() const noexcept {
    if (transfer_) transfer_->cancel_client();
}

}  // namespace kt::shell
