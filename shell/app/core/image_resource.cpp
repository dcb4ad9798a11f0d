/*
 * Builds images from RGBA bytes and from resource ids, and reads the image argument that commands
 * accept in either form. shared_image moves the bytes into a shared owner so that copies of the
 * image point at the same pixels. RgbaArguments::image checks the byte count against the size
 * before building the image. ImageArgument::image picks a path by the form that was read.
 */
#include "shell/app/core/image_resource.h"

#include <memory>

#include "shell/context/image_size.h"

namespace kt::shell {

RgbaImage shared_image(Bytes rgba, std::uint32_t width, std::uint32_t height) {
    auto owner = std::make_shared<const Bytes>(std::move(rgba));
    // The span is taken after the bytes have moved into the owner, so it points at the owner's
    // storage. It stays valid while any copy holds the owner.
    const std::span<const std::uint8_t> pixels(*owner);
    return RgbaImage(std::move(owner), pixels, width, height);
}

std::expected<RgbaImage, std::string> image_of_resource(const ResourceTable& resources,
                                                        ResourceId rid) {
    if (auto image = resources.get<ImageResource>(rid)) return image->image();
    // Tells an open resource of another type apart from an id with no resource, so each case gets
    // its own message.
    if (resources.get<Resource>(rid)) {
        return std::unexpected("resource id " + std::to_string(rid) + " is not an image");
    }
    return std::unexpected("resource id " + std::to_string(rid) + " is not open");
}

std::expected<RgbaImage, std::string> RgbaArguments::image() && {
    if (auto size = check_rgba_length(rgba.size(), width, height); !size) {
        return std::unexpected(size.error());
    }
    return shared_image(std::move(rgba), width, height);
}

std::expected<RgbaImage, std::string> ImageArgument::image(const ResourceTable& resources) && {
    if (const auto* rid = std::get_if<ResourceId>(&source)) {
        return image_of_resource(resources, *rid);
    }
    return std::move(std::get<RgbaArguments>(source)).image();
}

std::expected<ImageArgument, std::string> ArgumentValue<ImageArgument>::read(
    Json&& value, const ArgumentSite& site) {
    // Any JSON number is read as a resource id and any object as an RGBA record. The ResourceId
    // reader decides which numbers are accepted.
    if (value.is_number()) {
        auto rid = ArgumentValue<ResourceId>::read(std::move(value), site);
        if (!rid) return std::unexpected(rid.error());
        return ImageArgument{*rid};
    }
    if (value.is_object()) {
        auto rgba = read_record<RgbaArguments>(std::move(value), site.command);
        if (!rgba) return std::unexpected(rgba.error());
        return ImageArgument{std::move(*rgba)};
    }
    return std::unexpected(
        site.error(mismatch(value, "an image resource id or an object {rgba, width, height}")));
}

}  // namespace kt::shell
