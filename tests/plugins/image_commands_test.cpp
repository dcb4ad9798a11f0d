// The image group's commands on the platform's codec: images made from
// RGBA bytes, decoded from each format's bytes or file to known pixels,
// and the refusals of broken, truncated and over-large images.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "shell/app/core/core_plugins.h"
#include "shell/app/core/image_resource.h"
#include "tests/plugins/plugin_test_support.h"
#include "tests/support/temp_dir.h"

namespace kt::shell::testing {
namespace {

// Folder holding the image fixtures that each test reads.
const std::filesystem::path kFixtures = KESTRIN_IMAGE_FIXTURES;

// Reads a fixture whole in binary mode; a file that cannot be opened records a failure and yields
// empty bytes.
Bytes fixture(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Json bytes_json(const Bytes& bytes) {
    return Json(bytes);
}

// Bitwise CRC-32 with the reflected polynomial 0xedb88320, starting from all ones and inverted at
// the end, as PNG chunk checksums are. 0 - (crc & 1) is all ones when the low bit is set and zero
// otherwise, so the polynomial is folded in only for odd values, without a branch.
std::uint32_t crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xffffffff;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Writes the value most significant byte first, as PNG stores integers; put_le32 writes least
// significant first, as BMP does. Both expect the four bytes from at to lie within bytes.
void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The PNG fixture claiming another size, its header's CRC made right.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
    // Offsets follow the PNG layout: an 8-byte signature, then the IHDR chunk's length at 8, its
    // type at 12, width at 16 and height at 20. The CRC at 29 covers the 17 bytes of type and data
    // from 12, so it is recomputed after the size changes to keep the header self-consistent.
    Bytes png = fixture("rgba_3x2.png");
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    put_be32(png, 29, crc32(std::span(png).subspan(12, 17)));
    return png;
}

// Takes its bytes by value, so only the copy passed in is truncated.
Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

class ImageCommandsTest : public ::testing::Test {
protected:
    // Each test gets a fresh FakeApp and an image plugin initialised against it.
    void SetUp() override { plugin = group(*app); }

    // Takes the first core plugin named image and initialises it with a null configuration; if
    // none exists, the failure is recorded and a null pointer is returned.
    static std::unique_ptr<Plugin> group(FakeApp& app) {
        for (auto& core : make_core_plugins()) {
            if (core->name() != "image") continue;
            auto initialized = core->initialize(app, Json());
            EXPECT_TRUE(initialized) << initialized.error();
            return std::move(core);
        }
        ADD_FAILURE() << "no image group";
        return nullptr;
    }

    // ok and ok_payload differ only in how the arguments are built: a JSON object of named
    // arguments, or a raw byte payload as the call's body.
    Json ok(std::string_view command, Json arguments) {
        return answer(command, std::move(arguments));
    }
    // A call whose body is a byte payload.
    Json ok_payload(std::string_view command, Bytes payload) {
        return answer(command, std::move(payload));
    }
    Json answer(std::string_view command, CallArguments arguments) {
        Delivery reply = app->run(*plugin, command, std::move(arguments));
        EXPECT_TRUE(reply.success) << command << ": " << reply.value;
        return reply.value;
    }
    // Non-string refusal values are dumped so that they can still be compared as text.
    std::string refusal(std::string_view command, Json arguments) {
        Delivery reply = app->run(*plugin, command, std::move(arguments));
        EXPECT_FALSE(reply.success) << command << " answered " << reply.value;
        return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
    }

    // Created with the test object, before SetUp runs and dereferences it.
    std::unique_ptr<FakeApp> app = std::make_unique<FakeApp>();
    std::unique_ptr<Plugin> plugin;
};

// Expected decode of one fixture: its size, and its pixels as row-major RGBA at four bytes per
// pixel.
struct Decoded {
    const char* fixture;
    std::uint32_t width;
    std::uint32_t height;
    Bytes rgba;
};

TEST_F(ImageCommandsTest, DecodeEachFormatToItsPixels) {
    Bytes gradient;
    // An 8 by 8 gradient: red is x * 32, green is y * 32, blue is 200 and alpha is 255. The pixel
    // at x 3, y 1 starts at byte (1 * 8 + 3) * 4 = 44 with 96, 32, 200, 255.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            gradient.insert(gradient.end(), {static_cast<std::uint8_t>(x * 32),
                                             static_cast<std::uint8_t>(y * 32), 200, 255});
        }
    }
    const std::vector<Decoded> cases = {
        {"rgba_3x2.png", 3, 2, {255, 0,   0,   255, 0,  255, 0,  255, 0, 0, 255, 255,
                                255, 255, 255, 0,   16, 32,  48, 128, 0, 0, 0,   255}},
        {"rgba_8x8_adam7.png", 8, 8, gradient},
        {"rgb_2x2.bmp", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
        {"rgb_2x2.ppm", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
        {"indexed_2x2.gif", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255}},
        {"rgba_2x2.ico", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 0, 0, 0, 0}},
    };
    for (const Decoded& image : cases) {
        SCOPED_TRACE(image.fixture);
        // from_bytes answers with an unsigned resource id, which the size and rgba commands then
        // take.
        Json rid = ok("from_bytes", Json{{"bytes", bytes_json(fixture(image.fixture))}});
        ASSERT_TRUE(rid.is_number_unsigned()) << rid;
        EXPECT_EQ(ok("size", {{"rid", rid}}),
                  (Json{{"width", image.width}, {"height", image.height}}));
        EXPECT_EQ(ok("rgba", {{"rid", rid}}), Json(image.rgba));

        // The same pixels must come from the file path and from the bare payload as from the bytes
        // argument.
        Json from_file = ok("from_path", Json{{"path", (kFixtures / image.fixture).string()}});
        EXPECT_EQ(ok("rgba", {{"rid", from_file}}), Json(image.rgba));
        // The page's Uint8Array: the call's byte payload is the image.
        Json from_payload = ok_payload("from_bytes", fixture(image.fixture));
        EXPECT_EQ(ok("rgba", {{"rid", from_payload}}), Json(image.rgba));
    }
}

TEST_F(ImageCommandsTest, RefuseTruncatedImages) {
    // Each cut inside the picture's data, where GdkPixbuf alone would give
    // a picture with blank rows for some of these formats.
    const std::vector<std::pair<const char*, std::size_t>> cases = {
        {"rgba_3x2.png", 60}, {"rgba_3x2.png", 70}, {"rgba_8x8_adam7.png", 120},
        {"rgb_2x2.bmp", 64},  {"rgb_2x2.ppm", 17},  {"indexed_2x2.gif", 38},
        {"rgba_2x2.ico", 70}, {"rgba_3x2.png", 8},  {"rgba_3x2.png", 3},
    };
    // The refusal may come either from decoding or from format detection when the cut leaves too
    // little to recognise, so either prefix is accepted.
    for (const auto& [name, keep] : cases) {
        SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(keep));
        const std::string error =
            refusal("from_bytes", {{"bytes", bytes_json(cut(fixture(name), keep))}});
        EXPECT_TRUE(error.starts_with("cannot decode the image: ") ||
                    error.starts_with("the data are not an image"))
            << error;
    }
    // For this particular cut, the reason is stated exactly.
    EXPECT_EQ(refusal("from_bytes", {{"bytes", bytes_json(cut(fixture("rgba_3x2.png"), 70))}}),
              "cannot decode the image: the data end too soon");
    // None of the refused images leaves a resource behind.
    EXPECT_EQ(app->resources().size(), 0u);
}

TEST_F(ImageCommandsTest, RefuseOverLargeHeadersBeforeDecoding) {
    // The bound is 16384 per side, and each side is checked on its own: 16385 x 1 has far fewer
    // pixels than 16384 squared, yet it is refused.
    EXPECT_EQ(refusal("from_bytes", {{"bytes", bytes_json(png_claiming(20000, 20000))}}),
              "an image of 20000 x 20000 pixels is larger than the 16384 x 16384 allowed");
    EXPECT_EQ(refusal("from_bytes", {{"bytes", bytes_json(png_claiming(16385, 1))}}),
              "an image of 16385 x 1 pixels is larger than the 16384 x 16384 allowed");
    Bytes bmp = fixture("rgb_2x2.bmp");
    // In a BMP's info header, the width sits at byte 18 and the height at byte 22, both
    // little-endian.
    put_le32(bmp, 18, 100000);
    put_le32(bmp, 22, 100000);
    EXPECT_EQ(refusal("from_bytes", {{"bytes", bytes_json(bmp)}}),
              "an image of 100000 x 100000 pixels is larger than the 16384 x 16384 allowed");
    // A size within the bound passes the header check, and then fails on
    // the missing pixels.
    EXPECT_EQ(refusal("from_bytes", {{"bytes", bytes_json(png_claiming(4000, 3000))}}),
              "cannot decode the image: the data end too soon");
}

TEST_F(ImageCommandsTest, RefuseDataOfOtherKinds) {
    // Formats outside the seven listed are refused even when they describe images, so the XPM's
    // 20000 x 20000 claim is refused as unknown rather than as over-large.
    const std::string unknown =
        "the data are not an image in a known format (PNG, JPEG, GIF, BMP, ICO, TIFF or PNM)";
    const std::string xpm = "/* XPM */\nstatic char *x[] = {\"20000 20000 1 1\", \"a c #000\",";
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>";
    for (const std::string& text : {xpm, svg, std::string("hello")}) {
        EXPECT_EQ(refusal("from_bytes", {{"bytes", bytes_json(Bytes(text.begin(), text.end()))}}),
                  unknown);
    }
    // An empty array gets a refusal of its own; two bytes that open like a PNG signature are still
    // too few to be recognised.
    EXPECT_EQ(refusal("from_bytes", {{"bytes", Json::array()}}), "there are no image data");
    EXPECT_EQ(refusal("from_bytes", {{"bytes", bytes_json({0x89, 'P'})}}), unknown);
}

TEST_F(ImageCommandsTest, MakeImagesFromRgbaBytes) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    // A 2 x 1 image takes 2 * 1 * 4 = 8 bytes, exactly what pixels holds, and rgba gives them back
    // unchanged.
    Json rid = ok("new", {{"rgba", pixels}, {"width", 2u}, {"height", 1u}});
    EXPECT_EQ(ok("size", {{"rid", rid}}), (Json{{"width", 2}, {"height", 1}}));
    EXPECT_EQ(ok("rgba", {{"rid", rid}}), Json(pixels));

    // The byte count must equal width * height * 4. In the 2 x 20000 case the count is also wrong,
    // yet the size is what gets refused, so the bound is checked first.
    EXPECT_EQ(refusal("new", {{"rgba", pixels}, {"width", 1u}, {"height", 1u}}),
              "an RGBA image of 1 x 1 pixels takes 4 bytes, not 8");
    EXPECT_EQ(refusal("new", {{"rgba", Json::array()}, {"width", 0u}, {"height", 3u}}),
              "an image of 0 x 3 pixels has no pixels");
    EXPECT_EQ(refusal("new", {{"rgba", pixels}, {"width", 2u}, {"height", 20000u}}),
              "an image of 2 x 20000 pixels is larger than the 16384 x 16384 allowed");
    // A missing argument is refused by argument parsing, before the command runs.
    EXPECT_EQ(refusal("new", {{"rgba", pixels}, {"height", 1u}}),
              "invalid args `width` for command `new`: command new missing required key width");
}

TEST_F(ImageCommandsTest, ImagesAreResourcesClosedLikeTheOthers) {
    Json rid = ok("new", {{"rgba", Bytes{9, 9, 9, 9}}, {"width", 1u}, {"height", 1u}});
    // Closing the id through the application's resource table is enough for the image commands to
    // see it as gone.
    ASSERT_TRUE(app->resources().close(rid.get<ResourceId>()));
    EXPECT_EQ(refusal("size", {{"rid", rid}}), "resource id " + rid.dump() + " is not open");

    // A resource of another type under a valid id is refused as not being an image.
    struct Other final : Resource {};
    const ResourceId other = app->resources().add(std::make_shared<Other>());
    EXPECT_EQ(refusal("rgba", {{"rid", other}}),
              "resource id " + std::to_string(other) + " is not an image");
}

TEST(ImageFromPathTest, OpensOnlyWhatTheFsScopeAdmits) {
    test::TempDir folder;
    const std::string inside = folder.file("in.png");
    std::filesystem::copy_file(kFixtures / "rgba_3x2.png", inside);
    // The entries are given as raw JSON in a global fs scope; the deny pattern secret* also
    // matches names that *.png admits.
    ResolvedScope scope;
    scope.allow = {Json{{"path", folder.path().string() + "/*.png"}}};
    scope.deny = {Json{{"path", folder.path().string() + "/secret*"}}};
    FakeApp app(context_with_global_scopes({{"fs", scope}}));
    std::unique_ptr<Plugin> plugin;
    // The app is built with the scope, so this test makes its own plugin instead of using the
    // fixture class; the last plugin named image is kept.
    for (auto& core : make_core_plugins()) {
        if (core->name() == "image") plugin = std::move(core);
    }
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->initialize(app, Json()));

    EXPECT_TRUE(app.run(*plugin, "from_path", Json{{"path", inside}}).success);
    const std::string outside = (kFixtures / "rgba_3x2.png").string();
    // The fixture file itself lies outside the temporary folder, so it is refused.
    EXPECT_EQ(app.run(*plugin, "from_path", Json{{"path", outside}}).value,
              "forbidden path: " + outside);
    const std::string denied = folder.file("secret.png");
    // secret.png does not exist, yet the refusal names a forbidden path rather than a missing
    // file, because the scope is checked before opening.
    EXPECT_EQ(app.run(*plugin, "from_path", Json{{"path", denied}}).value,
              "forbidden path: " + denied);
    const std::string missing = folder.file("missing.png");
    // A path that the scope admits but that is absent fails at opening, with the system's error
    // text.
    EXPECT_EQ(app.run(*plugin, "from_path", Json{{"path", missing}}).value,
              "failed to open `" + missing + "`: No such file or directory");
}

}  // namespace
}  // namespace kt::shell::testing
