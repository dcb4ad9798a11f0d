#pragma once

#include <cstdint>
#include <span>

namespace kt::config {

inline constexpr std::uint32_t kDefaultIconSize = 32;

// The default window icon's pixels: 32 × 32, RGBA, fully opaque.
std::span<const std::uint8_t> default_icon_pixels();

}  // namespace kt::config
