/*
 * Turns an Accelerator's key name and modifier flags into a GDK key value and modifier mask.
 * key_value accepts a single character, F1 to F24, or one of the names in kNamed. key_combination
 * maps each modifier flag to its GDK mask and gives nothing when the key is not recognised.
 */
#include "shell/gtk/gtk_accelerator.h"

#include <array>
#include <string_view>
#include <utility>

namespace kt::shell::gtk {
namespace {

std::optional<guint> key_value(std::string_view key) {
    if (key.size() == 1) {
        char c = key[0];
        // Accelerators are matched on the unshifted key.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        guint value = gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c)));
        if ((value & 0x01000000) != 0) return std::nullopt;  // no key value of its own
        return value;
    }
    // The characters after F are read as a number, so "F12" gives GDK_KEY_F1 + 11, while "F25" and
    // "F0" fall through to the name table and fail.
    if (key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        guint number = 0;
        for (char c : key.substr(1)) number = number * 10 + static_cast<guint>(c - '0');
        if (number >= 1 && number <= 24) return GDK_KEY_F1 + (number - 1);
    }
    static constexpr std::array<std::pair<std::string_view, guint>, 15> kNamed{{
        {"Space", GDK_KEY_space},
        {"Enter", GDK_KEY_Return},
        {"Escape", GDK_KEY_Escape},
        {"Backspace", GDK_KEY_BackSpace},
        {"Delete", GDK_KEY_Delete},
        {"Insert", GDK_KEY_Insert},
        {"Home", GDK_KEY_Home},
        {"End", GDK_KEY_End},
        {"PageUp", GDK_KEY_Page_Up},
        {"PageDown", GDK_KEY_Page_Down},
        {"Up", GDK_KEY_Up},
        {"Down", GDK_KEY_Down},
        {"Left", GDK_KEY_Left},
        {"Right", GDK_KEY_Right},
        {"Tab", GDK_KEY_Tab},
    }};
    // Names match case-sensitively, so "space" is not found.
    for (const auto& [name, value] : kNamed) {
        if (name == key) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyCombination> key_combination(const Accelerator& accelerator) {
    auto key = key_value(accelerator.key);
    if (!key) return std::nullopt;
    guint modifiers = 0;
    if (accelerator.modifiers & Accelerator::control) modifiers |= GDK_CONTROL_MASK;
    if (accelerator.modifiers & Accelerator::shift) modifiers |= GDK_SHIFT_MASK;
    // Alt maps to the Mod1 mask.
    if (accelerator.modifiers & Accelerator::alt) modifiers |= GDK_MOD1_MASK;
    if (accelerator.modifiers & Accelerator::super) modifiers |= GDK_SUPER_MASK;
    return KeyCombination{*key, static_cast<GdkModifierType>(modifiers)};
}

}  // namespace kt::shell::gtk
