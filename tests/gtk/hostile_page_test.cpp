// The program's own bridge as a page that means harm meets it: every call
// that carries the page's key is answered, whatever the page put in it, and
// none of them brings the program down.

#include <gtest/gtest.h>

#include "tests/gtk/support/program_page.h"

namespace kt::test {
namespace {

// The page sends five malformed calls and reports how each one settled. Because test_report is
// sent only after every await, reported being true means every call was answered.
TEST(HostilePageTest, EveryKeyedCallIsAnsweredWhateverItHolds) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    ProgramPage program;
    // lone puts a lone surrogate into the arguments and loneName into the command name. deep
    // frames argument text nested 200000 arrays deep. The last two pass Blobs that wear borrowed
    // prototypes.
    ProgramPageRun run = program.run(R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const settle = p => p.then(v => ({ok: v}), e => ({error: String(e)}));
// An fs byte payload: the arguments' length (4 bytes, little-endian), the
// arguments as JSON text, the data.
const framed = (text, data) => {
  const head = new TextEncoder().encode(text);
  const out = new Uint8Array(4 + head.length + data.length);
  new DataView(out.buffer).setUint32(0, head.length, true);
  out.set(head, 4);
  out.set(data, 4 + head.length);
  return out;
};
(async () => {
  const deep = '{"path":"/nonexistent/x","options":' + '['.repeat(200000) + ']'.repeat(200000) + '}';
  await ipc.invoke('test_report', {
    lone: await settle(ipc.invoke('get_version', {x: '\ud800'})),
    loneName: await settle(ipc.invoke('plugin:fs|\udc00')),
    deep: await settle(ipc.invoke('plugin:fs|write_file', framed(deep, new Uint8Array([1])))),
    // Objects that claim to be bytes by their prototype only: the web
    // view could not read a blob as a request's body.
    blobAsBytes: await settle(ipc.invoke('plugin:fs|write_file',
        Object.setPrototypeOf(new Blob(['x']), Uint8Array.prototype))),
    blobAsBuffer: await settle(ipc.invoke('plugin:fs|write_file',
        {path: '/nonexistent/x', data: Object.setPrototypeOf(new Blob(['x']), ArrayBuffer.prototype)})),
  });
})();
</script>)");
    // The program must exit normally after all of this.
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reported) << "a call stayed unanswered";
    // get_version ignores its odd argument and still answers with the version.
    EXPECT_EQ(run.report["lone"], (Json{{"ok", "1.0.0"}}));
    // The name holding the lone surrogate is refused by the ACL check, and the name is quoted in
    // the error with the bytes shown here.
    EXPECT_EQ(run.report["loneName"],
              (Json{{"error", "Command plugin:fs|\xEF\xBF\xBD not allowed by ACL"}}));
    // Nesting is rejected once it passes 128 levels, far below the 200000 the page sent.
    EXPECT_EQ(run.report["deep"],
              (Json{{"error",
                     "invalid args `options` for command `write_file`: the value nests "
                     "more than 128 arrays and objects inside each other"}}));
    // A Blob with the Uint8Array prototype is not taken as bytes. It is read as an arguments
    // object, which lacks path.
    EXPECT_EQ(run.report["blobAsBytes"],
              (Json{{"error",
                     "invalid args `path` for command `write_file`: command write_file missing "
                     "required key path"}}));
    // A Blob with the ArrayBuffer prototype, placed as data, is rejected as an object rather than
    // as bytes.
    EXPECT_EQ(run.report["blobAsBuffer"],
              (Json{{"error",
                     "invalid args `data` for command `write_file`: expected a sequence of bytes, "
                     "found an object"}}));
}

}  // namespace
}  // namespace kt::test
