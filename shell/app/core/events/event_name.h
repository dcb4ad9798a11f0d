#pragma once

// The names and targets of events, as commands read them.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc/arguments.h"

namespace kt::shell {

// Longest event name accepted, in bytes.
inline constexpr std::size_t kMaxEventNameBytes = 512;

// Why `name` is not an event name: empty, too long, or holding a character
// other than an ASCII letter or digit, "-", "/", ":" or "_".  Nothing when
// it is one.
std::optional<std::string> event_name_fault(std::string_view name);

// An event name read from an argument.
struct EventName {
    std::string text;
};

// Whose events a listener hears, or where an event goes: a window or web
// view label, or (none) any.
struct EventTarget {
    std::optional<std::string> label;
};

template <>
struct ArgumentValue<EventName> {
    static std::expected<EventName, std::string> read(Json&& value, const ArgumentSite& site);
};

// A label text, or an object {"label": text} ({"kind": "Any"} or a null
// label stands for any).
template <>
struct ArgumentValue<EventTarget> {
    static std::expected<EventTarget, std::string> read(Json&& value, const ArgumentSite& site);
};

}  // namespace kt::shell
