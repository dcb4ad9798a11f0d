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
  var head = '{"key":' + stringify(key) + ',"cmd":';
  var request = window.fetch;
  var responseHeaders = Object.getOwnPropertyDescriptor(Response.prototype, 'headers').get;
  var header = Headers.prototype.get;
  var bodyBytes = Response.prototype.arrayBuffer;
  var bodyText = Response.prototype.text;
  var encodeComponent = encodeURIComponent;
  var wellFormed = String.prototype.toWellFormed;
  var address = 'kestrin://localhost/call/' + key + '/';
  var byteAnswers = nullObject(null);
  @BYTE_ANSWERS@

  // The callback numbers of the calls that wait for their answer.
  var pending = nullObject(null);
  var last = 0;

  function nextNumber() {
    do {
      last = (last + 1) >>> 0;
    } while (last === 0 || pending[last] !== undefined);
    return last;
  }

  function body(args) {
    if (args === undefined) args = {};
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

  // The answer in a reply envelope, for the call with these numbers.
  function settle(reply, success, error) {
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
  }

  // A call by request to the shell's scheme: bytes go as the request's body
  // and come as the response's.
  function request_call(command, args) {
    var success, error, sent, form, data;
    try {
      if (args instanceof Bytes || args instanceof Buffer) {
        form = 'bytes';
        data = args;
      } else {
        form = 'json';
        data = stringify(args === undefined ? {} : args);
        if (data === undefined) data = 'null';
      }
      var name = toText(command);
      if (wellFormed) name = apply(wellFormed, name, []);
      name = apply(encodeComponent, null, [name]);
      success = nextNumber();
      pending[success] = true;
      error = nextNumber();
      pending[error] = true;
      var init = nullObject(null);
      init.method = 'POST';
      init.body = data;
      sent = apply(request, window,
                   [address + success + '/' + error + '/' + form + '/' + name, init]);
    } catch (e) {
      if (success !== undefined) forget(success, error);
      return apply(rejected, PromiseType, [e]);
    }
    return apply(then, sent, [function (response) {
      var type = apply(header, apply(responseHeaders, response, []), ['content-type']);
      if (type !== 'application/octet-stream') {
        return apply(then, apply(bodyText, response, []), [function (reply) {
          return settle(reply, success, error);
        }, never]);
      }
      return apply(then, apply(bodyBytes, response, []), [function (buffer) {
        if (pending[success] !== true) return never();
        forget(success, error);
        return new Bytes(buffer);
      }, never]);
    }, function (e) {
      // The request did not reach the shell, or the shell dropped it.
      if (pending[success] !== true) return never();
      forget(success, error);
      throw e;
    }]);
  }

  function invoke(command, args, options) {
    var byRequest;
    try {
      byRequest = args instanceof Bytes || args instanceof Buffer ||
          byteAnswers[toText(command)] === true;
    } catch (e) {
      return apply(rejected, PromiseType, [e]);
    }
    if (byRequest) return request_call(command, args);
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
      return settle(reply, success, error);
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
    std::string byte_answers;
    for (std::string_view command : kByteAnswerCommands) {
        byte_answers += "byteAnswers[" + Json(std::string(command)).dump() + "] = true;";
    }
    std::string_view tail = kScriptTail;
    constexpr std::string_view kMark = "@BYTE_ANSWERS@";
    const std::size_t mark = tail.find(kMark);
    script.reserve(kScriptHead.size() + literal.size() + tail.size() + byte_answers.size());
    script += kScriptHead;
    script += literal;
    script += tail.substr(0, mark);
    script += byte_answers;
    script += tail.substr(mark + kMark.size());
    return script;
}

std::string byte_array_text(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 4 + 2);
    text += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ',';
        const unsigned value = bytes[i];
        if (value >= 100) text += static_cast<char>('0' + value / 100);
        if (value >= 10) text += static_cast<char>('0' + value / 10 % 10);
        text += static_cast<char>('0' + value % 10);
    }
    text += ']';
    return text;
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
