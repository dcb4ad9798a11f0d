#pragma once

// The pages that the bridge benchmarks load.  Each measures one kind of
// round trip from the page: `rounds` calls one at a time (milliseconds per
// call), then `total` calls with 100 in flight (calls per second).

#include <string>

namespace kt::bench {

// Round trips through the back end and the bridge script:
// __KESTRIN_IPC__.invoke('echo', {i}).  Reports with invoke('result', ...).
std::string bridge_page(int rounds, int total);

// The same round trip without the bridge script: pre-built message texts
// posted straight to the back end's handler, the reply left unparsed.
std::string raw_page(int rounds, int total);

// A script message answered through a reply promise (a handler registered
// with reply, "bare").  Reports through the plain handler "result".
std::string bare_reply_page(int rounds, int total);

// A script message answered by evaluating a script in the page (a plain
// handler, "bare").  Reports through the plain handler "result".
std::string bare_evaluate_page(int rounds, int total);

// A page that tells the host when its load event has fired: through the
// bridge, or through the plain handler "loaded".
std::string startup_page(bool through_bridge);

// Headers that make the page cross-origin isolated, so that
// performance.now() keeps its full precision.
inline constexpr const char* kOpenerPolicy = "same-origin";
inline constexpr const char* kEmbedderPolicy = "require-corp";

}  // namespace kt::bench
