#pragma once

#include <string_view>

namespace kt::shell {

// The event plugin's page script: the page's side of the events.  It
// defines window.__KESTRIN_EVENTS__ with
//   handler(fn)                  keeps `fn` under a fresh handler number
//                                (for `plugin:event|listen`) and answers it;
//   forget(number)               lets that handler go;
//   listen(event, fn, {target})  handler() and `listen`; the listener id;
//   unlisten(event, id)          `unlisten`, and lets its handler go;
//   emit(event, payload), emitTo(target, event, payload);
//   receive(batch)               where the shell's events arrive (see
//                                WebViewWindow::deliver_events).
// Each handler is called with {event, id, payload}, the payload parsed from
// JSON.
std::string_view event_page_script();

}  // namespace kt::shell
