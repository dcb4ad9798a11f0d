// Events through the page: the program's own application on a loopback
// page that listens, emits and navigates.

#include <gtest/gtest.h>

#include "tests/gtk/support/app_probe.h"
#include "tests/gtk/support/program_page.h"

namespace kt::test {
namespace {

// The page runs twice in one window. The first load listens, emits and unlistens, stores its
// findings in sessionStorage and navigates to /index.html?second. The second load adds the
// listener count after navigation and what the new and old pages heard, then sends the whole
// report through test_report. Any exception is reported under crashed.
constexpr const char* kEventsPage = R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const events = window.__KESTRIN_EVENTS__;
const settle = p => p.then(v => ({ok: v}), e => ({error: String(e)}));
const pause = ms => new Promise(done => setTimeout(done, ms));
async function until(test) {
  for (let i = 0; i < 1000 && !test(); i++) await pause(10);
  return test();
}
// Every event emitted before it has reached its listeners once this one
// has: delivery keeps the order of emission.
let marks = 0;
async function settled() {
  const before = marks;
  await events.emit('mark', null);
  return until(() => marks > before);
}

(async () => {
  if (sessionStorage.getItem('first') === null) {
    await events.listen('mark', () => marks++);
    const heard = [];
    const id = await events.listen('ping', e => {
      heard.push(JSON.parse(JSON.stringify(e)));
      e.payload.text = 'changed';
    });
    const other = [];
    await events.listen('ping', e => other.push(e.payload));
    await events.emit('ping', {text: 'h\u00e9 "quoted" <\/script>', list: [1, null, true]});
    await settled();
    await events.unlisten('ping', id);
    await events.emit('ping', 'after unlisten');
    await settled();

    const refused = {
      listen: await settle(ipc.invoke('plugin:event|listen',
                                      {event: 'a b', handler: events.handler(() => {})})),
      emit: await settle(events.emit('a b', 1)),
      emitTo: await settle(events.emitTo('main', 'bad.name', 1)),
    };

    const sequence = [];
    await events.listen('seq', e => sequence.push(e.payload));
    const emits = [];
    for (let i = 0; i < 1000; i++) emits.push(events.emit('seq', i));
    await Promise.all(emits);
    await until(() => sequence.length === 1000);

    const addressed = [];
    await events.listen('to', e => addressed.push(e.payload), {target: 'main'});
    await events.emitTo('main', 'to', 'to main');
    await events.emitTo('elsewhere', 'to', 'to elsewhere');
    await events.emit('to', 'to all');
    await settled();

    const listenersBefore = await ipc.invoke('test_step', 'listeners');
    await events.listen('late', () => sessionStorage.setItem('old page heard', 'yes'));
    sessionStorage.setItem('first', JSON.stringify({
      heard, other, refused, addressed, listenersBefore,
      inOrder: sequence.length === 1000 && sequence.every((v, i) => v === i),
    }));
    location.href = '/index.html?second';
    return;
  }
  const report = JSON.parse(sessionStorage.getItem('first'));
  report.listenersAfterNavigation = await ipc.invoke('test_step', 'listeners');
  await events.listen('mark', () => marks++);
  await events.emit('late', 'after navigation');
  const mine = [];
  await events.listen('late', e => mine.push(e.payload));
  await events.emit('late', 'for the new page');
  await settled();
  report.newPageHeard = mine;
  report.oldPageHeard = sessionStorage.getItem('old page heard');
  await ipc.invoke('test_report', report);
})().catch(e => ipc.invoke('test_report', {crashed: String(e && e.stack || e)}));
</script>)";

// Drives the event plugin from the page and checks the report it sends back, including how
// navigation drops the old page's listeners.
TEST(EventPageTest, ListenEmitUnlistenAndTheEndOfAPage) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    // Set by the builder hook before the page can call test_step; the step handler dereferences
    // it.
    AppProbe* probe = nullptr;
    ProgramPage program;
    ProgramPageRun run = program.run(
        kEventsPage,
        [&](const Json&) {
            return probe->on_main_thread<std::size_t>(
                [](shell::AppHandle& app) { return app.events().listener_count("main"); });
        },
        std::chrono::seconds(60),
        [&](shell::AppBuilder& builder) {
            auto plugin = std::make_unique<AppProbe>();
            probe = plugin.get();
            builder.plugin(std::move(plugin));
        });
    // reported stays false when the page never reached test_report; the exit code is printed to
    // help diagnose that.
    ASSERT_TRUE(run.reported) << "exit code " << run.exit_code;
    const Json& report = run.report;
    // A crashed report carries the page's stack; stopping here avoids a cascade of mismatches.
    ASSERT_FALSE(report.contains("crashed")) << report["crashed"];

    // The payload as the page emitted it, after the JSON round trip: text with an accented letter,
    // escaped quotes and a closing script tag, and a list holding a null.
    const Json payload = {{"text", "h\u00e9 \"quoted\" </script>"}, {"list", {1, nullptr, true}}};
    // Only the first ping is in heard, because the second was emitted after that listener was
    // removed.
    ASSERT_EQ(report["heard"].size(), 1u) << report.dump();
    EXPECT_EQ(report["heard"][0]["event"], "ping");
    EXPECT_TRUE(report["heard"][0]["id"].is_number_unsigned());
    // Each handler has a payload of its own: the first one's change did
    // not reach the second.
    EXPECT_EQ(report["heard"][0]["payload"], payload);
    // The second listener stayed registered through the unlisten, so it received both pings.
    EXPECT_EQ(report["other"], (Json{payload, "after unlisten"}));

    // Event names may hold only letters, digits, "-", "/", ":" and "_". listen, emit and emit_to
    // all refuse a space or a dot, and each error names its own command.
    const std::string bad =
        "holds a character that is not a letter, a digit, \"-\", \"/\", \":\" or \"_\"";
    EXPECT_EQ(report["refused"]["listen"]["error"],
              "invalid args `event` for command `listen`: event name \"a b\" " + bad);
    EXPECT_EQ(report["refused"]["emit"]["error"],
              "invalid args `event` for command `emit`: event name \"a b\" " + bad);
    EXPECT_EQ(report["refused"]["emitTo"]["error"],
              "invalid args `event` for command `emit_to`: event name \"bad.name\" " + bad);

    // True only if all 1000 seq events, emitted without waiting on each other, arrived in the
    // order 0 to 999.
    EXPECT_EQ(report["inOrder"], true);
    // The listener targeted at main hears both emitTo main and a plain emit, but not emitTo
    // elsewhere.
    EXPECT_EQ(report["addressed"], (Json{"to main", "to all"}));

    // mark, ping (the second one), seq, to.
    EXPECT_EQ(report["listenersBefore"], 4);
    // Counted before the second page registers anything, so zero means navigation dropped every
    // listener of the first page.
    EXPECT_EQ(report["listenersAfterNavigation"], 0);
    EXPECT_EQ(report["newPageHeard"], (Json{"for the new page"}));
    // The old page's late listener never ran: its sessionStorage key was never set, so getItem
    // gave null.
    EXPECT_TRUE(report["oldPageHeard"].is_null());
}

}  // namespace
}  // namespace kt::test
