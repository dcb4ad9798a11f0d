#include "shell/support/system_random.h"

#include <windows.h>

#include <string>

#include "shell/support/fatal.h"
#include "shell/support/os_error.h"

namespace kt::shell {
namespace {

// The system's generator behind every other random API of Windows; it
// cannot fail once found.  No header declares it: bcryptprimitives.dll
// exports it.
using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

ProcessPrngFunction find_process_prng() {
    HMODULE module =
        ::LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        raise_fatal("cannot load the system's random source",
                    os_error_text(static_cast<int>(::GetLastError())));
    }
    auto address = ::GetProcAddress(module, "ProcessPrng");
    if (address == nullptr) {
        raise_fatal("cannot find the system's random source",
                    os_error_text(static_cast<int>(::GetLastError())));
    }
    return reinterpret_cast<ProcessPrngFunction>(reinterpret_cast<void*>(address));
}

}  // namespace

void fill_system_random(std::span<std::uint8_t> out) {
    static const ProcessPrngFunction process_prng = find_process_prng();
    if (!process_prng(out.data(), out.size())) {
        raise_fatal("cannot read the system's random source");
    }
}

}  // namespace kt::shell
