// The page's clipboard commands on the desktop's clipboard, with another
// X client (xclip) on the other side: what the page writes, xclip reads,
// and what xclip writes, the page reads.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shell/platform/image_codec.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/program_page.h"
#include "tests/support/temp_dir.h"

namespace kt::test {
namespace {

// This is the fixtures directory, taken from a build definition. The "write image" step reads
// rgba_3x2.png from it.
const std::filesystem::path kFixtures = KESTRIN_IMAGE_FIXTURES;

bool have_xclip() {
    int status = -1;
    // `command -v` exits with 0 only when xclip is found on the PATH. status starts at -1 so that
    // a command that never ran also counts as absent.
    run_command("command -v xclip >/dev/null 2>&1", &status);
    return status == 0;
}

// xclip reading the clipboard as `target`; `status` is its exit status.
std::string xclip_read(const std::string& target, int* status = nullptr) {
    // stderr is discarded, so the returned text is only what the clipboard owner served for
    // `target`. A non-zero status means no owner offered that target.
    return run_command("xclip -selection clipboard -o -t " + target + " 2>/dev/null", status);
}

// xclip taking the clipboard with a file's bytes as `target`; it serves
// them from the background until another program takes the clipboard.
void xclip_write(const std::string& target, const std::string& path) {
    run_command("xclip -selection clipboard -t " + target + " -i " + path + " >/dev/null 2>&1");
    // xclip takes the clipboard from a child it forks, after the command
    // above has returned, and the previous owner answers TARGETS until
    // then: the new owner is in place once the targets name `target`.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = -1;
        const std::string targets = xclip_read("TARGETS", &status);
        // Wrapping both sides in newlines makes the search match a whole line of the TARGETS list.
        // For example, "\nTARGETS\nimage/png\n" contains "\nimage/png\n", but a target that merely
        // starts with "image/png" would not match.
        if (status == 0 &&
            ("\n" + targets + "\n").find("\n" + target + "\n") != std::string::npos) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // ADD_FAILURE does not stop the test, so the later expectations still show what the page read
    // from the previous owner.
    ADD_FAILURE() << "xclip did not take the clipboard with " << target;
}

// The image that xclip reads as PNG, as {width, height, rgba}.
Json xclip_image(const TempDir& folder) {
    const std::string path = folder.file("from-page.png");
    int status = -1;
    // The PNG goes through a file and is decoded with the platform codec. The comparison is
    // therefore on pixels, not on PNG bytes, which can differ between encoders.
    run_command("xclip -selection clipboard -o -t image/png > " + path + " 2>/dev/null", &status);
    // Each failure is returned as a JSON string, so the imageSeen expectation fails with that
    // message shown instead of the pixel object.
    if (status != 0) return "xclip could not read image/png";
    auto bytes = read_file(path);
    if (!bytes) return "no file";
    auto image = shell::create_platform_image_codec()->decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!image) return image.error();
    return Json{{"width", image->width()},
                {"height", image->height()},
                {"rgba", shell::Bytes(image->pixels().begin(), image->pixels().end())}};
}

// Each `step` awaits the test_step handler, which runs xclip on the test side before answering.
// The page's order is therefore the test's order: the page writes and xclip reads, then xclip
// writes and the page reads. read_image after a text write, and read_text after an image write,
// must fail with their own errors.
constexpr const char* kPage = R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const clip = (command, args) => ipc.invoke('plugin:clipboard-manager|' + command, args);
const settle = p => p.then(v => ({ok: v}), e => ({error: String(e)}));
// A byte answer comes as a Uint8Array; the report carries its numbers.
const numbers = v => v instanceof Uint8Array ? Array.from(v) : 'not a Uint8Array: ' + JSON.stringify(v);
const step = name => ipc.invoke('test_step', name);
(async () => {
  const report = {};
  report.writeText = await settle(clip('write_text', {text: 'Grüße, from the page'}));
  report.textSeen = await step('read text');
  report.writeHtml = await settle(clip('write_html', {html: '<b>bold</b> words', altText: 'bold words'}));
  report.htmlSeen = await step('read html');
  report.writeImage = await settle(clip('write_image',
      {image: {rgba: [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 8, 7, 0], width: 2, height: 2}}));
  report.imageSeen = await step('read image');

  await step('write text');
  report.readText = await settle(clip('read_text'));
  report.noImage = await settle(clip('read_image'));

  await step('write image');
  const rid = await settle(clip('read_image'));
  report.readImage = rid;
  if (rid.ok !== undefined) {
    report.size = await settle(ipc.invoke('plugin:image|size', {rid: rid.ok}));
    report.rgba = await settle(ipc.invoke('plugin:image|rgba', {rid: rid.ok}).then(numbers));
  }
  report.noText = await settle(clip('read_text'));

  report.clear = await settle(clip('clear'));
  report.clearedSeen = await step('read after clear');
  report.empty = await settle(clip('read_text'));
  await ipc.invoke('test_report', report);
})();
</script>)";

TEST(ClipboardPageTest, ThePageAndAnotherClientShareTheClipboard) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    if (!have_xclip()) GTEST_SKIP() << "xclip is not installed (scripts/test installs it)";
    TempDir folder;
    write_file(folder.file("text.txt"), "from xclip: ünïcode");
    ProgramPage program;
    // Steps that only make xclip write, such as "write text" and "write image", fall through to
    // the final null answer. The page awaits that answer before reading, so it never races xclip
    // taking the clipboard.
    ProgramPageRun run = program.run(kPage, [&](const Json& step) -> Json {
        const std::string name = step.get<std::string>();
        if (name == "read text") return xclip_read("UTF8_STRING");
        if (name == "read html") {
            return Json{{"html", xclip_read("text/html")}, {"text", xclip_read("UTF8_STRING")}};
        }
        if (name == "read image") return xclip_image(folder);
        if (name == "write text") xclip_write("UTF8_STRING", folder.file("text.txt"));
        if (name == "write image") {
            xclip_write("image/png", (kFixtures / "rgba_3x2.png").string());
        }
        if (name == "read after clear") {
            int status = -1;
            // After clear, xclip's exit status tells whether any owner still answers TARGETS. Only
            // the status is sent back to the page.
            xclip_read("TARGETS", &status);
            return status;
        }
        return nullptr;
    });
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reported);
    const Json& report = run.report;
    const Json ok_null = {{"ok", nullptr}};

    EXPECT_EQ(report["writeText"], ok_null);
    EXPECT_EQ(report["textSeen"], "Grüße, from the page");
    EXPECT_EQ(report["writeHtml"], ok_null);
    EXPECT_EQ(report["htmlSeen"], (Json{{"html", "<b>bold</b> words"}, {"text", "bold words"}}));
    EXPECT_EQ(report["writeImage"], ok_null);
    // The page wrote a 2×2 image with alpha values of 128 and 0. Requiring 9, 8, 7 to survive
    // under zero alpha means colour must pass through unchanged, not be dropped or premultiplied.
    EXPECT_EQ(report["imageSeen"],
              (Json{{"width", 2},
                    {"height", 2},
                    {"rgba", {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 8, 7, 0}}}));

    EXPECT_EQ(report["readText"], (Json{{"ok", "from xclip: ünïcode"}}));
    EXPECT_EQ(report["noImage"], (Json{{"error", "the clipboard holds no image"}}));
    ASSERT_TRUE(report["readImage"].contains("ok")) << report["readImage"];
    EXPECT_EQ(report["size"], (Json{{"ok", {{"width", 3}, {"height", 2}}}}));
    // These are 24 numbers: 3 wide × 2 high × 4 channels from the fixture, matching the size
    // checked above.
    EXPECT_EQ(report["rgba"],
              (Json{{"ok", {255, 0,   0,   255, 0,  255, 0,  255, 0, 0, 255, 255,
                            255, 255, 255, 0,   16, 32,  48, 128, 0, 0, 0,   255}}}));
    EXPECT_EQ(report["noText"], (Json{{"error", "the clipboard holds no text"}}));

    EXPECT_EQ(report["clear"], ok_null);
    // clearedSeen holds xclip's exit status from reading TARGETS after clear. Zero would mean
    // something still owned the clipboard.
    EXPECT_NE(report["clearedSeen"], 0) << "xclip still found something on the clipboard";
    // Reading after clear expects a different error ("is empty") from the "holds no text" error
    // seen while an image owned the clipboard.
    EXPECT_EQ(report["empty"], (Json{{"error", "the clipboard is empty"}}));
}

}  // namespace
}  // namespace kt::test
