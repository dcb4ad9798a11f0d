#include "src/host/context_thread.h"

#include <optional>

#include "shell/support/fatal.h"

namespace kt::host {
namespace {

struct ThreadWork {
    ContextBuilder build;
    std::optional<shell::AppContext> result;
};

void* context_thread_main(void* arg) {
    auto* work = static_cast<ThreadWork*>(arg);
    shell::set_current_thread_name(std::string(kContextThreadName));
    try {
        work->result.emplace(work->build());
    } catch (const shell::FatalError&) {
        // The thread's report is already written; the host sees no result.
    }
    return nullptr;
}

}  // namespace

std::expected<shell::AppContext, ContextThreadError> build_context_on_thread(
    ContextBuilder build, ThreadCreator create_thread) {
    ThreadWork work{std::move(build), std::nullopt};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Reserved, not committed: the pages are touched only as the stack grows.
    pthread_attr_setstacksize(&attributes, kContextThreadStackBytes);
    pthread_t thread;
    int rc = create_thread(&thread, &attributes, &context_thread_main, &work);
    pthread_attr_destroy(&attributes);
    if (rc != 0) return std::unexpected(ContextThreadError{ContextFailure::thread_not_created, rc});

    pthread_join(thread, nullptr);
    if (!work.result) return std::unexpected(ContextThreadError{ContextFailure::build_failed, 0});
    return std::move(*work.result);
}

}  // namespace kt::host
