#include "src/commands/download/body_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "shell/support/allocation_failure.h"
#include "src/commands/download/body_memory.h"

namespace kt::download {
namespace {

std::size_t round_up(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() - kBodyPageBytes)
        shell::allocation_failure_stop(n);
    return (n + kBodyPageBytes - 1) / kBodyPageBytes * kBodyPageBytes;
}

}  // namespace

BodyBuffer::BodyBuffer(BodyBuffer&& other) noexcept
    : announced_(other.announced_)
    , data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0)) {}

BodyBuffer& BodyBuffer::operator=(BodyBuffer&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) unmap_body_memory(data_, capacity_);
        announced_ = other.announced_;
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
    if (bytes.empty()) return;
    if (bytes.size() > capacity_ - size_) {
        if (bytes.size() > std::numeric_limits<std::size_t>::max() - size_) {
            shell::allocation_failure_stop(bytes.size());
        }
        grow(size_ + bytes.size());
    }
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

std::size_t BodyBuffer::next_capacity(std::size_t needed) const noexcept {
    if (capacity_ == 0) {
        // The first reservation: what the response announced, within bounds.
        std::size_t hint = announced_ ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                            *announced_, kMaxReserveFromAnnounced))
                                      : 0;
        return std::max(needed, hint);
    }
    std::size_t doubled = capacity_ > std::numeric_limits<std::size_t>::max() / 2
                              ? std::numeric_limits<std::size_t>::max() - kBodyPageBytes
                              : capacity_ * 2;
    std::size_t target = std::max(needed, doubled);
    // Growing to the announced length is enough while the body keeps to it.
    if (announced_ && *announced_ >= needed && *announced_ < target) {
        target = static_cast<std::size_t>(*announced_);
    }
    return target;
}

void BodyBuffer::grow(std::size_t needed) {
    std::size_t capacity = round_up(next_capacity(needed));
    std::uint8_t* grown = data_ == nullptr ? map_body_memory(capacity)
                                           : grow_body_memory(data_, size_, capacity_, capacity);
    if (grown == nullptr) shell::allocation_failure_stop(capacity);
    data_ = grown;
    capacity_ = capacity;
}

}  // namespace kt::download
