#include <windows.h>

#include "shell/support/system_thread_name.h"
#include "shell/support/windows/wide_text.h"

namespace kt::shell {
namespace {

// Windows 10 1607 and later have it; looked up so that an older system
// simply leaves its threads unnamed.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

SetThreadDescriptionFunction find_set_thread_description() {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    auto address = ::GetProcAddress(kernel, "SetThreadDescription");
    return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void*>(address));
}

}  // namespace

void set_system_thread_name(std::string_view name) {
    static const SetThreadDescriptionFunction set_description = find_set_thread_description();
    if (set_description == nullptr) return;
    auto wide = wide_from_utf8(name);
    if (!wide) return;
    set_description(::GetCurrentThread(), wide->c_str());
}

}  // namespace kt::shell
