#pragma once

// The clipboard on GTK: the CLIPBOARD selection of the default display.

#include "shell/platform/clipboard.h"
#include "shell/platform/image_codec.h"

namespace kt::shell::gtk {

class GtkDesktopClipboard final : public Clipboard {
public:
    // Images read from the clipboard are decoded with `codec`, which must
    // outlive this object.
    explicit GtkDesktopClipboard(const ImageCodec& codec) : codec_(codec) {}

    void read_text(Done<std::string> done) override;
    void read_image(Done<RgbaImage> done) override;
    std::expected<void, std::string> write_text(std::string text) override;
    std::expected<void, std::string> write_html(std::string html, std::string plain_text) override;
    std::expected<void, std::string> write_image(const RgbaImage& image) override;
    std::expected<void, std::string> clear() override;

    // Hands what this program holds on the clipboard to the desktop's
    // clipboard manager, if there is one; for the end of the event loop.
    void hand_to_clipboard_manager();

private:
    const ImageCodec& codec_;
};

}  // namespace kt::shell::gtk
