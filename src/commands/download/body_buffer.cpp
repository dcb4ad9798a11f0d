#include "src/commands/download/body_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "shell/support/allocation_failure.h"

namespace kt::download {
namespace {

// The size of a transparent huge page: capacities are multiples of it and
// mappings start on it, so that every part of the buffer can be backed by
// huge pages and a move takes whole page-table entries along.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t round_up(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() - kHugePage) shell::allocation_failure_stop(n);
    return (n + kHugePage - 1) / kHugePage * kHugePage;
}

// `size` bytes of address space that start on a huge-page boundary.
void* map_aligned(std::size_t size, int protection) {
    std::size_t span = size + kHugePage;
    void* raw = ::mmap(nullptr, span, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto begin = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > begin) ::munmap(raw, aligned - begin);
    std::size_t tail = (begin + span) - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

BodyBuffer::BodyBuffer(BodyBuffer&& other) noexcept
    : announced_(other.announced_)
    , data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0)) {}

BodyBuffer& BodyBuffer::operator=(BodyBuffer&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) ::munmap(data_, capacity_);
        announced_ = other.announced_;
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

BodyBuffer::~BodyBuffer() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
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
                              ? std::numeric_limits<std::size_t>::max() - kHugePage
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
    if (data_ == nullptr) {
        void* fresh = map_aligned(capacity, PROT_READ | PROT_WRITE);
        if (fresh == nullptr) shell::allocation_failure_stop(capacity);
        data_ = static_cast<std::uint8_t*>(fresh);
    } else {
        // In place when the address space after the buffer is free; else
        // moved onto a reserved range that starts on a huge-page boundary.
        void* moved = ::mremap(data_, capacity_, capacity, 0);
        if (moved == MAP_FAILED) {
            void* target = map_aligned(capacity, PROT_NONE);
            if (target == nullptr) shell::allocation_failure_stop(capacity);
            moved = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, target);
            if (moved == MAP_FAILED) shell::allocation_failure_stop(capacity);
        }
        data_ = static_cast<std::uint8_t*>(moved);
    }
    capacity_ = capacity;
    // Huge pages make first touch of fresh memory several times faster.
    ::madvise(data_, capacity_, MADV_HUGEPAGE);
}

}  // namespace kt::download
