/*
 * Checks that an RGBA image's byte count matches its width and height, then builds an 8-bit RGB
 * pixbuf with alpha from a copy of its pixels.
 */
#include "shell/gtk/window_icon.h"

#include <climits>
#include <cstdint>

namespace kt::shell::gtk {

std::expected<GObjectPtr<GdkPixbuf>, std::string> pixbuf_from_rgba(const RgbaImage& image) {
    const std::uint64_t width = image.width();
    const std::uint64_t height = image.height();
    const std::uint64_t stride = width * 4;
    // GdkPixbuf takes int sizes and stride, and the bytes must fill the image exactly: a 100 x 50
    // image needs 100 * 4 * 50 = 20000 bytes. An empty image is refused.
    if (width == 0 || height == 0 || stride > INT_MAX || height > INT_MAX ||
        image.pixels().size() != stride * height) {
        return std::unexpected("window icon: " + std::to_string(image.pixels().size()) +
                               " bytes do not make a " + std::to_string(width) + " x " +
                               std::to_string(height) + " RGBA image");
    }
    // g_bytes_new copies the pixels, so the pixbuf holds no reference into the image.
    GBytesPtr bytes(g_bytes_new(image.pixels().data(), image.pixels().size()));
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                  static_cast<int>(height), static_cast<int>(stride));
    if (pixbuf == nullptr) return std::unexpected(std::string("window icon: cannot make a pixbuf"));
    return adopt_object(pixbuf);
}

}  // namespace kt::shell::gtk
