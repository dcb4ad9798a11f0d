#include "shell/gtk/event_loop.h"

namespace kt::shell::gtk {

EventLoop::~EventLoop() {
    if (loop_ != nullptr) g_main_loop_unref(loop_);
}

int EventLoop::run() {
    // A failure kept while no loop ran (a callback guarded between two
    // runs) ends this run before it starts.
    if (failure_ == nullptr) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        loop_ = loop;
        exit_code_.reset();
        g_main_loop_run(loop);
        loop_ = nullptr;
        g_main_loop_unref(loop);
    }
    if (std::exception_ptr failure = std::exchange(failure_, nullptr)) {
        std::rethrow_exception(failure);
    }
    return exit_code_.value_or(0);
}

void EventLoop::quit(int code) {
    if (loop_ == nullptr) return;
    if (!exit_code_) exit_code_ = code;
    g_main_loop_quit(loop_);
}

void EventLoop::fail(std::exception_ptr failure) noexcept {
    if (failure_ == nullptr) failure_ = std::move(failure);
    if (loop_ != nullptr) g_main_loop_quit(loop_);
}

}  // namespace kt::shell::gtk
