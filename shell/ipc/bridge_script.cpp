#include "shell/ipc/bridge_script.h"

#include "shell/support/json.h"

namespace kt::shell {
namespace {

// Runs at document start in the top frame, before any page code.  Every
// built-in that a call uses is taken here, so page code that later replaces
// globals or prototypes (JSON, Promise.prototype.then, the message
// handler's postMessage ...) neither sees the key nor intercepts replies.
// The key is joined into the message text by concatenation only: it never
// passes through a function that page code could have replaced.
constexpr std::string_view kScriptHead = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.kestrin;
  if (!channel || typeof channel.postMessage !== 'function') return;

  var key = )JS";

constexpr std::string_view kScriptTail = R"JS(;
  var post = channel.postMessage;
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseType = Promise;
  var then = Promise.prototype.then;
  var toText = String;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var nullObject = Object.create;
  var isInstance = Function.prototype[Symbol.hasInstance];
  var Bytes = Uint8Array;
  var Buffer = ArrayBuffer;
  var subarray = Uint8Array.prototype.subarray;
  var fromCharCode = String.fromCharCode;
  var encode = window.btoa;

  // Callback number -> its call, for both numbers of every pending call.
  var pending = nullObject(null);
  var last = 0;

  function nextNumber() {
    do {
      last = (last + 1) >>> 0;
    } while (last === 0 || pending[last] !== undefined);
    return last;
  }

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += apply(fromCharCode, null, apply(subarray, bytes, [i, i + 0x8000]));
    }
    return apply(encode, window, [text]);
  }

  function body(args) {
    if (args === undefined) args = {};
    if (apply(isInstance, Bytes, [args])) return '"bytes":' + stringify(base64(args));
    if (apply(isInstance, Buffer, [args])) return '"bytes":' + stringify(base64(new Bytes(args)));
    var json = stringify(args);
    return '"payload":' + (json === undefined ? 'null' : json);
  }

  function ignore() {}

  function invoke(command, args, options) {
    return new PromiseType(function (resolve, reject) {
      var text = body(args);
      var call = {resolve: resolve, reject: reject};
      var success = nextNumber();
      pending[success] = call;
      var error = nextNumber();
      pending[error] = call;
      text = '{"key":"' + key + '","cmd":' + stringify(toText(command)) + ',"callback":' +
          success + ',"error":' + error + ',' + text + '}';

      function settle(reply) {
        if (typeof reply !== 'string') return;
        var message;
        try {
          message = parse(reply);
        } catch (e) {
          return;
        }
        if (message === null || typeof message !== 'object') return;
        var number = message.callback;
        if (number !== success && number !== error) return;
        if (pending[success] !== call) return;
        delete pending[success];
        delete pending[error];
        if (number === success) resolve(message.payload);
        else reject(message.payload);
      }

      try {
        apply(then, apply(post, channel, [text]), [settle, ignore]);
      } catch (e) {
        delete pending[success];
        delete pending[error];
        throw e;
      }
    });
  }

  defineProperty(window, '__KESTRIN_IPC__', {
    value: freeze({invoke: freeze(invoke)}),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view key) {
    std::string script;
    // The key is hex; writing it as a JSON string keeps the script valid
    // whatever it holds.
    std::string literal = Json(std::string(key)).dump();
    script.reserve(kScriptHead.size() + literal.size() + kScriptTail.size());
    script += kScriptHead;
    script += literal;
    script += kScriptTail;
    return script;
}

std::string reply_envelope(CallbackIds callbacks, bool success, std::string_view json) {
    std::string text = R"({"callback":)";
    text += std::to_string(success ? callbacks.success : callbacks.error);
    text += R"(,"payload":)";
    text += json.empty() ? std::string_view("null") : json;
    text += '}';
    return text;
}

}  // namespace kt::shell
