#include "shell/ipc/bridge_script.h"

#include "shell/support/json.h"

namespace kt::shell {
namespace {

// Runs at document start in the top frame, before any page code.  Every
// built-in that a call uses is taken here, so page code that later replaces
// globals or prototypes (JSON, Promise.prototype.then, the message
// handler's postMessage ...) neither sees the key nor intercepts replies.
// The key goes into the message text through the captured JSON.stringify
// and concatenation only: never through a function that page code could
// have replaced.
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
  var rejected = Promise.reject;
  var toText = String;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var nullObject = Object.create;
  var Bytes = Uint8Array;
  var Buffer = ArrayBuffer;
  var subarray = Uint8Array.prototype.subarray;
  var fromCharCode = String.fromCharCode;
  var encode = window.btoa;
  var head = '{"key":' + stringify(key) + ',"cmd":';

  // The callback numbers of the calls that wait for their answer.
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
    if (args instanceof Bytes) return '"bytes":' + stringify(base64(args));
    if (args instanceof Buffer) return '"bytes":' + stringify(base64(new Bytes(args)));
    var json = stringify(args);
    return '"payload":' + (json === undefined ? 'null' : json);
  }

  function ignore() {}

  // The call's promise when the host's answer names neither of its numbers
  // (or never comes): it stays pending.
  function never() {
    return new PromiseType(ignore);
  }

  function forget(success, error) {
    delete pending[success];
    delete pending[error];
  }

  function invoke(command, args, options) {
    var success, error, sent;
    try {
      var text = body(args);
      success = nextNumber();
      pending[success] = true;
      error = nextNumber();
      pending[error] = true;
      text = head + stringify(toText(command)) + ',"callback":' + success + ',"error":' + error +
          ',' + text + '}';
      sent = apply(post, channel, [text]);
    } catch (e) {
      if (success !== undefined) forget(success, error);
      return apply(rejected, PromiseType, [e]);
    }
    // The promise of the host's reply, chained: it settles the call with
    // the payload, or leaves it pending.
    return apply(then, sent, [function (reply) {
      if (typeof reply !== 'string') return never();
      var message;
      try {
        message = parse(reply);
      } catch (e) {
        return never();
      }
      if (message === null || typeof message !== 'object') return never();
      var number = message.callback;
      if ((number !== success && number !== error) || pending[success] !== true) return never();
      forget(success, error);
      if (number === success) return message.payload;
      throw message.payload;
    }, never]);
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
