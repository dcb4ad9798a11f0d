#include "shell/plugins/dialog/dialog_page_script.h"

namespace kt::shell {

// alert returns at once without waiting for the box; confirm cannot block
// the page either, so it returns the promise of the answer.  Both convert
// their argument with its own toString, so calling them without one throws.
std::string_view dialog_page_script() {
    return R"js((function () {
  "use strict";
  function invoke(command, message) {
    return window.__KESTRIN_IPC__.invoke(command, { message: message.toString() });
  }
  window.alert = function (message) {
    invoke("plugin:dialog|message", message).catch(function (error) {
      console.error(error);
    });
  };
  window.confirm = function (message) {
    return invoke("plugin:dialog|confirm", message);
  };
})();
)js";
}

}  // namespace kt::shell
