#include "shell/plugins/opener/opener_page_script.h"

namespace kt::shell {

// On the window, so listeners nearer the link (the shell plugin's on the
// body) have their say first and a click they took arrives prevented.
std::string_view opener_page_script() {
    return R"js((function () {
  "use strict";
  var protocols = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath();
    var link = null;
    for (var i = 0; i < path.length && !link; i++) {
      if (path[i] instanceof HTMLAnchorElement) link = path[i];
    }
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    var url;
    try {
      url = new URL(link.href);
    } catch (error) {
      return;
    }
    if (url.origin === window.location.origin || protocols.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    window.__KESTRIN_IPC__.invoke("plugin:opener|open_url", { url: link.href })
      .catch(function (error) {
        console.error(error);
      });
  });
})();
)js";
}

}  // namespace kt::shell
