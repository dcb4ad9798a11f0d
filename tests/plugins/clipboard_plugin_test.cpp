// The clipboard plugin's arguments and answers, on a clipboard in memory
// (tests/gtk/clipboard_page_test.cpp runs it on the desktop's clipboard
// against another X client).

#include <gtest/gtest.h>

#include "shell/app/core/image_resource.h"
#include "shell/plugins/clipboard/clipboard_plugin.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

class ClipboardPluginTest : public ::testing::Test {
protected:
    Delivery run(std::string_view command, Json arguments = Json::object()) {
        return app.run(*plugin, command, std::move(arguments));
    }

    FakeApp app;
    std::unique_ptr<Plugin> plugin = make_clipboard_plugin();
};

TEST_F(ClipboardPluginTest, WriteImagesGivenAsResourceOrAsRgbaBytes) {
    const Bytes pixels = {10, 20, 30, 255, 40, 50, 60, 128};
    const ResourceId rid =
        app.resources().add(std::make_shared<ImageResource>(shared_image(pixels, 1, 2)));
    ASSERT_TRUE(run("write_image", {{"image", rid}}).success);
    auto* held = std::get_if<RgbaImage>(&app.memory_clipboard().content);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Bytes(held->pixels().begin(), held->pixels().end()), pixels);
    EXPECT_EQ(held->width(), 1u);
    EXPECT_EQ(held->height(), 2u);

    ASSERT_TRUE(
        run("write_image", {{"image", {{"rgba", pixels}, {"width", 2u}, {"height", 1u}}}}).success);
    held = std::get_if<RgbaImage>(&app.memory_clipboard().content);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->width(), 2u);

    // What the page reads back is a new image resource.
    Delivery read = run("read_image");
    ASSERT_TRUE(read.success) << read.value;
    auto image = image_of_resource(app.resources(), read.value.get<ResourceId>());
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(Bytes(image->pixels().begin(), image->pixels().end()), pixels);

    EXPECT_EQ(
        run("write_image", {{"image", {{"rgba", pixels}, {"width", 3u}, {"height", 1u}}}}).value,
        "an RGBA image of 3 x 1 pixels takes 12 bytes, not 8");
    EXPECT_EQ(run("write_image", {{"image", 999u}}).value, "resource id 999 is not open");
    EXPECT_EQ(run("write_image", {{"image", "a picture"}}).value,
              "invalid args `image` for command `write_image`: expected an image resource id or "
              "an object {rgba, width, height}, found the string \"a picture\"");
    EXPECT_EQ(run("write_image", {{"image", {{"width", 1u}, {"height", 1u}}}}).value,
              "invalid args `rgba` for command `write_image`: command write_image missing "
              "required key rgba");
}

TEST_F(ClipboardPluginTest, WriteHtmlWithItsPlainTextOrTheHtmlItself) {
    ASSERT_TRUE(run("write_html", {{"html", "<b>bold</b>"}, {"altText", "bold"}}).success);
    EXPECT_EQ(run("read_text").value, "bold");
    ASSERT_TRUE(run("write_html", {{"html", "<i>it</i>"}}).success);
    EXPECT_EQ(run("read_text").value, "<i>it</i>");

    ASSERT_TRUE(run("clear").success);
    EXPECT_EQ(run("read_text").value, "the clipboard is empty");
    EXPECT_EQ(run("read_image").value, "the clipboard is empty");
    ASSERT_TRUE(run("write_text", {{"text", "plain"}}).success);
    EXPECT_EQ(run("read_image").value, "the clipboard holds no image");
}

}  // namespace
}  // namespace kt::shell::testing
