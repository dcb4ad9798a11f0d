// The application context is built on a thread of its own that is asked
// for, and gets, an 8 MiB stack.

#include "src/host/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <optional>
#include <string>

#include "src/config/app_context.h"

namespace kt::host {
namespace {

constexpr std::size_t kEightMebibytes = 8'388'608;

// What the thread creator was given; a creator is a plain function, so it
// reports through these.
int creations = 0;
std::optional<std::size_t> requested_stack;

int recording_create_thread(pthread_t* thread, const pthread_attr_t* attributes,
                            void* (*start)(void*), void* arg) {
    ++creations;
    std::size_t size = 0;
    if (attributes != nullptr && pthread_attr_getstacksize(attributes, &size) == 0) {
        requested_stack = size;
    }
    return pthread_create(thread, attributes, start, arg);
}

// What the running thread finds out about itself.
struct BuilderThread {
    bool ran = false;
    bool on_caller_thread = true;
    std::optional<std::size_t> stack;
    std::string name;
};

TEST(ContextThread, BuildsTheContextOnAThreadWithAnEightMebibyteStack) {
    creations = 0;
    requested_stack.reset();
    const pthread_t caller = pthread_self();
    BuilderThread seen;

    auto context = build_context_on_thread(
        [&] {
            seen.ran = true;
            seen.on_caller_thread = pthread_equal(pthread_self(), caller) != 0;
            pthread_attr_t attributes;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                std::size_t size = 0;
                if (pthread_attr_getstacksize(&attributes, &size) == 0) seen.stack = size;
                pthread_attr_destroy(&attributes);
            }
            std::array<char, 16> name{};
            if (pthread_getname_np(pthread_self(), name.data(), name.size()) == 0) {
                seen.name = name.data();
            }
            return config::build_app_context();
        },
        &recording_create_thread);

    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(creations, 1);
    EXPECT_EQ(requested_stack, kEightMebibytes);
    ASSERT_TRUE(seen.ran);
    EXPECT_FALSE(seen.on_caller_thread);
    EXPECT_EQ(seen.stack, kEightMebibytes);
    // The system keeps the first 15 bytes of a thread's name.
    EXPECT_EQ(seen.name, kContextThreadName.substr(0, 15));
}

}  // namespace
}  // namespace kt::host
