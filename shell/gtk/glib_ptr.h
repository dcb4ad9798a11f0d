#pragma once

// Owning handles for GLib, GObject and WebKit resources.
//
// `GPtr<T, Release>` owns exactly one reference (or allocation) and gives
// it back with `Release` when it goes.  `adopt` takes a reference that the
// caller already owns (the "transfer full" results of the C APIs);
// `retain` takes a new one on a borrowed pointer.

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace kt::shell::gtk {

template <auto Release>
struct ReleaseWith {
    template <class T>
    void operator()(T* pointer) const noexcept {
        Release(pointer);
    }
};

inline void unref_object(gpointer object) noexcept {
    g_object_unref(object);
}
inline void free_memory(gpointer memory) noexcept {
    g_free(memory);
}

// A reference to any GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, ReleaseWith<unref_object>>;

template <class T>
GObjectPtr<T> adopt_object(T* object) noexcept {
    return GObjectPtr<T>(object);
}

template <class T>
GObjectPtr<T> retain_object(T* object) noexcept {
    if (object != nullptr) g_object_ref(object);
    return GObjectPtr<T>(object);
}

// Memory from g_malloc (strings the APIs hand over).
using GCharPtr = std::unique_ptr<char, ReleaseWith<free_memory>>;

inline void unref_bytes(GBytes* bytes) noexcept {
    g_bytes_unref(bytes);
}
using GBytesPtr = std::unique_ptr<GBytes, ReleaseWith<unref_bytes>>;

inline void free_error(GError* error) noexcept {
    g_error_free(error);
}
using GErrorPtr = std::unique_ptr<GError, ReleaseWith<free_error>>;

// Receives a GError from a call that reports one through `GError**`.
class ErrorSlot {
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot() {
        if (error_ != nullptr) g_error_free(error_);
    }

    GError** out() noexcept { return &error_; }
    explicit operator bool() const noexcept { return error_ != nullptr; }
    const char* message() const noexcept {
        return error_ != nullptr ? error_->message : "unknown error";
    }
    const GError* get() const noexcept { return error_; }

private:
    GError* error_ = nullptr;
};

// A signal connection that is broken when the handle goes, so that a C++
// object never receives a signal after it has ended.  The instance must
// still be alive then: keep its reference in a member declared before the
// connection.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {}
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            instance_ = std::exchange(other.instance_, nullptr);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    void disconnect() noexcept {
        if (instance_ != nullptr && id_ != 0 && g_signal_handler_is_connected(instance_, id_)) {
            g_signal_handler_disconnect(instance_, id_);
        }
        instance_ = nullptr;
        id_ = 0;
    }

private:
    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

template <class Handler>
SignalConnection connect_signal(gpointer instance, const char* signal, Handler handler,
                                gpointer data) {
    return SignalConnection(instance,
                            g_signal_connect(instance, signal, G_CALLBACK(handler), data));
}

}  // namespace kt::shell::gtk
