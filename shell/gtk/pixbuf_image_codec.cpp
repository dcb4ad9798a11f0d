// The image codec on GdkPixbuf.  Only formats whose GdkPixbuf loader
// reports the image's size before it allocates the pixels are taken; the
// format is told from the data's first bytes, before any loader sees them,
// so that no other loader (XPM, which allocates first; SVG, whose cost is
// not its size) ever runs.  The size is checked in the loader's
// "size-prepared" signal: an image over the bound is shrunk to nothing
// there, which ends the loader before the allocation.
//
// The loaders of JPEG, GIF and TIFF refuse data that end too soon; those
// of PNG, BMP, ICO and PNM take them as a picture with blank rows, so for
// them every row must have been decoded, and a PNG must reach its IEND
// chunk.

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "shell/context/image_size.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/pixbuf_rgba.h"
#include "shell/gtk/png_end_check.h"
#include "shell/platform/image_codec.h"

namespace kt::shell {
namespace gtk {
namespace {

constexpr std::string_view kKnownFormats = "PNG, JPEG, GIF, BMP, ICO, TIFF or PNM";

// How a cut-short image is told from a whole one.
enum class EndCheck {
    by_loader,  // the loader refuses it
    every_row,  // the loader decoded every row
    png_end,    // every row, and the IEND chunk came (interlaced pictures
                // have every row after their first pass)
};

struct Signature {
    std::string_view magic;
    const char* loader;
    EndCheck end_check;
};

using namespace std::string_view_literals;
constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1a\n"sv, "png", EndCheck::png_end},
    Signature{"\xff\xd8\xff"sv, "jpeg", EndCheck::by_loader},
    Signature{"GIF87a"sv, "gif", EndCheck::by_loader},
    Signature{"GIF89a"sv, "gif", EndCheck::by_loader},
    Signature{"BM"sv, "bmp", EndCheck::every_row},
    Signature{"\0\0\1\0"sv, "ico", EndCheck::every_row},
    Signature{"\0\0\2\0"sv, "ico", EndCheck::every_row},
    Signature{"II*\0"sv, "tiff", EndCheck::by_loader},
    Signature{"MM\0*"sv, "tiff", EndCheck::by_loader},
    Signature{"P1"sv, "pnm", EndCheck::every_row},
    Signature{"P2"sv, "pnm", EndCheck::every_row},
    Signature{"P3"sv, "pnm", EndCheck::every_row},
    Signature{"P4"sv, "pnm", EndCheck::every_row},
    Signature{"P5"sv, "pnm", EndCheck::every_row},
    Signature{"P6"sv, "pnm", EndCheck::every_row},
};
constexpr std::size_t kLongestSignature = 8;

enum class Sniffed { known, unknown, need_more };

Sniffed sniff(std::span<const std::uint8_t> head, const Signature** found) {
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    bool could_match = false;
    for (const Signature& signature : kSignatures) {
        if (text.starts_with(signature.magic)) {
            *found = &signature;
            return Sniffed::known;
        }
        if (signature.magic.starts_with(text)) could_match = true;
    }
    return could_match ? Sniffed::need_more : Sniffed::unknown;
}

std::string unknown_format() {
    return "the data are not an image in a known format (" + std::string(kKnownFormats) + ")";
}

class PixbufDecoder final : public ImageDecoder {
public:
    PixbufDecoder() = default;
    PixbufDecoder(const PixbufDecoder&) = delete;
    PixbufDecoder& operator=(const PixbufDecoder&) = delete;
    ~PixbufDecoder() override {
        size_prepared_.disconnect();
        area_updated_.disconnect();
        // A loader must be closed before it goes, even when nothing came of it.
        if (loader_ && !closed_) gdk_pixbuf_loader_close(loader_.get(), nullptr);
    }

    std::expected<void, std::string> write(std::span<const std::uint8_t> data) override {
        if (error_) return std::unexpected(*error_);
        if (loader_) return feed(data);
        // The first bytes tell the format; they are held back only while
        // too few have come to tell it.
        std::span<const std::uint8_t> first = data;
        if (!head_.empty() || data.size() < kLongestSignature) {
            head_.insert(head_.end(), data.begin(), data.end());
            first = head_;
        }
        const Signature* format = nullptr;
        switch (sniff(first, &format)) {
            case Sniffed::unknown:
                return fail(unknown_format());
            case Sniffed::need_more:
                return {};
            case Sniffed::known:
                break;
        }
        if (auto started = start(*format); !started) return started;
        const std::vector<std::uint8_t> head = std::move(head_);
        head_.clear();
        return feed(head.empty() ? data : std::span<const std::uint8_t>(head));
    }

    std::expected<RgbaImage, std::string> finish() override {
        if (error_) return std::unexpected(*error_);
        if (!loader_) {
            // The data ended inside a signature, or there were none.
            return std::unexpected(head_.empty() ? std::string("there are no image data")
                                                 : unknown_format());
        }
        ErrorSlot error;
        closed_ = true;
        const bool closed = gdk_pixbuf_loader_close(loader_.get(), error.out());
        if (refusal_) return std::unexpected(*refusal_);
        if (!closed) {
            return std::unexpected("cannot decode the image: " + std::string(error.message()));
        }
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_.get());
        if (pixbuf == nullptr) {
            return std::unexpected(
                std::string("cannot decode the image: the data hold no picture"));
        }
        if (!whole(pixbuf)) {
            return std::unexpected(std::string("cannot decode the image: the data end too soon"));
        }
        return image_of_pixbuf(pixbuf);
    }

private:
    bool whole(GdkPixbuf* pixbuf) const {
        if (end_check_ == EndCheck::by_loader) return true;
        const bool every_row =
            rows_left_ == 0 &&
            decoded_rows_.size() == static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
        return every_row && (end_check_ != EndCheck::png_end || png_end_.reached_end());
    }

    std::expected<void, std::string> fail(std::string error) {
        error_ = error;
        return std::unexpected(std::move(error));
    }

    // A loader for `format`.
    std::expected<void, std::string> start(const Signature& format) {
        ErrorSlot error;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format.loader, error.out());
        if (loader == nullptr) {
            return fail("cannot decode " + std::string(format.loader) +
                        " images here: " + error.message());
        }
        loader_ = adopt_object(loader);
        end_check_ = format.end_check;
        size_prepared_ = connect_signal(loader, "size-prepared", &on_size_prepared, this);
        if (end_check_ != EndCheck::by_loader) {
            area_updated_ = connect_signal(loader, "area-updated", &on_area_updated, this);
        }
        return {};
    }

    std::expected<void, std::string> feed(std::span<const std::uint8_t> data) {
        if (data.empty()) return {};
        if (end_check_ == EndCheck::png_end) png_end_.feed(data);
        ErrorSlot error;
        const bool written =
            gdk_pixbuf_loader_write(loader_.get(), data.data(), data.size(), error.out());
        if (refusal_) return fail(*refusal_);
        if (!written) return fail("cannot decode the image: " + std::string(error.message()));
        return {};
    }

    static void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer self) {
        auto* decoder = static_cast<PixbufDecoder*>(self);
        auto size = check_image_size(std::max(width, 0), std::max(height, 0));
        if (size) {
            // Some loaders (PNM) report the size again with every piece.
            if (decoder->decoded_rows_.empty()) {
                decoder->decoded_rows_.assign(static_cast<std::size_t>(height), false);
                decoder->rows_left_ = static_cast<std::size_t>(height);
            }
            return;
        }
        decoder->refusal_ = size.error();
        // Nothing to allocate: the loader gives up on an empty size.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }

    static void on_area_updated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer self) {
        auto* decoder = static_cast<PixbufDecoder*>(self);
        std::vector<bool>& rows = decoder->decoded_rows_;
        const auto first = static_cast<std::size_t>(std::max(y, 0));
        const auto end = std::min(rows.size(), static_cast<std::size_t>(std::max(y + height, 0)));
        for (std::size_t row = first; row < end; ++row) {
            if (rows[row]) continue;
            rows[row] = true;
            --decoder->rows_left_;
        }
    }

    std::vector<std::uint8_t> head_;  // until the format is known
    GObjectPtr<GdkPixbufLoader> loader_;
    // After loader_, which they need.
    SignalConnection size_prepared_;
    SignalConnection area_updated_;
    EndCheck end_check_ = EndCheck::by_loader;
    PngEndCheck png_end_;
    std::vector<bool> decoded_rows_;  // unless EndCheck::by_loader
    std::size_t rows_left_ = 0;
    bool closed_ = false;
    std::optional<std::string> refusal_;  // the size was over the bound
    std::optional<std::string> error_;    // the decoder takes nothing more
};

class PixbufImageCodec final : public ImageCodec {
public:
    std::unique_ptr<ImageDecoder> decoder() const override {
        return std::make_unique<PixbufDecoder>();
    }
};

}  // namespace
}  // namespace gtk

std::unique_ptr<ImageCodec> create_platform_image_codec() {
    return std::make_unique<gtk::PixbufImageCodec>();
}

}  // namespace kt::shell
