#include "shell/plugins/process_shell/shell_page_script.h"

namespace kt::shell {

// Installed on the body once the document is parsed, so it runs before
// listeners on the window (the opener's among them).
std::string_view shell_page_script() {
    return R"js((function () {
  "use strict";
  var schemes = /^(https?:\/\/|mailto:|tel:)/;
  function onClick(event) {
    var node = event.target;
    while (node && !(node instanceof HTMLAnchorElement)) node = node.parentNode;
    if (!node) return;
    var href = node.href;
    if (typeof href !== "string" || href === "" || !schemes.test(href) ||
        node.target !== "_blank") {
      return;
    }
    event.preventDefault();
    window.__KESTRIN_IPC__.invoke("plugin:shell|open", { path: href }).catch(function (error) {
      console.error(error);
    });
  }
  function install() {
    if (document.body) document.body.addEventListener("click", onClick);
  }
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", install);
  } else {
    install();
  }
})();
)js";
}

}  // namespace kt::shell
