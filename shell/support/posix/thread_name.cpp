#include <pthread.h>

#include <string>

#include "shell/support/system_thread_name.h"

namespace kt::shell {
namespace {

// Linux keeps 15 bytes and the terminating NUL.
constexpr std::size_t kSystemThreadNameBytes = 15;

}  // namespace

void set_system_thread_name(std::string_view name) {
    std::string truncated(name.substr(0, kSystemThreadNameBytes));
    pthread_setname_np(pthread_self(), truncated.c_str());
}

}  // namespace kt::shell
