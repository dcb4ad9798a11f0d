#include "shell/app/core/events/event_hub.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "shell/platform/web_view_window.h"

namespace kt::shell {
namespace {

struct Listener {
    std::uint64_t id;
    std::string event;
    std::optional<std::string> target;
    std::uint64_t handler;
};

// One event on its way to one page, with the page's listeners that hear it
// as (handler number, listener id) pairs.
struct QueuedEvent {
    std::string event;
    std::string payload;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> listeners;
    std::size_t bytes = 0;
};

// What a queued event is counted as against the page's byte limit: its
// texts and a share for the bookkeeping.
std::size_t cost_of(const QueuedEvent& event) {
    return event.event.size() + event.payload.size() + 64 + 32 * event.listeners.size();
}

void append_entry(std::string& batch, const QueuedEvent& event) {
    batch += R"({"event":)";
    batch += Json(event.event).dump();
    batch += R"(,"payload":)";
    batch += event.payload;
    batch += R"(,"listeners":[)";
    for (std::size_t i = 0; i < event.listeners.size(); ++i) {
        if (i != 0) batch += ',';
        batch += '[';
        batch += std::to_string(event.listeners[i].first);
        batch += ',';
        batch += std::to_string(event.listeners[i].second);
        batch += ']';
    }
    batch += "]}";
}

}  // namespace

struct EventHub::Page {
    std::string webview_label;
    std::string window_label;
    std::weak_ptr<WebViewWindow> window;
    std::vector<Listener> listeners;
    std::deque<QueuedEvent> queue;
    std::size_t queued_bytes = 0;
    std::size_t in_flight = 0;  // batches gone whose answer has not come
    bool pumping = false;       // pump() is running for this page

    void forget_document() {
        listeners.clear();
        queue.clear();
        queued_bytes = 0;
    }

    bool hears(const Listener& listener, const EventTarget& to) const {
        if (!to.label) return true;
        if (listener.target) return *listener.target == *to.label;
        return *to.label == webview_label || *to.label == window_label;
    }

    // The events at the head of the queue, up to `limit` bytes of batch
    // text (at least one), as the receiver's batch.
    std::string take_batch(std::size_t limit) {
        std::string batch = "[";
        bool first = true;
        while (!queue.empty() && (first || batch.size() + queue.front().bytes <= limit)) {
            if (!first) batch += ',';
            first = false;
            append_entry(batch, queue.front());
            queued_bytes -= queue.front().bytes;
            queue.pop_front();
        }
        batch += ']';
        return batch;
    }
};

struct EventHub::State {
    EventLimits limits;
    std::uint64_t next_listener_id = 1;
    std::map<std::string, std::shared_ptr<Page>, std::less<>> pages;

    const Page* find(std::string_view webview_label) const {
        auto found = pages.find(webview_label);
        return found == pages.end() ? nullptr : found->second.get();
    }

    // The page of the calling web view.  A page under that label that
    // belonged to another window (closed since) is replaced, so that the
    // answers to its batches find nothing; pages of closed windows go.
    std::shared_ptr<Page> page_of(const CallSource& source) {
        std::shared_ptr<WebViewWindow> window = source.window.lock();
        std::erase_if(pages, [](const auto& entry) { return entry.second->window.expired(); });
        auto& page = pages[source.webview_label];
        if (!page || page->window.lock() != window) {
            page = std::make_shared<Page>();
            page->window = window;
        }
        page->webview_label = source.webview_label;
        page->window_label = source.window_label;
        return page;
    }

    // Sends the page its waiting events, one batch at a time.  The answer
    // of a batch that is delivered at once comes back into this loop.
    static void pump(const std::shared_ptr<State>& state, const std::shared_ptr<Page>& page) {
        if (page->pumping) return;
        page->pumping = true;
        struct Reset {
            Page& page;
            ~Reset() { page.pumping = false; }
        } reset{*page};
        while (page->in_flight < state->limits.batches_in_flight && !page->queue.empty()) {
            std::shared_ptr<WebViewWindow> window = page->window.lock();
            if (!window) {
                page->forget_document();
                return;
            }
            std::string batch = page->take_batch(state->limits.batch_bytes);
            ++page->in_flight;
            window->deliver_events(std::move(batch), [weak_state = std::weak_ptr<State>(state),
                                                      weak_page = std::weak_ptr<Page>(page)](bool) {
                std::shared_ptr<State> state = weak_state.lock();
                std::shared_ptr<Page> page = weak_page.lock();
                if (!state || !page) return;
                --page->in_flight;
                pump(state, page);
            });
        }
    }
};

EventHub::EventHub(EventLimits limits) : state_(std::make_shared<State>()) {
    state_->limits = limits;
}

EventHub::~EventHub() = default;

std::expected<std::uint64_t, std::string> EventHub::listen(const CallSource& source,
                                                           std::string event, EventTarget target,
                                                           std::uint64_t handler) {
    if (source.window.expired())
        return std::unexpected(std::string("the calling window is closed"));
    std::shared_ptr<Page> page = state_->page_of(source);
    if (page->listeners.size() >= state_->limits.listeners_per_page) {
        return std::unexpected("the page already has " +
                               std::to_string(state_->limits.listeners_per_page) +
                               " listeners, as many as it may have");
    }
    std::uint64_t id = state_->next_listener_id++;
    page->listeners.push_back(Listener{.id = id,
                                       .event = std::move(event),
                                       .target = std::move(target.label),
                                       .handler = handler});
    return id;
}

void EventHub::unlisten(const CallSource& source, std::string_view event, std::uint64_t id) {
    auto found = state_->pages.find(source.webview_label);
    if (found == state_->pages.end()) return;
    Page& page = *found->second;
    if (page.window.lock() != source.window.lock()) return;
    std::erase_if(page.listeners, [&](const Listener& listener) {
        return listener.id == id && listener.event == event;
    });
}

std::expected<void, std::string> EventHub::emit(std::string_view event, const Json& payload,
                                                const EventTarget& to) {
    const std::string payload_text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::vector<std::shared_ptr<Page>> reached;
    std::vector<std::string> full;
    for (const auto& [label, page] : state_->pages) {
        QueuedEvent queued;
        for (const Listener& listener : page->listeners) {
            if (listener.event == event && page->hears(listener, to)) {
                queued.listeners.emplace_back(listener.handler, listener.id);
            }
        }
        if (queued.listeners.empty()) continue;
        queued.event = std::string(event);
        queued.payload = payload_text;
        queued.bytes = cost_of(queued);
        if (page->queue.size() >= state_->limits.queued_events_per_page ||
            page->queued_bytes + queued.bytes > state_->limits.queued_bytes_per_page) {
            full.push_back(label);
            continue;
        }
        page->queued_bytes += queued.bytes;
        page->queue.push_back(std::move(queued));
        reached.push_back(page);
    }
    // Sent once every page has its copy: a delivery that answers at once
    // cannot change the pages while they are walked.
    for (const auto& page : reached) State::pump(state_, page);
    if (full.empty()) return {};
    std::string names;
    for (const std::string& label : full) {
        if (!names.empty()) names += ", ";
        names += "`" + label + "`";
    }
    return std::unexpected("the event `" + std::string(event) + "` did not reach web view " +
                           names + ": its queue of undelivered events is full");
}

void EventHub::document_replaced(std::string_view webview_label) {
    auto found = state_->pages.find(webview_label);
    if (found != state_->pages.end()) found->second->forget_document();
}

std::size_t EventHub::listener_count(std::string_view webview_label) const {
    const Page* page = state_->find(webview_label);
    return page == nullptr ? 0 : page->listeners.size();
}

std::size_t EventHub::queued_event_count(std::string_view webview_label) const {
    const Page* page = state_->find(webview_label);
    return page == nullptr ? 0 : page->queue.size();
}

}  // namespace kt::shell
