#include "src/commands/download/body_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "src/commands/download/body_memory.h"

namespace kt::download {
namespace {

// `n` is at most the buffer's limit, far below the top of size_t.
std::size_t round_up(std::size_t n) {
    return (n + kBodyPageBytes - 1) / kBodyPageBytes * kBodyPageBytes;
}

}  // namespace

BodyBuffer::BodyBuffer(BodyBuffer&& other) noexcept
    : announced_(other.announced_)
    , limit_(other.limit_)
    , fits_(other.fits_)
    , data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0)) {}

BodyBuffer& BodyBuffer::operator=(BodyBuffer&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) unmap_body_memory(data_, capacity_);
        announced_ = other.announced_;
        limit_ = other.limit_;
        fits_ = other.fits_;
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

BodyBuffer::~BodyBuffer() {
    if (data_ != nullptr) unmap_body_memory(data_, capacity_);
}

void BodyBuffer::append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !fits_) return;
    if (bytes.size() > limit_ - size_) {
        fits_ = false;
        return;
    }
    if (bytes.size() > capacity_ - size_ && !grow(size_ + bytes.size())) {
        fits_ = false;
        return;
    }
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

std::size_t BodyBuffer::next_capacity(std::size_t needed) const noexcept {
    // `needed` is within the limit, so capacities stay far below the top
    // of size_t.
    std::size_t target = needed;
    if (capacity_ == 0) {
        // The first reservation: what the response announced, within bounds.
        if (announced_) {
            target = std::max<std::size_t>(
                needed, std::min<std::uint64_t>(*announced_, kMaxReserveFromAnnounced));
        }
    } else {
        target = std::max(needed, capacity_ * 2);
        // Growing to the announced length is enough while the body keeps to it.
        if (announced_ && *announced_ >= needed && *announced_ < target) {
            target = static_cast<std::size_t>(*announced_);
        }
    }
    return std::min(target, limit_);
}

bool BodyBuffer::grow(std::size_t needed) {
    std::size_t capacity = round_up(next_capacity(needed));
    std::uint8_t* grown = data_ == nullptr ? map_body_memory(capacity)
                                           : grow_body_memory(data_, size_, capacity_, capacity);
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

}  // namespace kt::download
