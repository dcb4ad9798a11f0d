/*
 * Parses accelerator texts into a set of modifier bits and one canonical key, and writes an
 * accelerator back as text. parse_accelerator splits on "+", matches every part but the last
 * against modifier names and the last against key names, ignoring ASCII case. accelerator_text
 * writes modifiers in the fixed order Ctrl, Alt, Shift, Super and spells the + key "Plus", so the
 * text of a parsed accelerator parses back to the same one.
 */
#include "shell/app/core/menu/accelerator_text.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace kt::shell {
namespace {

// Lowers only ASCII letters and keeps every other byte, so matching does not depend on the locale.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<Accelerator::Modifier> modifier_named(std::string_view token) {
    static const std::array<std::pair<std::string_view, Accelerator::Modifier>, 13> kModifiers{{
        {"cmdorctrl", Accelerator::control},
        {"commandorcontrol", Accelerator::control},
        {"cmdorcontrol", Accelerator::control},
        {"commandorctrl", Accelerator::control},
        {"ctrl", Accelerator::control},
        {"control", Accelerator::control},
        {"shift", Accelerator::shift},
        {"alt", Accelerator::alt},
        {"option", Accelerator::alt},
        {"super", Accelerator::super},
        {"cmd", Accelerator::super},
        {"command", Accelerator::super},
        {"meta", Accelerator::super},
    }};
    // All four CmdOrCtrl spellings give control, while Cmd, Command and Meta give super, so
    // "CmdOrCtrl" and "Cmd" are different modifiers here.
    const std::string name = lower(token);
    for (const auto& [text, modifier] : kModifiers) {
        if (name == text) return modifier;
    }
    return std::nullopt;
}

// The canonical key of a token, or nothing.
std::optional<std::string> key_named(std::string_view token) {
    constexpr std::string_view kMarks = "`-=[]\\;',./";
    // A single letter is upper-cased, and a digit or mark is kept as it is. For example, "s" gives
    // "S", while "+" gives nothing, because + comes in only as "Plus".
    if (token.size() == 1) {
        char c = token[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kMarks.find(c) != std::string_view::npos) {
            return std::string(1, c);
        }
        return std::nullopt;
    }
    const std::string name = lower(token);
    // "KeyA".."KeyZ" and "Digit0".."Digit9" reduce to the bare letter or digit. For example,
    // "keyq" gives "Q".
    if (name.size() == 4 && name.starts_with("key") && name[3] >= 'a' && name[3] <= 'z') {
        return std::string(1, static_cast<char>(name[3] - 'a' + 'A'));
    }
    if (name.size() == 6 && name.starts_with("digit") && name[5] >= '0' && name[5] <= '9') {
        return std::string(1, name[5]);
    }
    // An "f" followed by one or two characters is taken as a function key: each character must be
    // a digit, with no leading zero, and the number must be 1 to 24. So "f1" gives "F1", while
    // "F05" and "F25" give nothing, and "fx" gives nothing without reaching the named keys.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            number = number * 10 + (name[i] - '0');
        }
        if (number >= 1 && number <= 24 && name[1] != '0') return "F" + std::to_string(number);
        return std::nullopt;
    }
    static const std::array<std::pair<std::string_view, std::string_view>, 24> kNamed{{
        {"plus", "+"},
        {"space", "Space"},
        {"enter", "Enter"},
        {"return", "Enter"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"backspace", "Backspace"},
        {"delete", "Delete"},
        {"del", "Delete"},
        {"insert", "Insert"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "PageUp"},
        {"pagedown", "PageDown"},
        {"up", "Up"},
        {"arrowup", "Up"},
        {"down", "Down"},
        {"arrowdown", "Down"},
        {"left", "Left"},
        {"arrowleft", "Left"},
        {"right", "Right"},
        {"arrowright", "Right"},
        {"minus", "-"},
        {"equal", "="},
    }};
    for (const auto& [text, key] : kNamed) {
        if (name == text) return std::string(key);
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) {
    return "`" + std::string(text) + "`";
}

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
    auto refuse = [&](std::string reason) {
        return std::unexpected(quoted(text) + " is not an accelerator: " + reason);
    };
    if (text.empty()) return refuse("it is empty");
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (true) {
        // Splitting on every "+" keeps empty parts. "Ctrl++" gives "Ctrl", "", "", and "+A" gives
        // "", "A".
        std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) {
            tokens.push_back(text.substr(start));
            break;
        }
        tokens.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    // "Ctrl++" names the + key.
    if (tokens.size() >= 3 && tokens.back().empty() && tokens[tokens.size() - 2].empty()) {
        // At least three parts are needed. So "++" (three empty parts) becomes "", "Plus" and is
        // then refused for its empty first part, while "Ctrl++" becomes "Ctrl", "Plus".
        tokens.pop_back();
        tokens.back() = "Plus";
    }
    Accelerator accelerator;
    // Every part but the last must be a modifier. A key in that place gets its own message; for
    // example, "S+Ctrl" is told that S is not its last part.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        std::string_view token = tokens[i];
        if (token.empty()) return refuse("it has an empty part between two \"+\"");
        auto modifier = modifier_named(token);
        if (!modifier) {
            if (key_named(token))
                return refuse("the key " + quoted(token) + " is not its last part");
            return refuse(quoted(token) + " is not a modifier");
        }
        // Modifiers are used as bits, so a repeat is refused even under another spelling, such as
        // "Ctrl+CmdOrCtrl".
        if ((accelerator.modifiers & *modifier) != 0) {
            return refuse("it names the modifier " + quoted(token) + " twice");
        }
        accelerator.modifiers = static_cast<std::uint8_t>(accelerator.modifiers | *modifier);
    }
    std::string_view last = tokens.back();
    if (last.empty()) return refuse("it names no key after its modifiers");
    // A text that ends in a modifier, such as "Ctrl+Shift", has no key.
    if (modifier_named(last)) return refuse("it names no key after its modifiers");
    // Checked before key_named, which has no entry for Tab, so "Tab" gets this message instead of
    // "is not a key".
    if (lower(last) == "tab")
        return refuse("Tab moves the focus and cannot be an accelerator's key");
    auto key = key_named(last);
    if (!key) return refuse(quoted(last) + " is not a key");
    accelerator.key = std::move(*key);
    return accelerator;
}

// Writes the modifiers in a fixed order, so "Shift+CmdOrCtrl+S" comes back as "Ctrl+Shift+S".
std::string accelerator_text(const Accelerator& accelerator) {
    std::string text;
    if (accelerator.modifiers & Accelerator::control) text += "Ctrl+";
    if (accelerator.modifiers & Accelerator::alt) text += "Alt+";
    if (accelerator.modifiers & Accelerator::shift) text += "Shift+";
    if (accelerator.modifiers & Accelerator::super) text += "Super+";
    // The + key is written as "Plus" because a bare "+" would be read back as a separator.
    text += accelerator.key == "+" ? "Plus" : accelerator.key;
    return text;
}

}  // namespace kt::shell
