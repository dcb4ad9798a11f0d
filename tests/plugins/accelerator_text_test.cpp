#include "shell/app/core/menu/accelerator_text.h"

#include <gtest/gtest.h>

namespace kt::shell {
namespace {

TEST(AcceleratorTextTest, ModifiersAndOneKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"CmdOrCtrl+Shift+S", "Ctrl+Shift+S"},
        {"commandorcontrol+q", "Ctrl+Q"},
        {"Alt+F4", "Alt+F4"},
        {"Option+Super+KeyK", "Alt+Super+K"},
        {"Meta+Digit7", "Super+7"},
        {"F24", "F24"},
        {"Ctrl+PageDown", "Ctrl+PageDown"},
        {"Shift+ArrowUp", "Shift+Up"},
        {"Ctrl+Plus", "Ctrl+Plus"},
        {"Ctrl++", "Ctrl+Plus"},
        {"Ctrl+,", "Ctrl+,"},
        {"Ctrl+Esc", "Ctrl+Escape"},
        {"Return", "Enter"},
    };
    for (auto [text, canonical] : cases) {
        auto accelerator = parse_accelerator(text);
        ASSERT_TRUE(accelerator) << text << ": " << accelerator.error();
        EXPECT_EQ(accelerator_text(*accelerator), canonical) << text;
        EXPECT_EQ(parse_accelerator(accelerator_text(*accelerator)), accelerator) << text;
    }
}

TEST(AcceleratorTextTest, WhatIsNotAnAcceleratorSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "`` is not an accelerator: it is empty"},
        {"Ctrl+", "`Ctrl+` is not an accelerator: it names no key after its modifiers"},
        {"Ctrl+Shift", "`Ctrl+Shift` is not an accelerator: it names no key after its modifiers"},
        {"Hyper+S", "`Hyper+S` is not an accelerator: `Hyper` is not a modifier"},
        {"Ctrl+Sausage", "`Ctrl+Sausage` is not an accelerator: `Sausage` is not a key"},
        {"S+Ctrl", "`S+Ctrl` is not an accelerator: the key `S` is not its last part"},
        {"Ctrl+Control+S",
         "`Ctrl+Control+S` is not an accelerator: it names the modifier "
         "`Control` twice"},
        {"Ctrl++S", "`Ctrl++S` is not an accelerator: it has an empty part between two \"+\""},
        {"F25", "`F25` is not an accelerator: `F25` is not a key"},
        {"Ctrl+Tab",
         "`Ctrl+Tab` is not an accelerator: Tab moves the focus and cannot be an "
         "accelerator's key"},
    };
    for (auto [text, error] : cases) {
        auto accelerator = parse_accelerator(text);
        ASSERT_FALSE(accelerator) << text;
        EXPECT_EQ(accelerator.error(), error);
    }
}

}  // namespace
}  // namespace kt::shell
