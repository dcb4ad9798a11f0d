// The shell's events: who hears what, in which order, until when, and the
// bounds of what waits for a page.

#include "shell/app/core/events/event_hub.h"

#include <gtest/gtest.h>

#include "tests/shell/support/fake_platform.h"

namespace kt::shell {
namespace {

using testing::FakeWindow;

// Pairs a fake window with the CallSource that listen and unlisten take; the source uses the label
// for both of its names and holds the window, so two TestPages with one label share a page name
// but have separate windows.
struct TestPage {
    std::shared_ptr<FakeWindow> window;
    CallSource source;

    explicit TestPage(std::string label) : window(std::make_shared<FakeWindow>(label)) {
        source = {label, label, window};
    }

    // Every event that reached the page, as (event, handler, id, payload).
    std::vector<Json> received() const {
        // Flattens the delivered batches: each delivered string is a JSON array of events, and
        // each event gives one row per entry in its listeners list, taking the handler and id from
        // that entry. An event with two listeners therefore yields two rows with the same payload.
        std::vector<Json> events;
        for (const std::string& batch : window->delivered) {
            for (const Json& event : Json::parse(batch)) {
                for (const Json& listener : event.at("listeners")) {
                    events.push_back(Json{event.at("event"), listener.at(0), listener.at(1),
                                          event.at("payload")});
                }
            }
        }
        return events;
    }
};

// Boundary cases: exactly kMaxEventNameBytes passes and one byte more fails; an empty name, a
// space, a dot, bytes outside ASCII and an embedded NUL are all refused.
TEST(EventNameTest, LettersDigitsAndFourMarks) {
    const std::pair<std::string, bool> cases[] = {
        {"a", true},
        {"menu:open/file-2_b", true},
        {std::string(kMaxEventNameBytes, 'x'), true},
        {"", false},
        {"a b", false},
        {"a.b", false},
        {"caf\xc3\xa9", false},
        {std::string("a\0b", 3), false},
        {std::string(kMaxEventNameBytes + 1, 'x'), false},
    };
    for (const auto& [name, valid] : cases) {
        // A name counts as valid exactly when event_name_fault returns no fault; the name is
        // dumped as JSON so that the NUL case prints readably when it fails.
        EXPECT_EQ(!event_name_fault(name).has_value(), valid) << Json(name).dump();
    }
    const ArgumentSite site{"listen", "event"};
    // Reading the same name as a command argument wraps the fault in a message naming the command
    // and argument from the site.
    auto refused = ArgumentValue<EventName>::read(Json("a b"), site);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "invalid args `event` for command `listen`: event name \"a b\" holds a character "
              "that is not a letter, a digit, \"-\", \"/\", \":\" or \"_\"");
}

TEST(EventHubTest, ListenersHearTheirEventUntilTheyUnlisten) {
    EventHub hub;
    TestPage page("main");
    // The handlers 11, 12 and 13 are the caller's own numbers; the ids come from the hub and
    // differ even for two listeners of one event.
    auto first = hub.listen(page.source, "ping", {}, 11);
    auto second = hub.listen(page.source, "ping", {}, 12);
    auto other = hub.listen(page.source, "pong", {}, 13);
    ASSERT_TRUE(first && second && other);
    EXPECT_NE(*first, *second);

    ASSERT_TRUE(hub.emit("ping", Json{{"n", 1}}));
    hub.unlisten(page.source, "ping", *first);
    // Unlisten matches the event name and the id together, so second's id under "pong" removes
    // nothing and second keeps hearing "ping".
    hub.unlisten(page.source, "pong", *second);  // not a listener of "pong": nothing
    ASSERT_TRUE(hub.emit("ping", "two"));
    // An event with no listeners still succeeds and delivers nothing.
    ASSERT_TRUE(hub.emit("nobody", 3));

    // The first emit reaches both ping listeners in the order they listened; once first is
    // removed, only second hears "two".
    EXPECT_EQ(page.received(), (std::vector<Json>{
                                   {"ping", 11, *first, {{"n", 1}}},
                                   {"ping", 12, *second, {{"n", 1}}},
                                   {"ping", 12, *second, "two"},
                               }));
}

TEST(EventHubTest, AnEventToATargetReachesWhoListensThere) {
    struct Case {
        const char* page;
        std::optional<std::string> listens_to;
        std::optional<std::string> sent_to;
        bool heard;
    };
    // A listener with a target hears a targeted send only when the two names match, even when the
    // send names the listener's own page. A listener without a target hears a targeted send only
    // when it names its page. An untargeted send is heard in every case shown.
    const Case cases[] = {
        {"main", std::nullopt, std::nullopt, true},
        {"main", "main", std::nullopt, true},
        {"main", std::nullopt, "main", true},
        {"main", std::nullopt, "settings", false},
        {"main", "main", "main", true},
        {"main", "settings", "settings", true},
        {"main", "settings", "main", false},
    };
    for (const Case& c : cases) {
        EventHub hub;
        TestPage page(c.page);
        // Each case gets a fresh hub and page, so no listener carries over between cases.
        ASSERT_TRUE(hub.listen(page.source, "e", EventTarget{c.listens_to}, 1));
        ASSERT_TRUE(hub.emit("e", nullptr, EventTarget{c.sent_to}));
        EXPECT_EQ(page.received().size(), c.heard ? 1u : 0u)
            << c.page << " " << c.listens_to.value_or("any") << " " << c.sent_to.value_or("all");
    }
}

TEST(EventHubTest, EventsArriveInOrderAFewBatchesInFlightAtATime) {
    EventHub hub(EventLimits{.batches_in_flight = 3});
    TestPage page("main");
    // hold_deliveries makes the fake window keep each answer callback in held_answers, so its
    // batch stays in flight until the test calls that callback.
    page.window->hold_deliveries = true;
    ASSERT_TRUE(hub.listen(page.source, "n", {}, 5));
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(hub.emit("n", i));

    // The first three events went at once, one batch each; the rest wait
    // for an answer, then go together.
    ASSERT_EQ(page.window->delivered.size(), 3u);
    EXPECT_EQ(hub.queued_event_count("main"), 997u);
    // Answers are taken from the front, in send order. Answering one frees a slot, and the 997
    // queued events go out as a single fourth batch; that batch's answer is also held and is
    // drained by this loop.
    while (!page.window->held_answers.empty()) {
        auto answer = std::move(page.window->held_answers.front());
        page.window->held_answers.erase(page.window->held_answers.begin());
        answer(true);
    }
    EXPECT_EQ(page.window->delivered.size(), 4u);
    std::vector<Json> events = page.received();
    ASSERT_EQ(events.size(), 1000u);
    // Index 3 of each row is the payload, so this checks that the emit order survives across
    // batches.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(events[i][3], i);
}

TEST(EventHubTest, ABatchStopsGrowingAtItsSize) {
    EventHub hub(EventLimits{.batch_bytes = 1000, .batches_in_flight = 1});
    TestPage page("main");
    page.window->hold_deliveries = true;
    ASSERT_TRUE(hub.listen(page.source, "n", {}, 5));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(hub.emit("n", std::string(100, 'x')));
    std::size_t answered = 0;
    while (answered < page.window->held_answers.size()) page.window->held_answers[answered++](true);
    EXPECT_EQ(page.received().size(), 50u);
    // Index 0 is skipped: it held the first event alone, sent while nothing was in flight. Later
    // batches are built from the queue.
    for (std::size_t i = 1; i < page.window->delivered.size(); ++i) {
        EXPECT_LE(page.window->delivered[i].size(), 1000u);
    }
    // Fifty payloads of more than 100 bytes each, in batches of at most 1000 bytes, need more than
    // 5 batches.
    EXPECT_GT(page.window->delivered.size(), 5u);
}

TEST(EventHubTest, ANewDocumentEndsTheListenersAndWhatWaitsForThem) {
    EventHub hub(EventLimits{.batches_in_flight = 1});
    TestPage page("main");
    page.window->hold_deliveries = true;
    ASSERT_TRUE(hub.listen(page.source, "n", {}, 5));
    ASSERT_TRUE(hub.emit("n", 1));
    ASSERT_TRUE(hub.emit("n", 2));
    // Event 1 is in flight and event 2 is queued when the document is replaced; the replacement
    // drops the page's listeners and its queue.
    hub.document_replaced("main");
    EXPECT_EQ(hub.listener_count("main"), 0u);
    EXPECT_EQ(hub.queued_event_count("main"), 0u);

    // Answering the old in-flight batch sends nothing more: event 2 was dropped and event 3 finds
    // no listener, so delivered stays at one.
    page.window->held_answers.at(0)(true);
    ASSERT_TRUE(hub.emit("n", 3));
    EXPECT_EQ(page.window->delivered.size(), 1u);

    // The new document's own listeners hear what comes next.
    ASSERT_TRUE(hub.listen(page.source, "n", {}, 6));
    ASSERT_TRUE(hub.emit("n", 4));
    EXPECT_EQ(page.received().back(), (Json{"n", 6, 2, 4}));
}

TEST(EventHubTest, AWindowThatReplacesAClosedOneStartsWithoutListeners) {
    EventHub hub;
    TestPage old_page("main");
    ASSERT_TRUE(hub.listen(old_page.source, "n", {}, 5));
    // The same label is reused before the old window is released. Afterwards the hub counts only
    // the new page's listener, which listens to "m", so "n" reaches nobody.
    TestPage new_page("main");
    old_page.window.reset();
    ASSERT_TRUE(hub.listen(new_page.source, "m", {}, 6));
    ASSERT_TRUE(hub.emit("n", 1));
    EXPECT_EQ(hub.listener_count("main"), 1u);
    EXPECT_TRUE(new_page.received().empty());
}

TEST(EventHubTest, AFullQueueRefusesTheEventForThatPageOnly) {
    EventHub hub(EventLimits{.queued_events_per_page = 3, .batches_in_flight = 1});
    TestPage stuck("main");
    TestPage free_page("settings");
    stuck.window->hold_deliveries = true;
    ASSERT_TRUE(hub.listen(stuck.source, "n", {}, 1));
    ASSERT_TRUE(hub.listen(free_page.source, "n", {}, 2));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(hub.emit("n", i));  // one in flight, three queued
    // The fifth emit returns an error for main's full queue. The page that answers at once still
    // got it, as the count of 5 below shows.
    auto refused = hub.emit("n", 4);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "the event `n` did not reach web view `main`: its queue of undelivered events is "
              "full");
    EXPECT_EQ(free_page.received().size(), 5u);
    EXPECT_EQ(hub.queued_event_count("main"), 3u);
}

TEST(EventHubTest, TheQueueHoldsAtMostItsBytes) {
    // Here the budget is measured in bytes: the first 5,000-character event is in flight and the
    // second fills the queue, so a third is refused while a short one still fits.
    EventHub hub(EventLimits{.queued_bytes_per_page = 10'000, .batches_in_flight = 1});
    TestPage page("main");
    page.window->hold_deliveries = true;
    ASSERT_TRUE(hub.listen(page.source, "n", {}, 1));
    ASSERT_TRUE(hub.emit("n", std::string(5'000, 'x')));  // in flight
    ASSERT_TRUE(hub.emit("n", std::string(5'000, 'x')));
    EXPECT_FALSE(hub.emit("n", std::string(5'000, 'x')));
    EXPECT_TRUE(hub.emit("n", "small"));
}

TEST(EventHubTest, APageHasAtMostItsListeners) {
    // The limit counts a page's listeners across all event names.
    EventHub hub(EventLimits{.listeners_per_page = 2});
    TestPage page("main");
    ASSERT_TRUE(hub.listen(page.source, "a", {}, 1));
    ASSERT_TRUE(hub.listen(page.source, "b", {}, 2));
    auto refused = hub.listen(page.source, "c", {}, 3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the page already has 2 listeners, as many as it may have");
}

TEST(EventHubTest, AWindowThatAnswersAtOnceGetsEveryEvent) {
    // A window that answers inside deliver_events: the hub's loop sends
    // the next batch instead of recursing, and nothing is lost.
    EventHub hub;
    TestPage page("main");
    ASSERT_TRUE(hub.listen(page.source, "n", {}, 1));
    // Each delivery is answered at once, so the queue never builds up.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(hub.emit("n", i));
    EXPECT_EQ(page.received().size(), 100u);
    EXPECT_EQ(hub.queued_event_count("main"), 0u);
}

}  // namespace
}  // namespace kt::shell
