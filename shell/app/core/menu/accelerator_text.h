#pragma once

// Accelerator texts such as "CmdOrCtrl+Shift+S": modifiers and one key
// joined by "+".

#include <expected>
#include <string>
#include <string_view>

#include "shell/platform/native_menus.h"

namespace kt::shell {

// Modifiers, in any case: "CmdOrCtrl" (also "CommandOrControl",
// "CmdOrControl", "CommandOrCtrl"), "Ctrl" or "Control" (all the Control
// key here), "Shift", "Alt" or "Option", "Super", "Cmd", "Command" or
// "Meta" (the Super key).  Keys, in any case: a letter, a digit, one of
// ` - = [ ] \ ; ' , . / and "Plus" for +, "KeyA".."KeyZ", "Digit0".."Digit9",
// "F1".."F24", and the named keys of Accelerator.
// The error says why the text is not an accelerator.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// The accelerator written back in the form parse_accelerator reads
// ("Ctrl+Shift+S").
std::string accelerator_text(const Accelerator& accelerator);

}  // namespace kt::shell
