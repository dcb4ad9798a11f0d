/*
 * Checks event names against a byte bound and an ASCII character set, and reads event names and
 * event targets out of JSON command arguments. event_name_fault gives the reason a name is
 * refused, and the EventName reader turns that reason into an error at the argument's site. The
 * EventTarget reader takes a label text, null or an object. Null, a missing or null label, and
 * kind "Any" all give a target with no label.
 */
#include "shell/app/core/events/event_name.h"

namespace kt::shell {
namespace {

// Compares ASCII ranges directly, so it does not depend on the locale, and every byte of a
// multibyte UTF-8 character falls outside them and is refused.
bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

}  // namespace

std::optional<std::string> event_name_fault(std::string_view name) {
    // The checks run in order: empty, then length, then characters. A 600-byte name of bad
    // characters is therefore reported as too long.
    if (name.empty()) return "the event name is empty";
    if (name.size() > kMaxEventNameBytes) {
        return "the event name is longer than " + std::to_string(kMaxEventNameBytes) + " bytes";
    }
    for (char c : name) {
        if (!is_name_character(c)) {
            // The name is quoted by dumping it as JSON with invalid UTF-8 replaced, so the message
            // stays valid text even when the name holds stray bytes.
            return "event name " +
                   Json(std::string(name)).dump(-1, ' ', false, Json::error_handler_t::replace) +
                   " holds a character that is not a letter, a digit, \"-\", \"/\", \":\" "
                   "or \"_\"";
        }
    }
    return std::nullopt;
}

std::expected<EventName, std::string> ArgumentValue<EventName>::read(Json&& value,
                                                                     const ArgumentSite& site) {
    if (!value.is_string()) return std::unexpected(site.error(mismatch(value, "a string")));
    // A reference into `value`, which this call owns as an rvalue, lets the text be moved into the
    // result without a copy.
    std::string& text = value.get_ref<std::string&>();
    if (auto fault = event_name_fault(text)) return std::unexpected(site.error(*fault));
    return EventName{std::move(text)};
}

std::expected<EventTarget, std::string> ArgumentValue<EventTarget>::read(Json&& value,
                                                                         const ArgumentSite& site) {
    // Kind "Any" is checked before the label, so {"kind": "Any", "label": "main"} still gives any.
    if (value.is_null()) return EventTarget{};
    // A bare string is taken as the label as it stands, with no character check. An empty string
    // gives an empty label, not any.
    if (value.is_string()) return EventTarget{std::move(value.get_ref<std::string&>())};
    if (value.is_object()) {
        auto kind = value.find("kind");
        if (kind != value.end() && kind->is_string() &&
            kind->get_ref<const std::string&>() == "Any") {
            return EventTarget{};
        }
        auto label = value.find("label");
        if (label == value.end() || label->is_null()) return EventTarget{};
        if (label->is_string()) return EventTarget{std::move(label->get_ref<std::string&>())};
        // A label of any other type, such as a number, is refused rather than read as any.
        return std::unexpected(site.error("the target's label: " + mismatch(*label, "a string")));
    }
    // Numbers, booleans and arrays end up here.
    return std::unexpected(
        site.error(mismatch(value, "a label text or an object with a `label` text")));
}

}  // namespace kt::shell
