#include "shell/gtk/pixbuf_rgba.h"

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <vector>

#include "shell/context/image_size.h"

namespace kt::shell::gtk {
namespace {

void release_image_copy(gpointer image) {
    delete static_cast<RgbaImage*>(image);
}

void release_pixbuf(const void* pixbuf) {
    g_object_unref(const_cast<void*>(pixbuf));
}

// Fresh memory for a converted picture.  A whole picture is written at
// once, so it is mapped on its own and asks for transparent huge pages:
// touching tens of MiB of fresh small pages costs more than converting
// into them.  Where no mapping can be made, ordinary memory does.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct PixelMemory {
    std::uint8_t* start = nullptr;
    std::size_t mapped = 0;  // 0: `start` is in `fallback`
    std::vector<std::uint8_t> fallback;

    PixelMemory() = default;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    ~PixelMemory() {
        if (mapped > 0) ::munmap(start, mapped);
    }
};

std::shared_ptr<PixelMemory> pixel_memory(std::size_t size) {
    auto memory = std::make_shared<PixelMemory>();
    // One huge page more than needed, trimmed to start on a huge-page
    // boundary, so that every part can be backed by huge pages.
    const std::size_t span = size + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        memory->fallback.resize(size);
        memory->start = memory->fallback.data();
        return memory;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > begin) ::munmap(raw, aligned - begin);
    const std::size_t tail = span - (aligned - begin) - size;
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    memory->start = reinterpret_cast<std::uint8_t*>(aligned);
    memory->mapped = size;
    ::madvise(memory->start, size, MADV_HUGEPAGE);
    return memory;
}

}  // namespace

std::expected<GObjectPtr<GdkPixbuf>, std::string> pixbuf_of_image(const RgbaImage& image) {
    if (auto size = check_rgba_length(image.pixels().size(), image.width(), image.height());
        !size) {
        return std::unexpected(size.error());
    }
    const std::span<const std::uint8_t> pixels = image.pixels();
    GBytesPtr bytes;
    if (image.refers_to_constant()) {
        bytes.reset(g_bytes_new_static(pixels.data(), pixels.size()));
    } else {
        // The bytes stay with a copy of the image, which shares them when
        // the image does and copies them once when it owns them.
        auto* keeper = new RgbaImage(image);
        const std::span<const std::uint8_t> kept = keeper->pixels();
        bytes.reset(
            g_bytes_new_with_free_func(kept.data(), kept.size(), release_image_copy, keeper));
    }
    const int width = static_cast<int>(image.width());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, width,
                                                  static_cast<int>(image.height()), width * 4);
    if (pixbuf == nullptr) return std::unexpected(std::string("cannot make a pixbuf of the image"));
    return adopt_object(pixbuf);
}

std::expected<RgbaImage, std::string> image_of_pixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (auto size = check_image_size(width < 0 ? 0 : width, height < 0 ? 0 : height); !size) {
        return std::unexpected(size.error());
    }
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || channels != (alpha ? 4 : 3)) {
        return std::unexpected(std::string("the picture is not in 8-bit RGB"));
    }
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    const std::size_t row_bytes = std::size_t{w} * 4;
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    if (alpha && static_cast<std::size_t>(stride) == row_bytes) {
        g_object_ref(pixbuf);
        std::shared_ptr<const void> owner(pixbuf, release_pixbuf);
        return RgbaImage(std::move(owner), {source, row_bytes * h}, w, h);
    }
    const std::size_t size = row_bytes * h;
    std::shared_ptr<PixelMemory> memory = pixel_memory(size);
    std::uint8_t* pixels = memory->start;
    for (std::size_t y = 0; y < h; ++y) {
        const guint8* in = source + y * static_cast<std::size_t>(stride);
        std::uint8_t* out = pixels + y * row_bytes;
        if (alpha) {
            std::memcpy(out, in, row_bytes);
            continue;
        }
        for (std::size_t x = 0; x < w; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0xff;
        }
    }
    return RgbaImage(std::shared_ptr<const void>(std::move(memory)), {pixels, size}, w, h);
}

}  // namespace kt::shell::gtk
