// Bytes between the program's page and its commands, through the real web
// view: read_file, fetch_read_body and image|rgba answer a Uint8Array;
// write_file takes one as its byte payload, and a Uint8Array may stand
// wherever bytes go among a call's arguments; the array of numbers is
// still taken.

#include <gtest/gtest.h>

#include <string>

#include "tests/gtk/support/program_page.h"
#include "tests/support/temp_dir.h"

namespace kt::test {
namespace {

constexpr std::string_view kScript = R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const dir = @DIR@;
const settle = p => p.then(v => ({ok: v === undefined ? null : v}), e => ({error: String(e)}));
// An fs byte payload: the arguments' length (4 bytes, little-endian), the
// arguments as JSON text, the data.
const framed = (args, data) => {
  const head = new TextEncoder().encode(JSON.stringify(args));
  const out = new Uint8Array(4 + head.length + data.length);
  new DataView(out.buffer).setUint32(0, head.length, true);
  out.set(head, 4);
  out.set(data, 4 + head.length);
  return out;
};
const same = (a, b) => a instanceof Uint8Array && a.length === b.length && a.every((v, i) => v === b[i]);
const numbers = v => v instanceof Uint8Array ? Array.from(v) : 'not a Uint8Array: ' + JSON.stringify(v);
async function fetched(url) {
  const rid = await ipc.invoke('plugin:http|fetch', {url});
  const response = await ipc.invoke('plugin:http|fetch_send', {rid});
  return numbers(await ipc.invoke('plugin:http|fetch_read_body', {rid: response.rid}));
}
async function heard(payload) {
  let got;
  await window.__KESTRIN_EVENTS__.listen('bytes', e => { got = e.payload; });
  await ipc.invoke('plugin:event|emit', {event: 'bytes', payload});
  for (let i = 0; i < 500 && got === undefined; i++) await new Promise(r => setTimeout(r, 10));
  return got;
}
(async () => {
  const given = await ipc.invoke('plugin:fs|read_file', {path: dir + '/given.bin'});
  // Past the first buffer of the request's body.
  const large = new Uint8Array((3 << 20) + 5).map((_, i) => (i * 31 + 7) & 255);
  const wrote = await settle(ipc.invoke('plugin:fs|write_file', framed({path: dir + '/large.bin'}, large)));
  const back = await ipc.invoke('plugin:fs|read_file', {path: dir + '/large.bin'});
  // A view into a larger buffer sends only its own bytes.
  const inner = framed({path: dir + '/view.bin'}, new Uint8Array([5, 6, 7]));
  const padded = new Uint8Array(inner.length + 6).fill(9);
  padded.set(inner, 3);
  const view = await settle(ipc.invoke('plugin:fs|write_file', padded.subarray(3, 3 + inner.length)));
  // Bytes among the arguments: a view's own bytes only, at any depth.
  const among = await settle(ipc.invoke('plugin:fs|write_file',
      {path: dir + '/among.bin', data: padded.subarray(1, 3)}));
  const image = await ipc.invoke('plugin:image|new', {rgba: new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]), width: 1, height: 2});
  // Long enough to go in pieces, as a payload and among the arguments.
  const long = new Uint8Array((9 << 20) + 3).map((_, i) => (i * 7 + 1) & 255);
  const longPayload = await settle(ipc.invoke('plugin:fs|write_file', framed({path: dir + '/long1.bin'}, long)));
  const longAmong = await settle(ipc.invoke('plugin:fs|write_file', {path: dir + '/long2.bin', data: long}));
  const longBack = same(await ipc.invoke('plugin:fs|read_file', {path: dir + '/long1.bin'}), long) &&
      same(await ipc.invoke('plugin:fs|read_file', {path: dir + '/long2.bin'}), long);
  await ipc.invoke('test_report', {
    given: {type: Object.prototype.toString.call(given), bytes: Array.from(given)},
    wrote,
    sameBack: same(back, large),
    numbers: await settle(ipc.invoke('plugin:fs|write_file', {path: dir + '/numbers.bin', data: [0, 1, 255]})),
    numbersBack: Array.from(await ipc.invoke('plugin:fs|read_file', {path: dir + '/numbers.bin'})),
    empty: await settle(ipc.invoke('plugin:fs|write_file', framed({path: dir + '/empty.bin'}, new Uint8Array(0)))),
    emptyBack: same(await ipc.invoke('plugin:fs|read_file', {path: dir + '/empty.bin'}), new Uint8Array(0)),
    missing: await settle(ipc.invoke('plugin:fs|read_file', {path: dir + '/missing.bin'})),
    noPath: await settle(ipc.invoke('plugin:fs|read_file', {})),
    view,
    among,
    amongBack: numbers(await ipc.invoke('plugin:fs|read_file', {path: dir + '/among.bin'})),
    imageRgba: numbers(await ipc.invoke('plugin:image|rgba', {rid: image})),
    body: await fetched(@BODY_URL@),
    heard: await heard({a: [new Uint8Array([1, 2]), 'x', {b: new Uint8Array([3]).buffer}]}),
    longPayload, longAmong, longBack,
  });
})().catch(e => ipc.invoke('test_report', {failed: String(e)}));
</script>)";

// The page script reports everything through a single test_report call, so run.reported stays
// false when any awaited call never answers. A thrown error is reported as {failed: message}
// instead. settle turns a resolved promise into {ok: value}, with undefined becoming null, and a
// rejection into {error: text}. That is why each successful write is expected as {"ok": null}.
TEST(ByteRoadTest, FilesAreReadAsUint8ArraysAndWrittenFromThem) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    TempDir dir;
    // The explicit length of 4 is needed because the bytes start with a NUL, at which the plain
    // C-string constructor would stop and give an empty string.
    write_file(dir.file("given.bin"), std::string("\0\1\2\xff", 4));
    std::string html(kScript);
    // The placeholder "@DIR@" is 5 characters long. Json(...).dump() turns the path into a quoted,
    // escaped string literal, which the script then joins with names such as '/given.bin'. Only
    // the first occurrence is replaced, and the script has exactly one.
    html.replace(html.find("@DIR@"), 5, Json(dir.path().string()).dump());

    ProgramPage program;
    HttpResponse body;
    body.content_type = "application/octet-stream";
    // The body is 8 bytes: NUL, 0x80, 0xff, then " body". The explicit length keeps the leading
    // NUL. These bytes trace to [0, 128, 255, 32, 98, 111, 100, 121] in the body expectation.
    body.body = std::string("\0\x80\xff body", 8);
    program.server().serve("/body.bin", body);
    // The server route must be registered before the page runs, because the page fetches it.
    // "@BODY_URL@" is 10 characters and is replaced by a JSON string literal holding the server's
    // URL.
    html.replace(html.find("@BODY_URL@"), 10, Json(program.server().url("/body.bin")).dump());
    ProgramPageRun run = program.run(html);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reported) << "a call stayed unanswered";
    // The failed key exists only when the script's catch handler ran. Stopping here avoids a list
    // of follow-on mismatches that would hide the thrown message.
    ASSERT_FALSE(run.report.contains("failed")) << run.report["failed"];
    EXPECT_EQ(run.report["given"],
              Json::parse(R"({"type": "[object Uint8Array]", "bytes": [0, 1, 2, 255]})"));
    EXPECT_EQ(run.report["wrote"], (Json{{"ok", nullptr}}));
    EXPECT_EQ(run.report["sameBack"], true);
    EXPECT_EQ(run.report["numbers"], (Json{{"ok", nullptr}}));
    EXPECT_EQ(run.report["numbersBack"], Json::parse("[0, 1, 255]"));
    // This reads the file on disk directly, so the array-of-numbers form is shown to write raw
    // bytes rather than JSON text.
    EXPECT_EQ(read_file(dir.file("numbers.bin")), std::string("\0\1\xff", 3));
    EXPECT_EQ(run.report["empty"], (Json{{"ok", nullptr}}));
    EXPECT_EQ(run.report["emptyBack"], true);
    // Only the prefix of the error is checked, because the rest carries the temporary directory's
    // path.
    EXPECT_TRUE(run.report["missing"].value("error", "").starts_with("failed to open `"))
        << run.report["missing"];
    EXPECT_EQ(run.report["noPath"],
              (Json{{"error",
                     "invalid args `path` for command `read_file`: command read_file missing "
                     "required key path"}}));
    EXPECT_EQ(run.report["view"], (Json{{"ok", nullptr}}));
    // padded is inner surrounded by 9s: three before it and three after. subarray(3, 3 +
    // inner.length) is exactly the framed payload. A file holding [5, 6, 7] therefore shows the
    // surrounding 9s were not sent.
    EXPECT_EQ(read_file(dir.file("view.bin")), std::string("\5\6\7", 3));
    EXPECT_EQ(run.report["among"], (Json{{"ok", nullptr}}));
    // padded.subarray(1, 3) covers two of the leading 9s. [9, 9] shows that only the view's two
    // bytes reached the file, not padded's whole buffer.
    EXPECT_EQ(run.report["amongBack"], Json::parse("[9, 9]"));
    EXPECT_EQ(run.report["imageRgba"], Json::parse("[1, 2, 3, 4, 5, 6, 7, 8]"));
    // fetch_read_body answers a Uint8Array, and the page's numbers() converts it. A string or
    // array answer would instead show up here as a 'not a Uint8Array' text.
    EXPECT_EQ(run.report["body"], Json::parse("[0, 128, 255, 32, 98, 111, 100, 121]"));
    // The emitted payload nests a Uint8Array inside an array and an ArrayBuffer inside an object.
    // The listener hears both as plain arrays of numbers, at their original depth.
    EXPECT_EQ(run.report["heard"], Json::parse(R"({"a": [[1, 2], "x", {"b": [3]}]})"));
    EXPECT_EQ(run.report["longPayload"], (Json{{"ok", nullptr}}));
    EXPECT_EQ(run.report["longAmong"], (Json{{"ok", nullptr}}));
    // longBack is computed inside the page. It compares both 9 MiB + 3 files byte for byte, so the
    // test checks only the resulting flag.
    EXPECT_EQ(run.report["longBack"], true);
}

}  // namespace
}  // namespace kt::test
