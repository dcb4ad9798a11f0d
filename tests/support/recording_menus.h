#pragma once

// A stand-in for the platform's menus: it keeps what it was asked to show
// and lets a test activate items as the user would.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/native_menus.h"

namespace kt::test {

class RecordingMenus final : public shell::NativeMenus {
public:
    struct Popup {
        std::string window;
        std::vector<shell::MenuEntry> entries;
        std::optional<shell::MenuPosition> at;
    };

    void on_activation(std::function<void(shell::MenuActivation)> handler) override {
        handler_ = std::move(handler);
    }
    std::expected<void, std::string> set_menu_bar(
        shell::WebViewWindow& window, const std::vector<shell::MenuEntry>* entries) override {
        if (entries != nullptr) {
            bars[window.label()] = *entries;
        } else {
            bars.erase(window.label());
        }
        ++bar_updates;
        return {};
    }
    std::expected<void, std::string> popup(shell::WebViewWindow& window,
                                           const std::vector<shell::MenuEntry>& entries,
                                           std::optional<shell::MenuPosition> at) override {
        popups.push_back({window.label(), entries, at});
        return {};
    }

    // As if the user chose the item with `key` in `window`.
    void activate(std::shared_ptr<shell::WebViewWindow> window, std::uint64_t key,
                  std::optional<bool> checked = std::nullopt) {
        if (handler_) handler_({std::move(window), key, checked});
    }

    std::map<std::string, std::vector<shell::MenuEntry>> bars;
    std::vector<Popup> popups;
    int bar_updates = 0;

private:
    std::function<void(shell::MenuActivation)> handler_;
};

}  // namespace kt::test
