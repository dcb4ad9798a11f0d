/*
 * Keeps one constant table mapping each predefined item to the name a page writes, its default
 * text and its accelerator. Each public function scans that table linearly, by item or by name.
 */
#include "shell/app/core/menu/predefined_items.h"

#include <array>

namespace kt::shell {
namespace {

struct Predefined {
    PredefinedItem item;
    std::string_view name;
    std::string_view text;
    std::uint8_t modifiers;
    std::string_view key;  // empty: no accelerator
};

constexpr std::uint8_t kCtrl = Accelerator::control;
constexpr std::uint8_t kCtrlShift = Accelerator::control | Accelerator::shift;

// Rows are matched in order; an item missing from the table falls back to the separator row
// through `entry`.
constexpr std::array<Predefined, 14> kPredefined{{
    {PredefinedItem::separator, "separator", "", 0, ""},
    {PredefinedItem::copy, "copy", "Copy", kCtrl, "C"},
    {PredefinedItem::cut, "cut", "Cut", kCtrl, "X"},
    {PredefinedItem::paste, "paste", "Paste", kCtrl, "V"},
    {PredefinedItem::select_all, "select_all", "Select All", kCtrl, "A"},
    {PredefinedItem::undo, "undo", "Undo", kCtrl, "Z"},
    {PredefinedItem::redo, "redo", "Redo", kCtrlShift, "Z"},
    {PredefinedItem::minimize, "minimize", "Minimize", 0, ""},
    {PredefinedItem::maximize, "maximize", "Maximize", 0, ""},
    {PredefinedItem::fullscreen, "fullscreen", "Toggle Full Screen", 0, "F11"},
    {PredefinedItem::hide, "hide", "Hide", 0, ""},
    {PredefinedItem::close_window, "close_window", "Close Window", kCtrl, "W"},
    {PredefinedItem::quit, "quit", "Quit", kCtrl, "Q"},
    {PredefinedItem::about, "about", "About", 0, ""},
}};

const Predefined& entry(PredefinedItem item) {
    for (const Predefined& p : kPredefined) {
        if (p.item == item) return p;
    }
    return kPredefined[0];
}

}  // namespace

std::optional<PredefinedItem> predefined_named(std::string_view name) {
    for (const Predefined& p : kPredefined) {
        if (p.name == name) return p.item;
    }
    return std::nullopt;
}

std::string_view predefined_name(PredefinedItem item) {
    return entry(item).name;
}

std::string predefined_text(PredefinedItem item, std::string_view product_name) {
    std::string text(entry(item).text);
    // The about text gets the product name after a space: "Notes" gives "About Notes", while an
    // empty product leaves "About".
    if (item == PredefinedItem::about && !product_name.empty()) {
        text += ' ';
        text += product_name;
    }
    return text;
}

std::optional<Accelerator> predefined_accelerator(PredefinedItem item) {
    const Predefined& p = entry(item);
    // An empty key means no accelerator. Fullscreen has no modifiers but does have a key, so it
    // still gets F11 on its own.
    if (p.key.empty()) return std::nullopt;
    return Accelerator{.modifiers = p.modifiers, .key = std::string(p.key)};
}

}  // namespace kt::shell
