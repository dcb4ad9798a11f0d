// The "image" command group: images as resources, made from RGBA bytes,
// from encoded bytes or from a file in the fs scope, and read back.

#include <optional>

#include "shell/app/app_handle.h"
#include "shell/app/common_arguments.h"
#include "shell/app/core/core_plugins_internal.h"
#include "shell/app/core/image_resource.h"
#include "shell/context/image_size.h"
#include "shell/plugins/fs/app_fs_scope.h"
#include "shell/plugins/fs/file_io.h"

namespace kt::shell {
namespace {

using RidAnswer = std::expected<ResourceId, std::string>;

// Files are decoded as they are read, a piece at a time.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// The encoded image: {"bytes": [...]}, or the call's whole byte payload
// (the page's invoke with a Uint8Array), which arrives without a number
// for each byte.
struct EncodedArguments {
    // The encoded image. from_bytes checks its length against kMaxEncodedImageBytes before
    // decoding it.
    Bytes bytes;
    static constexpr auto fields() { return std::tuple{field("bytes", &EncodedArguments::bytes)}; }

    // Accepts either form of the call. A raw byte payload is moved in directly; otherwise the JSON
    // is read as a record, with the command's name used in errors.
    static std::expected<EncodedArguments, std::string> from_call(CallArguments&& arguments,
                                                                  std::string_view command) {
        if (auto* payload = std::get_if<Bytes>(&arguments)) {
            return EncodedArguments{std::move(*payload)};
        }
        return read_record<EncodedArguments>(std::move(std::get<Json>(arguments)), command);
    }
};

// In decode_file, `length` is the count read at the point the bound was passed, so the file may be
// longer. That is why the message says "or more".
std::string too_long(std::uint64_t length) {
    return "an encoded image of more than " + std::to_string(kMaxEncodedImageBytes) +
           " bytes is not read (" + std::to_string(length) + " bytes or more)";
}

// Passes a decode error through unchanged. Otherwise it stores the image as a new resource and
// answers its id.
RidAnswer keep(CommandContext& call, std::expected<RgbaImage, std::string> image) {
    if (!image) return std::unexpected(image.error());
    return call.app.resources().add(std::make_shared<ImageResource>(std::move(*image)));
}

std::expected<RgbaImage, std::string> decode_file(const ImageCodec& codec,
                                                  const std::filesystem::path& path) {
    auto file = open_regular_file(path, FileOpenOptions{.read = true});
    if (!file) return std::unexpected(file.error());
    std::unique_ptr<ImageDecoder> decoder = codec.decoder();
    // One buffer of kReadPiece bytes is reused for every read, and only the first *got bytes are
    // passed on each round.
    std::vector<std::uint8_t> piece(kReadPiece);
    std::uint64_t total = 0;
    while (true) {
        auto got = file->read_some(piece);
        if (!got) return std::unexpected(file_error("failed to read", path, got.error()));
        // A read of zero bytes marks the end of the file.
        if (*got == 0) break;
        total += *got;
        // The running total is checked before each piece reaches the decoder. So no more than one
        // piece beyond the bound is read, and that piece is never decoded.
        if (total > kMaxEncodedImageBytes) return std::unexpected(too_long(total));
        auto written = decoder->write(std::span(piece).first(*got));
        if (!written) return std::unexpected(written.error());
    }
    // Once every byte is in, finish answers the image or the decoder's error.
    return decoder->finish();
}

class ImagePlugin final : public Plugin {
public:
    ImagePlugin() { declare_commands(); }

    std::string_view name() const override { return "image"; }

    // Builds the fs scope from the app's context and passes on its error if it cannot be made.
    std::expected<void, std::string> initialize(AppHandle& app, const Json&) override {
        // from_path opens what the fs commands may open, and nothing else.
        auto scope = app_fs_scope(app.context());
        if (!scope) return std::unexpected(scope.error());
        scope_ = std::move(*scope);
        return {};
    }

    const CommandRegistry& commands() const override { return commands_; }

private:
    void declare_commands() {
        // Every command but size runs on the worker pool. size only reads width and height, and
        // runs on the main thread.
        constexpr RunsOn kWorker = RunsOn::worker_pool;
        commands_
            .add<RgbaArguments>("new", kWorker,
                                [](CommandContext& call, RgbaArguments args) -> RidAnswer {
                                    return keep(call, std::move(args).image());
                                })
            .add<EncodedArguments>("from_bytes", kWorker,
                                   [](CommandContext& call, EncodedArguments args) -> RidAnswer {
                                       // Checked before decoding, so an oversized payload is
                                       // refused without running the codec.
                                       if (args.bytes.size() > kMaxEncodedImageBytes) {
                                           return std::unexpected(too_long(args.bytes.size()));
                                       }
                                       return keep(call, call.app.image_codec().decode(args.bytes));
                                   })
            .add<PathArguments>("from_path", kWorker,
                                [this](CommandContext& call, PathArguments args) -> RidAnswer {
                                    // The path is checked against the fs scope first, and only the
                                    // checked path is opened.
                                    auto path = scope_.check(args.path);
                                    if (!path) return std::unexpected(path.error());
                                    return keep(call, decode_file(call.app.image_codec(), *path));
                                })
            .add<RidArguments>(
                "rgba", kWorker,
                [](CommandContext& call, RidArguments args) -> std::expected<Bytes, std::string> {
                    // Refuses an id that is not open or does not name an image, with a message for
                    // each case.
                    auto image = image_of_resource(call.app.resources(), args.rid);
                    if (!image) return std::unexpected(image.error());
                    // A copy of the pixels, which the image's bound keeps to
                    // 1 GiB; it goes to the page as bytes.
                    const auto pixels = image->pixels();
                    return Bytes(pixels.begin(), pixels.end());
                })
            .add<RidArguments>(
                "size", RunsOn::main_thread,
                [](CommandContext& call, RidArguments args) -> std::expected<Json, std::string> {
                    auto image = image_of_resource(call.app.resources(), args.rid);
                    if (!image) return std::unexpected(image.error());
                    // Answers the image's size as {"width", "height"}.
                    return Json{{"width", image->width()}, {"height", image->height()}};
                });
    }

    // Set once by initialize, before any command runs.
    FsScope scope_;
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_image_plugin() {
    return std::make_unique<ImagePlugin>();
}

}  // namespace kt::shell
