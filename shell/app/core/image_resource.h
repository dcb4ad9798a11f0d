#pragma once

// Images that the page holds as resources (plugin:image|new, from_bytes,
// from_path, plugin:clipboard-manager|read_image), and the image arguments
// of commands that take one: an image resource's id, or RGBA bytes with
// their size, {"rgba": bytes, "width": w, "height": h}.

#include <expected>
#include <string>
#include <variant>

#include "shell/app/resource_table.h"
#include "shell/context/rgba_image.h"
#include "shell/ipc/arguments.h"

namespace kt::shell {

class ImageResource final : public Resource {
public:
    explicit ImageResource(RgbaImage image) : image_(std::move(image)) {}
    const RgbaImage& image() const noexcept { return image_; }

private:
    RgbaImage image_;
};

// An image made from owned RGBA bytes whose copies share the bytes.
RgbaImage shared_image(Bytes rgba, std::uint32_t width, std::uint32_t height);

// The image of the resource `rid` (its copies share the pixels); refused
// when no resource has that id, or when it is not an image.
std::expected<RgbaImage, std::string> image_of_resource(const ResourceTable& resources,
                                                        ResourceId rid);

// RGBA bytes as the page sends them, checked when the image is made.
struct RgbaArguments {
    Bytes rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    static constexpr auto fields() {
        return std::tuple{field("rgba", &RgbaArguments::rgba),
                          field("width", &RgbaArguments::width),
                          field("height", &RgbaArguments::height)};
    }

    // The image, when the bytes are exactly its pixels and within the bound.
    std::expected<RgbaImage, std::string> image() &&;
};

// An argument that names an image either way.
struct ImageArgument {
    std::variant<ResourceId, RgbaArguments> source;

    std::expected<RgbaImage, std::string> image(const ResourceTable& resources) &&;
};

template <>
struct ArgumentValue<ImageArgument> {
    static std::expected<ImageArgument, std::string> read(Json&& value, const ArgumentSite& site);
};

}  // namespace kt::shell
