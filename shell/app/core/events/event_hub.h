#pragma once

// Events between pages and the shell.  A page registers listeners (an
// event name, a target, and the number under which its event script keeps
// the handler); an event emitted by a page or by the shell is queued for
// every page with a listener that hears it, and reaches each page in
// batches through WebViewWindow::deliver_events, in the order they were
// emitted.  A few batches may be on their way at once (the web view runs
// them in the order they were sent), so that an event emitted while the
// answer to the one before is still coming does not wait for it; while
// that many are on their way, events wait in the page's queue and go
// together in the next batch.
//
// Listeners belong to the document that registered them: when a web view
// commits a new document, its listeners and the events still queued for it
// are dropped.  (A batch already on its way names handler numbers that the
// new document's script never gave out, so that document ignores it.)
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app/core/events/event_name.h"
#include "shell/ipc/command_call.h"
#include "shell/support/json.h"

namespace kt::shell {

struct EventLimits {
    std::size_t listeners_per_page = 10'000;
    // Events waiting to reach one page, and the bytes they take.
    std::size_t queued_events_per_page = 65'536;
    std::size_t queued_bytes_per_page = std::size_t{32} << 20;
    // A batch stops growing past this size (one event always goes).
    std::size_t batch_bytes = std::size_t{1} << 20;
    // Batches on their way to one page at once.
    std::size_t batches_in_flight = 4;
};

class EventHub {
public:
    explicit EventHub(EventLimits limits = {});
    ~EventHub();
    EventHub(const EventHub&) = delete;
    EventHub& operator=(const EventHub&) = delete;

    // Registers a listener of the page that made the call; answers its id.
    // Fails when the page has as many listeners as it may.
    std::expected<std::uint64_t, std::string> listen(const CallSource& page, std::string event,
                                                     EventTarget target, std::uint64_t handler);
    // Removes the page's listener `id` of `event`; nothing when it has none.
    void unlisten(const CallSource& page, std::string_view event, std::uint64_t id);

    // Queues the event for every listener of `event` (to.label empty), or
    // for those that hear events addressed to `to`: the listeners whose
    // target is that label, and those without a target in a page whose
    // window or web view has that label.  Fails, naming them, when the
    // queue of some page was full: the event does not reach that page, and
    // still reaches the others.
    std::expected<void, std::string> emit(std::string_view event, const Json& payload,
                                          const EventTarget& to = {});

    // Web view `webview_label` has committed a new document.
    void document_replaced(std::string_view webview_label);

    // What a page holds now (for tests and diagnostics).
    std::size_t listener_count(std::string_view webview_label) const;
    std::size_t queued_event_count(std::string_view webview_label) const;

private:
    struct Page;
    struct State;

    std::shared_ptr<State> state_;
};

}  // namespace kt::shell
