#pragma once

// Building the application context on a thread of its own, with an 8 MiB
// stack.

#include <pthread.h>

#include <expected>
#include <functional>
#include <string_view>

#include "shell/context/app_context.h"

namespace kt::host {

// The context-creation thread's name (the system keeps its first 15 bytes).
inline constexpr std::string_view kContextThreadName = "kestrin-context: shell app setup";
inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

using ContextBuilder = std::function<shell::AppContext()>;
using ThreadCreator = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

enum class ContextFailure {
    thread_not_created,  // with the system's error number
    build_failed,        // building ended in a fatal error on the thread
};

struct ContextThreadError {
    ContextFailure failure;
    int system_error = 0;
};

// Runs `build` on the new thread and waits for it without a time limit.
std::expected<shell::AppContext, ContextThreadError> build_context_on_thread(
    ContextBuilder build, ThreadCreator create_thread = &pthread_create);

}  // namespace kt::host
