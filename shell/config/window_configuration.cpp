/*
 * Turns the text of a JSON object into a WindowConfiguration, with one Decoder specialisation per
 * field type. Parsing collects the top-level keys in document order. Each key is looked up in
 * kFields by its canonical name or an alias, and the matching entry's setter runs the Decoder for
 * that member's type and stores the result. Decoders for composite types reuse the simpler ones
 * and carry the key into every message. The first failure ends the read and no partial
 * configuration is returned, while fields the text leaves out keep the defaults written in the
 * struct.
 */
#include "shell/config/window_configuration.h"

#include <array>
#include <cmath>
#include <functional>
#include <span>

#include "shell/support/json.h"

namespace kt::shell {
namespace {

using Decoded = std::expected<void, std::string>;

// Suffix shared by every type error, taken from the JSON library's type name, e.g. ", found
// string" for a JSON string value.
std::string found(const Json& value) {
    return std::string(", found ") + value.type_name();
}

// For key "width" and a string value this yields "invalid type for `width`: expected a number,
// found string".
std::string invalid_type(std::string_view key, std::string_view expected, const Json& value) {
    return "invalid type for `" + std::string(key) + "`: expected " + std::string(expected) +
           found(value);
}

// ---- decoders, one per field type -----------------------------------------

template <class T>
struct Decoder;

template <>
struct Decoder<bool> {
    static std::expected<bool, std::string> decode(std::string_view key, const Json& v) {
        // Only a JSON boolean passes; 0, 1 or the string "true" give a type error.
        if (!v.is_boolean()) return std::unexpected(invalid_type(key, "a boolean", v));
        return v.get<bool>();
    }
};

template <>
struct Decoder<double> {
    static std::expected<double, std::string> decode(std::string_view key, const Json& v) {
        // is_number accepts integers as well as floats, so 800 and 800.5 both decode, the integer
        // converted to double.
        if (!v.is_number()) return std::unexpected(invalid_type(key, "a number", v));
        return v.get<double>();
    }
};

template <>
struct Decoder<std::string> {
    static std::expected<std::string, std::string> decode(std::string_view key, const Json& v) {
        // No coercion: a number such as 5 is refused rather than turned into "5".
        if (!v.is_string()) return std::unexpected(invalid_type(key, "a string", v));
        return v.get<std::string>();
    }
};

template <>
struct Decoder<Url> {
    static std::expected<Url, std::string> decode(std::string_view key, const Json& v) {
        if (!v.is_string()) return std::unexpected(invalid_type(key, "a URL string", v));
        // The parser's own message is kept and prefixed with the key, e.g. "invalid URL for
        // `proxyUrl`: ...".
        auto url = Url::parse(v.get_ref<const std::string&>());
        if (!url)
            return std::unexpected("invalid URL for `" + std::string(key) + "`: " + url.error());
        return std::move(*url);
    }
};

// A text that begins with a scheme ("https:", "file:") is a full URL;
// anything else is a path relative to the page location.
bool begins_with_scheme(std::string_view text) {
    auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // A scheme must start with a letter, so "1abc:x" is not a scheme.
    if (text.empty() || !is_alpha(text[0])) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        // A colon reached through only letters, digits, '+', '-' and '.' ends a scheme:
        // "about:blank" is a URL.
        if (c == ':') return true;
        // Any other character first means a path: "pages/a:b" is a path because '/' comes before
        // the colon.
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    // No colon at all, as in "index.html", means a path.
    return false;
}

template <>
struct Decoder<PageAddress> {
    static std::expected<PageAddress, std::string> decode(std::string_view key, const Json& v) {
        if (!v.is_string()) return std::unexpected(invalid_type(key, "a URL or app path", v));
        const auto& text = v.get_ref<const std::string&>();
        // The path is kept verbatim; nothing checks its form.
        if (!begins_with_scheme(text)) return AppPath{text};
        // The original JSON value is passed on, so a parse failure reports the same key.
        return Decoder<Url>::decode(key, v);
    }
};

template <>
struct Decoder<LogicalSize> {
    static std::expected<LogicalSize, std::string> decode(std::string_view key, const Json& v) {
        // Exactly two numeric members are required: a third member such as "depth", or a missing
        // one, fails; integers are accepted and converted.
        if (!v.is_object() || v.size() != 2 || !v.contains("width") || !v.contains("height") ||
            !v["width"].is_number() || !v["height"].is_number()) {
            return std::unexpected(invalid_type(key, "an object with `width` and `height`", v));
        }
        return LogicalSize{v["width"].get<double>(), v["height"].get<double>()};
    }
};

template <>
struct Decoder<LogicalPosition> {
    static std::expected<LogicalPosition, std::string> decode(std::string_view key, const Json& v) {
        // Same shape rule as for sizes: exactly `x` and `y`, both numbers.
        if (!v.is_object() || v.size() != 2 || !v.contains("x") || !v.contains("y") ||
            !v["x"].is_number() || !v["y"].is_number()) {
            return std::unexpected(invalid_type(key, "an object with `x` and `y`", v));
        }
        return LogicalPosition{v["x"].get<double>(), v["y"].get<double>()};
    }
};

template <>
struct Decoder<PreventOverflow> {
    static std::expected<PreventOverflow, std::string> decode(std::string_view key, const Json& v) {
        // true or false switches the bound on or off with no margin.
        if (v.is_boolean()) return PreventOverflow{v.get<bool>()};
        if (v.is_object()) {
            // An object is read as a margin by the size decoder, whose error names the same key.
            auto margin = Decoder<LogicalSize>::decode(key, v);
            if (!margin) return std::unexpected(margin.error());
            return PreventOverflow{*margin};
        }
        // Any other JSON type fails; null never reaches here for the optional field, because the
        // optional wrapper handles it first.
        return std::unexpected(invalid_type(key, "a boolean or a margin object", v));
    }
};

// Enumerations are written as their names.
template <class E, std::size_t N>
std::expected<E, std::string> decode_name(
    std::string_view key, const Json& v,
    const std::array<std::pair<std::string_view, E>, N>& names) {
    // The list is built before the type check so both error messages can show it; for Theme it
    // reads "light", "dark" with the quotes.
    std::string expected_names;
    for (const auto& [name, value] : names) {
        if (!expected_names.empty()) expected_names += ", ";
        expected_names += '"' + std::string(name) + '"';
    }
    if (!v.is_string()) return std::unexpected(invalid_type(key, "one of " + expected_names, v));
    const auto& text = v.get_ref<const std::string&>();
    // Matching is exact and case-sensitive, so "Dark" fails.
    for (const auto& [name, value] : names) {
        if (text == name) return value;
    }
    // E.g. "invalid value for `theme`: expected one of "light", "dark", found "Dark"".
    return std::unexpected("invalid value for `" + std::string(key) + "`: expected one of " +
                           expected_names + ", found \"" + text + '"');
}

template <>
struct Decoder<Theme> {
    static std::expected<Theme, std::string> decode(std::string_view key, const Json& v) {
        // Table order is the order the names appear in error messages.
        static constexpr std::array<std::pair<std::string_view, Theme>, 2> kNames{{
            {"light", Theme::light},
            {"dark", Theme::dark},
        }};
        return decode_name(key, v, kNames);
    }
};

template <>
struct Decoder<TitleBarStyle> {
    static std::expected<TitleBarStyle, std::string> decode(std::string_view key, const Json& v) {
        static constexpr std::array<std::pair<std::string_view, TitleBarStyle>, 3> kNames{{
            {"visible", TitleBarStyle::visible},
            {"transparent", TitleBarStyle::transparent},
            {"overlay", TitleBarStyle::overlay},
        }};
        return decode_name(key, v, kNames);
    }
};

template <>
struct Decoder<BackgroundThrottling> {
    static std::expected<BackgroundThrottling, std::string> decode(std::string_view key,
                                                                   const Json& v) {
        static constexpr std::array<std::pair<std::string_view, BackgroundThrottling>, 3> kNames{{
            {"disabled", BackgroundThrottling::disabled},
            {"suspend", BackgroundThrottling::suspend},
            {"throttle", BackgroundThrottling::throttle},
        }};
        return decode_name(key, v, kNames);
    }
};

// A colour is "#rrggbb" or "#rrggbbaa", an array [r, g, b] or [r, g, b, a],
// or an object with "red", "green", "blue" and optionally "alpha".
template <>
struct Decoder<Color> {
    static std::expected<Color, std::string> decode(std::string_view key, const Json& v) {
        // Every colour failure gives this one message, whatever form was tried.
        auto bad = [&] {
            return std::unexpected(invalid_type(
                key, "a colour (\"#rrggbb\", \"#rrggbbaa\", [r, g, b, a] or an object)", v));
        };
        // Only non-negative integers up to 255 pass; -1, 256 and 12.0 are refused, since the JSON
        // library stores 12.0 as a float, not as an unsigned integer.
        auto byte = [](const Json& c, std::uint8_t& out) {
            if (!c.is_number_unsigned() || c.get<std::uint64_t>() > 255) return false;
            out = static_cast<std::uint8_t>(c.get<std::uint64_t>());
            return true;
        };
        // Starts at the struct defaults, so forms without alpha give an opaque colour (alpha 255).
        Color color;
        if (v.is_string()) {
            const auto& text = v.get_ref<const std::string&>();
            // Seven or nine characters counting the '#', i.e. three or four hex pairs.
            if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return bad();
            auto hex = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            std::array<std::uint8_t*, 4> parts{&color.red, &color.green, &color.blue, &color.alpha};
            // Length 7 runs i = 0..2 (red, green, blue); length 9 runs i = 0..3 and adds alpha.
            // E.g. "#ff8000" gives 255, 128, 0 with alpha 255.
            for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
                int hi = hex(text[1 + i * 2]);
                int lo = hex(text[2 + i * 2]);
                // Any non-hex digit fails the whole colour; upper and lower case are both
                // accepted.
                if (hi < 0 || lo < 0) return bad();
                *parts[i] = static_cast<std::uint8_t>(hi * 16 + lo);
            }
            return color;
        }
        if (v.is_array()) {
            // [r, g, b] leaves alpha at 255; [r, g, b, a] sets it.
            if (v.size() != 3 && v.size() != 4) return bad();
            if (!byte(v[0], color.red) || !byte(v[1], color.green) || !byte(v[2], color.blue)) {
                return bad();
            }
            if (v.size() == 4 && !byte(v[3], color.alpha)) return bad();
            return color;
        }
        if (v.is_object()) {
            // Members may come in any order, but each must be one of the four names and a valid
            // byte; an unknown name such as "hue" fails.
            for (const auto& [name, part] : v.items()) {
                std::uint8_t* out = name == "red"     ? &color.red
                                    : name == "green" ? &color.green
                                    : name == "blue"  ? &color.blue
                                    : name == "alpha" ? &color.alpha
                                                      : nullptr;
                if (out == nullptr || !byte(part, *out)) return bad();
            }
            // Required channels are checked after the loop; alpha alone may be left out.
            if (!v.contains("red") || !v.contains("green") || !v.contains("blue")) return bad();
            return color;
        }
        return bad();
    }
};

template <>
struct Decoder<WindowEffects> {
    static std::expected<WindowEffects, std::string> decode(std::string_view key, const Json& v) {
        // Members may be omitted; omitted ones keep the WindowEffects defaults (no effects, empty
        // optionals).
        if (!v.is_object()) return std::unexpected(invalid_type(key, "an effects object", v));
        WindowEffects effects;
        for (const auto& [name, member] : v.items()) {
            // Nested messages name the member with the outer key, e.g. "windowEffects.radius".
            std::string inner = std::string(key) + "." + name;
            if (name == "effects") {
                // The list must be an array whose elements are all strings; an empty array is
                // accepted.
                if (!member.is_array())
                    return std::unexpected(invalid_type(inner, "an array", member));
                for (const auto& e : member) {
                    auto text = Decoder<std::string>::decode(inner, e);
                    if (!text) return std::unexpected(text.error());
                    effects.effects.push_back(std::move(*text));
                }
            } else if (name == "state") {
                // Null leaves the optional empty, the same as leaving the member out.
                if (member.is_null()) continue;
                auto text = Decoder<std::string>::decode(inner, member);
                if (!text) return std::unexpected(text.error());
                effects.state = std::move(*text);
            } else if (name == "radius") {
                if (member.is_null()) continue;
                auto radius = Decoder<double>::decode(inner, member);
                if (!radius) return std::unexpected(radius.error());
                effects.radius = *radius;
            } else if (name == "color") {
                if (member.is_null()) continue;
                auto color = Decoder<Color>::decode(inner, member);
                if (!color) return std::unexpected(color.error());
                effects.color = *color;
            } else {
                // Unknown members are errors rather than ignored.
                return std::unexpected("unknown field `" + inner + "`");
            }
        }
        return effects;
    }
};

// An optional field accepts null for "none".
template <class T>
struct Decoder<std::optional<T>> {
    static std::expected<std::optional<T>, std::string> decode(std::string_view key,
                                                               const Json& v) {
        // Null means "none" for every optional field of the configuration; any other value must
        // pass the inner decoder.
        if (v.is_null()) return std::optional<T>();
        auto inner = Decoder<T>::decode(key, v);
        if (!inner) return std::unexpected(inner.error());
        return std::optional<T>(std::move(*inner));
    }
};

// ---- the field table ------------------------------------------------------

using Setter = Decoded (*)(WindowConfiguration&, std::string_view key, const Json&);

// One instantiation per member pointer gives a plain function matching Setter, with T deduced from
// the member's declared type.
template <auto Member>
Decoded set(WindowConfiguration& config, std::string_view key, const Json& value) {
    using T = std::remove_cvref_t<decltype(config.*Member)>;
    auto decoded = Decoder<T>::decode(key, value);
    if (!decoded) return std::unexpected(decoded.error());
    // The member is written only after decoding succeeds; earlier fields may already be set, but
    // the caller then discards the whole configuration.
    config.*Member = std::move(*decoded);
    return {};
}

// Maps a JSON key and up to two aliases to the setter of one configuration member.
struct Field {
    std::string_view key;
    std::array<std::string_view, 2> aliases;  // unused slots are empty
    Setter set;
};

using W = WindowConfiguration;

// clang-format off
constexpr std::array<Field, 53> kFields{{
    {"label",                    {},                                  set<&W::label>},
    {"create",                   {},                                  set<&W::create>},
    {"url",                      {},                                  set<&W::url>},
    {"userAgent",                {"user-agent"},                      set<&W::user_agent>},
    {"dragDropEnabled",          {"drag-drop-enabled"},               set<&W::drag_drop_enabled>},
    {"center",                   {},                                  set<&W::center>},
    {"x",                        {},                                  set<&W::x>},
    {"y",                        {},                                  set<&W::y>},
    {"width",                    {},                                  set<&W::width>},
    {"height",                   {},                                  set<&W::height>},
    {"minWidth",                 {"min-width"},                       set<&W::min_width>},
    {"minHeight",                {"min-height"},                      set<&W::min_height>},
    {"maxWidth",                 {"max-width"},                       set<&W::max_width>},
    {"maxHeight",                {"max-height"},                      set<&W::max_height>},
    {"preventOverflow",          {"prevent-overflow"},                set<&W::prevent_overflow>},
    {"resizable",                {},                                  set<&W::resizable>},
    {"maximizable",              {},                                  set<&W::maximizable>},
    {"minimizable",              {},                                  set<&W::minimizable>},
    {"closable",                 {},                                  set<&W::closable>},
    {"title",                    {},                                  set<&W::title>},
    {"fullscreen",               {},                                  set<&W::fullscreen>},
    {"focus",                    {},                                  set<&W::focus>},
    {"transparent",              {},                                  set<&W::transparent>},
    {"maximized",                {},                                  set<&W::maximized>},
    {"visible",                  {},                                  set<&W::visible>},
    {"decorations",              {},                                  set<&W::decorations>},
    {"alwaysOnBottom",           {"always-on-bottom"},                set<&W::always_on_bottom>},
    {"alwaysOnTop",              {"always-on-top"},                   set<&W::always_on_top>},
    {"visibleOnAllWorkspaces",   {"visible-on-all-workspaces"},       set<&W::visible_on_all_workspaces>},
    {"contentProtected",         {"content-protected"},               set<&W::content_protected>},
    {"skipTaskbar",              {"skip-taskbar"},                    set<&W::skip_taskbar>},
    {"windowClassname",          {},                                  set<&W::window_classname>},
    {"theme",                    {},                                  set<&W::theme>},
    {"titleBarStyle",            {"title-bar-style"},                 set<&W::title_bar_style>},
    {"trafficLightPosition",     {"traffic-light-position"},          set<&W::traffic_light_position>},
    {"hiddenTitle",              {"hidden-title"},                    set<&W::hidden_title>},
    {"acceptFirstMouse",         {"accept-first-mouse"},              set<&W::accept_first_mouse>},
    {"tabbingIdentifier",        {"tabbing-identifier"},              set<&W::tabbing_identifier>},
    {"additionalBrowserArgs",    {"additional-browser-args"},         set<&W::additional_browser_args>},
    {"shadow",                   {},                                  set<&W::shadow>},
    {"windowEffects",            {"window-effects"},                  set<&W::window_effects>},
    {"incognito",                {},                                  set<&W::incognito>},
    {"parent",                   {},                                  set<&W::parent>},
    {"proxyUrl",                 {"proxy-url"},                       set<&W::proxy_url>},
    {"zoomHotkeysEnabled",       {"zoom-hotkeys-enabled"},            set<&W::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled", {"browser-extensions-enabled"},      set<&W::browser_extensions_enabled>},
    {"useHttpsScheme",           {"use-https-scheme"},                set<&W::use_https_scheme>},
    {"devtools",                 {},                                  set<&W::devtools>},
    {"backgroundColor",          {"background-color"},                set<&W::background_color>},
    {"backgroundThrottling",     {"background-throttling"},           set<&W::background_throttling>},
    {"javascriptDisabled",       {"javascript-disabled"},             set<&W::javascript_disabled>},
    {"allowLinkPreview",         {"allow-link-preview"},              set<&W::allow_link_preview>},
    {"disableInputAccessoryView", {"disable-input-accessory-view",
                                   "disable_input_accessory_view"},   set<&W::disable_input_accessory_view>},
}};
// clang-format on

const Field* find_field(std::string_view key) {
    // Linear search in table order; the first entry whose key or alias matches wins.
    for (const Field& field : kFields) {
        if (field.key == key) return &field;
        // Unused alias slots are skipped, so only real aliases can match.
        for (std::string_view alias : field.aliases) {
            if (!alias.empty() && alias == key) return &field;
        }
    }
    return nullptr;
}

}  // namespace

std::expected<WindowConfiguration, std::string> read_window_configuration(std::string_view json) {
    // The parsed object keeps one value per key, so the keys of the top-level
    // object are collected in document order while parsing, repeats included.
    std::vector<std::string> keys;
    // Only keys of the top-level object (depth 1) are recorded; nested keys, such as those inside
    // windowEffects, are not. Returning true keeps every parsed value.
    auto collect_keys = [&keys](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key) {
            keys.push_back(parsed.get<std::string>());
        }
        return true;
    };
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    Json document = Json::parse(json, collect_keys, /*allow_exceptions=*/false);
    if (document.is_discarded()) return std::unexpected(std::string("invalid JSON"));
    // E.g. "[1]" fails with "invalid type: expected a window configuration object, found array".
    if (!document.is_object()) {
        return std::unexpected("invalid type: expected a window configuration object" +
                               found(document));
    }

    WindowConfiguration config;
    // One flag per table entry, so a field reached by its key and by an alias shares one flag.
    std::array<bool, kFields.size()> seen{};
    for (const std::string& key : keys) {
        const Field* field = find_field(key);
        if (field == nullptr) return std::unexpected("unknown field `" + key + "`");
        // Pointer difference gives the table index: "width" is the ninth entry, so its index is 8.
        auto index = static_cast<std::size_t>(field - kFields.data());
        // Both repeats of a key and a key plus its alias count: "userAgent" then "user-agent"
        // gives "duplicate field `userAgent`", naming the canonical key.
        if (seen[index])
            return std::unexpected("duplicate field `" + std::string(field->key) + "`");
        seen[index] = true;
        // The canonical key is passed, so error messages name it even when the text used an alias.
        auto set = field->set(config, field->key, document[key]);
        // The first decoding error ends the read.
        if (!set) return std::unexpected(set.error());
    }
    return config;
}

}  // namespace kt::shell
