#pragma once

// The whole response body in memory, in one range of pages of its own
// (body_memory.h) that grows in place or, on Linux, by moving its pages
// (mremap), never by copying them.  Only the bytes received are backed by
// memory, so peak use stays at one copy of the body.
//
// The announced length is only a hint, and an untrusted one: at most
// kMaxReserveFromAnnounced is reserved from it up front, and the buffer
// grows past that as bytes arrive, up to its limit (kMaxBodyBytes unless
// given).  A body that would pass the limit, or that memory cannot be had
// for, does not fit: the buffer takes nothing more from then on, and the
// download fails as a body that could not be read, rather than the
// process ending.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "shell/net/http_body_sink.h"

namespace kt::download {

class BodyBuffer final : public shell::HttpBodySink {
public:
    static constexpr std::size_t kMaxReserveFromAnnounced = std::size_t{64} << 20;
    // The most that one download holds: 4 GiB.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{4} << 30;

    explicit BodyBuffer(std::optional<std::uint64_t> announced_length = std::nullopt,
                        std::size_t limit = kMaxBodyBytes) noexcept
        : announced_(announced_length), limit_(limit) {}
    BodyBuffer(BodyBuffer&& other) noexcept;
    BodyBuffer& operator=(BodyBuffer&& other) noexcept;
    ~BodyBuffer() override;

    void append(std::span<const std::uint8_t> bytes) override;
    bool wants_more() const override { return fits_; }

    // False once a piece did not fit (past the limit, or no memory for it):
    // the bytes held are then not the body.
    bool fits() const noexcept { return fits_; }

    std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }
    std::size_t size() const noexcept { return size_; }
    // Address space mapped so far (not all of it backed by memory).
    std::size_t capacity() const noexcept { return capacity_; }

private:
    // False when the memory could not be had.
    bool grow(std::size_t needed);
    std::size_t next_capacity(std::size_t needed) const noexcept;

    std::optional<std::uint64_t> announced_;
    std::size_t limit_;
    bool fits_ = true;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace kt::download
