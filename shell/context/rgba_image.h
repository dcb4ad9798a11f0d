#pragma once

// An uncompressed RGBA image: four bytes a pixel (red, green, blue, alpha),
// rows from the top down, `width` pixels each.

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace kt::shell {

class RgbaImage {
public:
    // Refers to constant bytes without copying them.
    RgbaImage(std::span<const std::uint8_t> constant_pixels, std::uint32_t width,
              std::uint32_t height)
        : pixels_(constant_pixels), width_(width), height_(height) {}
    // Owns its bytes.
    RgbaImage(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height)
        : pixels_(std::move(pixels)), width_(width), height_(height) {}
    // Bytes that `owner` keeps (a decoder's buffer), taken over without a
    // copy; they stay as long as a copy of the image holds the owner.
    RgbaImage(std::shared_ptr<const void> owner, std::span<const std::uint8_t> pixels,
              std::uint32_t width, std::uint32_t height)
        : pixels_(Held{std::move(owner), pixels}), width_(width), height_(height) {}

    std::span<const std::uint8_t> pixels() const noexcept {
        if (const auto* constant = std::get_if<std::span<const std::uint8_t>>(&pixels_)) {
            return *constant;
        }
        if (const auto* held = std::get_if<Held>(&pixels_)) return held->pixels;
        return std::get<std::vector<std::uint8_t>>(pixels_);
    }
    bool refers_to_constant() const noexcept { return pixels_.index() == 0; }
    std::uint32_t width() const noexcept { return width_; }
    std::uint32_t height() const noexcept { return height_; }

private:
    struct Held {
        std::shared_ptr<const void> owner;
        std::span<const std::uint8_t> pixels;
    };
    std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>, Held> pixels_;
    std::uint32_t width_;
    std::uint32_t height_;
};

}  // namespace kt::shell
