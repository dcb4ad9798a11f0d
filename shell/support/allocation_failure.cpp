// The allocation-failure stop.  Every C++ allocation of the program goes
// through these replacements of the global allocation functions: when one
// cannot be satisfied, the process writes
//     memory allocation of <N> bytes failed
// to standard error and aborts at once.  Nothing is unwound or released and
// no caller learns of it, not even the callers of the nothrow forms.
//
// Linked as an object library into every executable, so that the
// replacements are always the ones the linker picks.

#include <cstdlib>
#include <new>

#include "shell/support/aligned_memory.h"
#include "shell/support/allocation_failure.h"
#include "shell/support/standard_error.h"

namespace kt::shell {

[[noreturn]] void allocation_failure_stop(std::size_t size) noexcept {
    // No allocation from here on: the message is put together on the stack.
    static constexpr char kHead[] = "memory allocation of ";
    static constexpr char kTail[] = " bytes failed\n";
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size != 0);
    char line[sizeof kHead + sizeof digits + sizeof kTail];
    std::size_t n = 0;
    for (const char* s = kHead; *s != '\0'; ++s) line[n++] = *s;
    while (p != end) line[n++] = *p++;
    for (const char* s = kTail; *s != '\0'; ++s) line[n++] = *s;
    kt::shell::write_standard_error({line, n});
    std::abort();
}

}  // namespace kt::shell

namespace {

void* allocate(std::size_t size) noexcept {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) kt::shell::allocation_failure_stop(size);
    return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    void* p = kt::shell::allocate_aligned(size == 0 ? 1 : size, align);
    if (p == nullptr) kt::shell::allocation_failure_stop(size);
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t al) {
    return allocate_aligned(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return allocate_aligned(size, al);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, al);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    kt::shell::release_aligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    kt::shell::release_aligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    kt::shell::release_aligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    kt::shell::release_aligned(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    kt::shell::release_aligned(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    kt::shell::release_aligned(p);
}
