#pragma once

// The desktop's clipboard (on X11 the CLIPBOARD selection).  Main thread
// only.  What the program writes is offered to other programs until one of
// them takes the clipboard; the back end hands it to the desktop's
// clipboard manager when the event loop ends, so that it outlives the
// program.  Reading asks the program that holds the clipboard, so it
// answers later: `done` runs exactly once, on the main thread.

#include <expected>
#include <functional>
#include <string>

#include "shell/context/rgba_image.h"

namespace kt::shell {

class Clipboard {
public:
    template <class T>
    using Done = std::move_only_function<void(std::expected<T, std::string>)>;

    virtual ~Clipboard() = default;

    // Refused when the clipboard is empty or holds no text.
    virtual void read_text(Done<std::string> done) = 0;
    // An image in one of the formats of the image codec, decoded off the
    // main thread within the codec's bound.
    virtual void read_image(Done<RgbaImage> done) = 0;

    virtual std::expected<void, std::string> write_text(std::string text) = 0;
    // HTML, and `plain_text` for programs that take only text.
    virtual std::expected<void, std::string> write_html(std::string html,
                                                        std::string plain_text) = 0;
    virtual std::expected<void, std::string> write_image(const RgbaImage& image) = 0;
    // Empties the clipboard, whichever program held it.
    virtual std::expected<void, std::string> clear() = 0;
};

}  // namespace kt::shell
