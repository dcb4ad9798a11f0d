#pragma once

// Decoding encoded images into RGBA: PNG, JPEG, GIF (its first frame),
// BMP, ICO and CUR, TIFF and PNM.  An image over the bound of
// shell/context/image_size.h is refused from its header, before its pixels
// are allocated.  Thread-safe, and needs no display: any thread may decode,
// each image on one thread at a time.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "shell/context/rgba_image.h"

namespace kt::shell {

// One image, fed in pieces.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // The next piece of the encoded image.  After an error (data that are
    // not an image of a known format, a broken image, one over the bound)
    // the decoder takes nothing more.
    virtual std::expected<void, std::string> write(std::span<const std::uint8_t> data) = 0;
    // After the last piece: the image, or why there is none (a truncated
    // image among the reasons).
    virtual std::expected<RgbaImage, std::string> finish() = 0;
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    virtual std::unique_ptr<ImageDecoder> decoder() const = 0;

    // A whole encoded image at once.
    std::expected<RgbaImage, std::string> decode(std::span<const std::uint8_t> encoded) const {
        std::unique_ptr<ImageDecoder> image = decoder();
        if (auto written = image->write(encoded); !written) {
            return std::unexpected(written.error());
        }
        return image->finish();
    }
};

// The codec of the platform that the program is built for; defined by the
// back end's library.
std::unique_ptr<ImageCodec> create_platform_image_codec();

}  // namespace kt::shell
