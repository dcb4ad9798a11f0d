// The yardstick for start-up: a bare GTK window with a WebKit web view on
// the page, which reports when the page's load event reached the host.
//
//   kestrin_bench_startup_bare <page url> <start, CLOCK_MONOTONIC ns>

#include "bench/bridge/bare_web_view.h"
#include "bench/bridge/startup_clock.h"

int main(int argc, char** argv) {
    if (argc != 3 || !gtk_init_check(nullptr, nullptr)) return 2;
    kt::bench::BareWebView window(1366, 768);
    gtk_window_set_title(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(window.view()))),
                         "Kestrin-Tessaline");
    const char* start = argv[2];
    window.handle("loaded", false, [start](JSCValue*, WebKitScriptMessageReply*) {
        kt::bench::report_since(start);
        gtk_main_quit();
    });
    window.load(argv[1]);
    gtk_main();
    return 0;
}
