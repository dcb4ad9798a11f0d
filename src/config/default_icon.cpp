#include "src/config/default_icon.h"

#include <array>

namespace kt::config {
namespace {

constexpr int kSize = static_cast<int>(kDefaultIconSize);

struct Rgb {
    std::uint8_t r, g, b;
};

// Squared distance from (px, py) to the segment (ax, ay)-(bx, by), in
// pixel centres scaled by 2 so that everything stays integral.
constexpr long distance2_to_segment(int px, int py, int ax, int ay, int bx, int by) {
    long x = 2 * px + 1, y = 2 * py + 1;
    long x0 = 2 * ax, y0 = 2 * ay, x1 = 2 * bx, y1 = 2 * by;
    long dx = x1 - x0, dy = y1 - y0;
    long len2 = dx * dx + dy * dy;
    long t = (x - x0) * dx + (y - y0) * dy;
    if (t < 0) t = 0;
    if (t > len2) t = len2;
    // Closest point: p0 + d * t / len2; compare scaled by len2 to stay exact.
    long cx = x0 * len2 + dx * t - x * len2;
    long cy = y0 * len2 + dy * t - y * len2;
    return (cx * cx + cy * cy) / (len2 * len2);
}

// A white "K" (for Kestrin) over a tessellation of two-tone teal diamonds
// (for Tessaline), framed by a dark border.
constexpr Rgb pixel(int x, int y) {
    constexpr Rgb kBorder{0x0b, 0x3d, 0x45};
    constexpr Rgb kLight{0x2a, 0x9d, 0x8f};
    constexpr Rgb kDark{0x21, 0x7c, 0x72};
    constexpr Rgb kGlyph{0xf4, 0xf1, 0xde};
    if (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) return kBorder;
    // Stroke half-width 1.75 px, i.e. 3.5 in the doubled coordinates.
    constexpr long kStroke2 = 12;
    bool stem = x >= 8 && x <= 11 && y >= 6 && y <= 25;
    bool upper_arm = distance2_to_segment(x, y, 11, 16, 23, 6) <= kStroke2;
    bool lower_arm = distance2_to_segment(x, y, 13, 15, 24, 26) <= kStroke2;
    if (stem || upper_arm || lower_arm) return kGlyph;
    bool diamond = (((x + y) / 8) + ((x - y + kSize) / 8)) % 2 == 0;
    return diamond ? kLight : kDark;
}

constexpr std::array<std::uint8_t, kSize * kSize * 4> draw_icon() {
    std::array<std::uint8_t, kSize * kSize * 4> pixels{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Rgb c = pixel(x, y);
            auto at = static_cast<std::size_t>((y * kSize + x) * 4);
            pixels[at] = c.r;
            pixels[at + 1] = c.g;
            pixels[at + 2] = c.b;
            pixels[at + 3] = 0xff;
        }
    }
    return pixels;
}

constexpr auto kPixels = draw_icon();
static_assert(kPixels.size() == 4096);

}  // namespace

std::span<const std::uint8_t> default_icon_pixels() {
    return kPixels;
}

}  // namespace kt::config
