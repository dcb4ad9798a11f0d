/*
 * Registers the page's clipboard commands and sends each one to the app's Clipboard on the main
 * thread. The two reads take a ReplyChannel and answer from the clipboard's callback, which may
 * run long after the command has returned. The writes and clear return the clipboard's result
 * directly. Each command's arguments are read into one of the small argument structs through its
 * fields() list, whose strings name the values the page sends. An image that is read is stored as
 * an ImageResource in the app's resources, and the page gets what resources.add returns.
 */
#include "shell/plugins/clipboard/clipboard_plugin.h"

#include <optional>

#include "shell/app/app_handle.h"
#include "shell/app/core/image_resource.h"

namespace kt::shell {
namespace {

using Done = std::expected<void, std::string>;

struct TextArguments {
    std::string text;
    static constexpr auto fields() { return std::tuple{field("text", &TextArguments::text)}; }
};

struct HtmlArguments {
    std::string html;
    // Optional; write_html falls back to the HTML itself when the page leaves it out.
    std::optional<std::string> alt_text;
    static constexpr auto fields() {
        return std::tuple{field("html", &HtmlArguments::html),
                          field("altText", &HtmlArguments::alt_text)};
    }
};

struct ImageArguments {
    ImageArgument image;
    static constexpr auto fields() { return std::tuple{field("image", &ImageArguments::image)}; }
};

class ClipboardPlugin final : public Plugin {
public:
    ClipboardPlugin() {
        // The clipboard belongs to the windowing system: every command
        // runs on the main thread, and reads answer when the program that
        // holds the clipboard has answered.
        constexpr RunsOn kMain = RunsOn::main_thread;
        commands_
            .add<NoArguments>(
                "read_text", kMain,
                [](CommandContext& call, NoArguments, ReplyChannel reply) {
                    // The reply is moved into the callback because the read answers after this
                    // handler returns. The whole expected, text or refusal, goes to settle_with.
                    call.app.clipboard().read_text([reply = std::move(reply)](auto text) mutable {
                        reply.settle_with(std::move(text));
                    });
                })
            .add<NoArguments>(
                "read_image", kMain,
                [](CommandContext& call, NoArguments, ReplyChannel reply) {
                    // The resource table is captured by reference, so the app's resources must
                    // outlive any pending image read.
                    call.app.clipboard().read_image([&resources = call.app.resources(),
                                                     reply = std::move(reply)](auto image) mutable {
                        // A refused read rejects the call and adds nothing to the resources.
                        if (!image) return reply.reject(image.error());
                        reply.resolve(
                            resources.add(std::make_shared<ImageResource>(std::move(*image))));
                    });
                })
            .add<TextArguments>("write_text", kMain,
                                [](CommandContext& call, TextArguments args) -> Done {
                                    return call.app.clipboard().write_text(std::move(args.text));
                                })
            .add<HtmlArguments>("write_html", kMain,
                                [](CommandContext& call, HtmlArguments args) -> Done {
                                    // Without a plain-text form, programs that take
                                    // only text get the HTML as it is.
                                    std::string plain = args.alt_text.value_or(args.html);
                                    // plain was copied from args.html on the line above, before
                                    // this move, so moving the HTML here leaves plain intact;
                                    // swapping the two steps would hand an emptied string to
                                    // value_or.
                                    return call.app.clipboard().write_html(std::move(args.html),
                                                                           std::move(plain));
                                })
            .add<ImageArguments>("write_image", kMain,
                                 [](CommandContext& call, ImageArguments args) -> Done {
                                     // The argument is turned into pixels through the app's
                                     // resources. On failure that error is the command's result,
                                     // and the clipboard is never touched.
                                     auto image = std::move(args.image).image(call.app.resources());
                                     if (!image) return std::unexpected(image.error());
                                     return call.app.clipboard().write_image(*image);
                                 })
            .add<NoArguments>("clear", kMain, [](CommandContext& call, NoArguments) -> Done {
                return call.app.clipboard().clear();
            });
    }

    std::string_view name() const override { return "clipboard-manager"; }
    const CommandRegistry& commands() const override { return commands_; }

private:
    // Filled once by the constructor. commands() hands out a reference to it, so it must live as
    // long as the plugin.
    CommandRegistry commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_clipboard_plugin() {
    return std::make_unique<ClipboardPlugin>();
}

}  // namespace kt::shell
