/*
 * Holds one clipboard content at a time in a variant: each write replaces it, and clear empties
 * it. Reads call done at once, with the content or an error text when the kind asked for is
 * absent.
 */
#pragma once

// A clipboard in memory for the fakes of the platform: it holds what was
// last written and answers reads at once, with the texts of the real one.

#include <optional>
#include <string>
#include <variant>

#include "shell/platform/clipboard.h"

namespace kt::test {

class MemoryClipboard final : public shell::Clipboard {
public:
    struct Html {
        std::string html;
        std::string plain_text;
    };
    using Content = std::variant<std::monostate, std::string, Html, shell::RgbaImage>;

    void read_text(Done<std::string> done) override {
        if (const auto* text = std::get_if<std::string>(&content)) return done(*text);
        // HTML content answers text reads with its plain-text form, while an image answers none.
        if (const auto* html = std::get_if<Html>(&content)) return done(html->plain_text);
        // The error tells an empty clipboard from one holding another kind; for example, reading
        // text after write_image gives the no-text message.
        done(std::unexpected(
            std::string(empty() ? "the clipboard is empty" : "the clipboard holds no text")));
    }
    void read_image(Done<shell::RgbaImage> done) override {
        if (const auto* image = std::get_if<shell::RgbaImage>(&content)) return done(*image);
        done(std::unexpected(
            std::string(empty() ? "the clipboard is empty" : "the clipboard holds no image")));
    }
    std::expected<void, std::string> write_text(std::string text) override {
        content = std::move(text);
        return {};
    }
    std::expected<void, std::string> write_html(std::string html, std::string plain_text) override {
        content = Html{std::move(html), std::move(plain_text)};
        return {};
    }
    std::expected<void, std::string> write_image(const shell::RgbaImage& image) override {
        content = image;
        return {};
    }
    std::expected<void, std::string> clear() override {
        content = std::monostate{};
        return {};
    }

    // monostate is the empty state, which clear sets and default construction starts in.
    bool empty() const { return std::holds_alternative<std::monostate>(content); }

    Content content;
};

}  // namespace kt::test
