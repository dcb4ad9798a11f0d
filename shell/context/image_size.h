#pragma once

// How large an image the shell takes: from the page, from a file, from
// the clipboard.  The sides bound the pixels, so that an image is refused
// before its pixels are allocated, and its RGBA form stays within 1 GiB.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace kt::shell {

inline constexpr std::uint64_t kMaxImageSide = 16384;
// The largest encoded image read: above the largest RGBA image, so that
// an uncompressed format (BMP, PNM) of the largest size still fits.
inline constexpr std::uint64_t kMaxEncodedImageBytes = std::uint64_t{1536} << 20;

inline std::string image_size_text(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Refuses an image without pixels and one over the bound.
inline std::expected<void, std::string> check_image_size(std::uint64_t width,
                                                         std::uint64_t height) {
    if (width == 0 || height == 0) {
        return std::unexpected("an image of " + image_size_text(width, height) +
                               " pixels has no pixels");
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return std::unexpected("an image of " + image_size_text(width, height) +
                               " pixels is larger than the " +
                               image_size_text(kMaxImageSide, kMaxImageSide) + " allowed");
    }
    return {};
}

// Also that `length` RGBA bytes are exactly the pixels of that size.
inline std::expected<void, std::string> check_rgba_length(std::size_t length, std::uint64_t width,
                                                          std::uint64_t height) {
    if (auto size = check_image_size(width, height); !size) return size;
    const std::uint64_t needed = width * height * 4;
    if (length != needed) {
        return std::unexpected("an RGBA image of " + image_size_text(width, height) +
                               " pixels takes " + std::to_string(needed) + " bytes, not " +
                               std::to_string(length));
    }
    return {};
}

}  // namespace kt::shell
