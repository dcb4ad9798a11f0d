// The path and image commands as the page calls them, on the program's
// own application: each answers through the page with the shapes of
// shell/COMMANDS.md.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "shell/plugins/fs/path_variables.h"
#include "tests/gtk/support/program_page.h"

namespace kt::test {
namespace {

// Drives the path and image plugins from a real page in the program's application and checks each
// answer the page reports. Each test writes a page whose script calls the commands through the IPC
// bridge, wraps every promise as {ok} or {error} with settle, and sends all the results through
// test_report. The C++ side then compares run.report with the expected JSON. Before the image page
// runs, its placeholders are replaced with fixture bytes and a path, so the fixtures folder is
// read on the C++ side and the page sees only literals.
const std::filesystem::path kFixtures = KESTRIN_IMAGE_FIXTURES;

// Reads the whole fixture as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The fixture's bytes as JSON text, ready to paste into a page script. keep cuts them to their
// first keep bytes; the default npos, or any keep at least the file's length, leaves them whole.
std::string fixture_json(const std::string& name, std::size_t keep = std::string::npos) {
    std::vector<std::uint8_t> bytes = fixture(name);
    if (keep < bytes.size()) bytes.resize(keep);
    return Json(bytes).dump();
}

// The PNG fixture with a header that claims 20000 x 20000 pixels, and
// that header's CRC.
std::string huge_png_json() {
    // Offset 16 holds the IHDR chunk's width and height, after the 8-byte signature and the
    // chunk's length and type. Its 13 data bytes end at 29, where the chunk's CRC starts, so the
    // patched header still checks out and the decoder stops at the size limit.
    std::vector<std::uint8_t> png = fixture("rgba_3x2.png");
    const std::uint8_t claim[] = {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20};
    std::copy(std::begin(claim), std::end(claim), png.begin() + 16);
    const std::uint8_t crc[] = {227, 112, 70, 57};
    std::copy(std::begin(crc), std::end(crc), png.begin() + 29);
    return Json(png).dump();
}

TEST(PathPageTest, EveryPathCommandAnswersThePage) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    ::unsetenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is unset before the program starts, so $RUNTIME has no folder and
    // resolve_directory must fail, as the runtime entry expects.
    ProgramPage program;
    ProgramPageRun run = program.run(R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const path = (command, args) => ipc.invoke('plugin:path|' + command, args);
const settle = p => p.then(v => ({ok: v}), e => ({error: String(e)}));
(async () => {
  await ipc.invoke('test_report', {
    basename: await settle(path('basename', {path: '/a/b.txt/', ext: '.txt'})),
    dirname: await settle(path('dirname', {path: '/a/b/'})),
    extname: await settle(path('extname', {path: 'archive.tar.gz'})),
    isAbsolute: await settle(path('is_absolute', {path: 'a/b'})),
    join: await settle(path('join', {paths: ['a', '', '../b', 'c/']})),
    normalize: await settle(path('normalize', {path: '/a//./b/../c'})),
    resolve: await settle(path('resolve', {paths: ['/x', 'y', '..', 'z']})),
    home: await settle(path('resolve_directory', {directory: '$HOME'})),
    appData: await settle(path('resolve_directory', {directory: '$APPDATA'})),
    temp: await settle(path('resolve_directory', {directory: '$TEMP'})),
    runtime: await settle(path('resolve_directory', {directory: '$RUNTIME'})),
  });
})();
</script>)");
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reported);
    // The page's folders are the fs scope's.
    const shell::PathVariables variables = shell::PathVariables::from_process("com.kestrin.lumo");
    // Worked cases: join drops the empty part, lets '../b' cancel 'a' and keeps the trailing slash
    // of 'c/'. resolve goes /x, /x/y, back to /x, then /x/z. basename strips the trailing slash
    // and then the '.txt' extension.
    const Json expected = {
        {"basename", {{"ok", "b"}}},
        {"dirname", {{"ok", "/a"}}},
        {"extname", {{"ok", ".gz"}}},
        {"isAbsolute", {{"ok", false}}},
        {"join", {{"ok", "b/c/"}}},
        {"normalize", {{"ok", "/a/c"}}},
        {"resolve", {{"ok", "/x/z"}}},
        {"home", {{"ok", **variables.folder("$HOME")}}},
        {"appData", {{"ok", **variables.folder("$APPDATA")}}},
        {"temp", {{"ok", **variables.folder("$TEMP")}}},
        {"runtime", {{"error", "the folder `$RUNTIME` is not defined on this system"}}},
    };
    EXPECT_EQ(run.report, expected);
}

TEST(ImagePageTest, EveryImageCommandAnswersThePage) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    ProgramPage program;
    std::string page = R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const image = (command, args) => ipc.invoke('plugin:image|' + command, args);
const settle = p => p.then(v => ({ok: v}), e => ({error: String(e)}));
// A byte answer comes as a Uint8Array; the report carries its numbers.
const numbers = v => v instanceof Uint8Array ? Array.from(v) : 'not a Uint8Array: ' + JSON.stringify(v);
const png = PNG_BYTES, truncated = TRUNCATED_BYTES, huge = HUGE_BYTES;
(async () => {
  const report = {};
  const made = await image('new', {rgba: [1, 2, 3, 4, 5, 6, 7, 8], width: 1, height: 2});
  report.newSize = await settle(image('size', {rid: made}));
  report.newRgba = await settle(image('rgba', {rid: made}).then(numbers));
  report.badLength = await settle(image('new', {rgba: [1, 2, 3], width: 1, height: 1}));
  const decoded = await image('from_bytes', {bytes: png});
  report.bytesSize = await settle(image('size', {rid: decoded}));
  report.bytesRgba = await settle(image('rgba', {rid: decoded}).then(numbers));
  const opened = await image('from_path', {path: PNG_PATH});
  report.pathSize = await settle(image('size', {rid: opened}));
  report.truncated = await settle(image('from_bytes', {bytes: truncated}));
  report.huge = await settle(image('from_bytes', {bytes: huge}));
  report.close = await settle(ipc.invoke('plugin:resources|close', {rid: opened}));
  report.closedSize = await settle(image('size', {rid: opened}));
  await ipc.invoke('test_report', report);
})();
</script>)";
    // Replaces the first occurrence of a placeholder. If a placeholder is missing from the page,
    // find returns npos and std::string::replace throws std::out_of_range.
    auto replace = [&page](const std::string& name, const std::string& value) {
        page.replace(page.find(name), name.size(), value);
    };
    replace("PNG_BYTES", fixture_json("rgba_3x2.png"));
    // Only the first 70 bytes of the PNG, so decoding runs out of data, as the truncated entry
    // expects.
    replace("TRUNCATED_BYTES", fixture_json("rgba_3x2.png", 70));
    replace("HUGE_BYTES", huge_png_json());
    replace("PNG_PATH", Json((kFixtures / "rgba_3x2.png").string()).dump());
    ProgramPageRun run = program.run(page);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reported);
    const Json& report = run.report;
    EXPECT_EQ(report["newSize"], (Json{{"ok", {{"width", 1}, {"height", 2}}}}));
    EXPECT_EQ(report["newRgba"], (Json{{"ok", {1, 2, 3, 4, 5, 6, 7, 8}}}));
    // A 1 x 1 image at four bytes a pixel needs 4 bytes, and the page sent 3.
    EXPECT_EQ(report["badLength"],
              (Json{{"error", "an RGBA image of 1 x 1 pixels takes 4 bytes, not 3"}}));
    EXPECT_EQ(report["bytesSize"], (Json{{"ok", {{"width", 3}, {"height", 2}}}}));
    // 3 x 2 pixels at four bytes each give these 24 numbers.
    EXPECT_EQ(report["bytesRgba"],
              (Json{{"ok", {255, 0,   0,   255, 0,  255, 0,  255, 0, 0, 255, 255,
                            255, 255, 255, 0,   16, 32,  48, 128, 0, 0, 0,   255}}}));
    EXPECT_EQ(report["pathSize"], (Json{{"ok", {{"width", 3}, {"height", 2}}}}));
    EXPECT_EQ(report["truncated"],
              (Json{{"error", "cannot decode the image: the data end too soon"}}));
    EXPECT_EQ(
        report["huge"],
        (Json{{"error",
               "an image of 20000 x 20000 pixels is larger than the 16384 x 16384 allowed"}}));
    // The image opened from the path is closed, so asking for its size afterward must fail with an
    // error saying its handle is not open.
    EXPECT_EQ(report["close"], (Json{{"ok", nullptr}}));
    ASSERT_TRUE(report["closedSize"].contains("error")) << report["closedSize"];
    EXPECT_TRUE(report["closedSize"]["error"].get<std::string>().ends_with("is not open"));
}

}  // namespace
}  // namespace kt::test
