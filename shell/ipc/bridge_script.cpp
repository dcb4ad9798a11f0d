/*
 * Builds the page-side half of the command bridge for one page load, and the texts the host sends
 * back into it. bridge_script splices the page key, written as a JSON string, between two fixed
 * halves of a script, and puts a table of byte-answering commands where the tail's mark stands.
 * The resulting script posts keyed JSON messages, or makes requests to the shell's scheme for byte
 * arguments and for those commands. reply_envelope writes the answer text whose callback number
 * the script matches against its pending calls to resolve or reject a call's promise.
 * byte_array_text writes bytes as a JSON array of numbers.
 */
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

// The tail opens with the semicolon that ends `var key = <literal>`, so it must follow the literal
// directly. Inside it, nextNumber hands out callback numbers by counting up with 32-bit
// wraparound, skipping 0 and any number still pending; each call takes two, a success and an error
// number. settle honours a reply only while the success number is still marked pending, so a late
// or repeated answer is ignored. A byte body longer than PIECE goes as pieces ahead of the call's
// own request, and their count travels in that request's parts= value.
constexpr std::string_view kScriptTail = R"JS(;
  var post = channel.postMessage;
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseType = Promise;
  var then = Promise.prototype.then;
  var rejected = Promise.reject;
  var resolved = Promise.resolve;
  var toText = String;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var nullObject = Object.create;
  var Bytes = Uint8Array;
  var Buffer = ArrayBuffer;
  var isView = Buffer.isView;
  var getter = function (type, name) {
    return Object.getOwnPropertyDescriptor(type.prototype, name).get;
  };
  var TypedArray = Object.getPrototypeOf(Bytes);
  var typedBuffer = getter(TypedArray, 'buffer');
  var typedOffset = getter(TypedArray, 'byteOffset');
  var typedLength = getter(TypedArray, 'byteLength');
  var viewBuffer = getter(DataView, 'buffer');
  var viewOffset = getter(DataView, 'byteOffset');
  var viewLength = getter(DataView, 'byteLength');
  var bufferLength = getter(Buffer, 'byteLength');
  var copyInto = TypedArray.prototype.set;
  var slice = TypedArray.prototype.subarray;
  // A longer byte body goes in pieces of this size, each a request of its
  // own: the web view hands a request's whole body over on the main
  // thread, which a long one would hold for hundreds of milliseconds.
  var PIECE = 4 << 20;
  var keysOf = Object.keys;
  var isArray = Array.isArray;
  var encoder = new TextEncoder();
  var encode = TextEncoder.prototype.encode;
  var head = '{"key":' + stringify(key) + ',"cmd":';
  var request = window.fetch;
  var responseHeaders = Object.getOwnPropertyDescriptor(Response.prototype, 'headers').get;
  var responseOk = Object.getOwnPropertyDescriptor(Response.prototype, 'ok').get;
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

  // A byte value (a typed array, a DataView or an ArrayBuffer) as a
  // Uint8Array over its own bytes, read through the built-ins' internal
  // slots whatever its prototype says; null for any other value.  Only
  // such an array goes as a request's body.
  function asBytes(value) {
    if (value === null || typeof value !== 'object') return null;
    if (isView(value)) {
      try {
        return new Bytes(apply(typedBuffer, value, []), apply(typedOffset, value, []),
                         apply(typedLength, value, []));
      } catch (e) {
        return new Bytes(apply(viewBuffer, value, []), apply(viewOffset, value, []),
                         apply(viewLength, value, []));
      }
    }
    if (value instanceof Buffer) {
      try {
        apply(bufferLength, value, []);
        return new Bytes(value);
      } catch (e) {
        return null;
      }
    }
    return null;
  }

  // The byte values among the arguments, as [path, bytes] pairs, where a
  // path lists the keys and indexes from the arguments down to the value.
  function findBytes(value, path, found, depth) {
    var bytes = asBytes(value);
    if (bytes !== null) {
      var copy = [];
      for (var k = 0; k < path.length; ++k) copy[k] = path[k];
      found[found.length] = [copy, bytes];
      return;
    }
    if (value === null || typeof value !== 'object' || depth > 128) return;
    var i;
    if (isArray(value)) {
      for (i = 0; i < value.length; ++i) {
        var item = value[i];
        if (item === null || typeof item !== 'object') continue;
        path[path.length] = i;
        findBytes(item, path, found, depth + 1);
        path.length -= 1;
      }
      return;
    }
    var names = keysOf(value);
    for (i = 0; i < names.length; ++i) {
      path[path.length] = names[i];
      findBytes(value[names[i]], path, found, depth + 1);
      path.length -= 1;
    }
  }

  function withoutBytes(name, value) {
    return asBytes(value) !== null ? null : value;
  }

  // Arguments that hold bytes.  With one byte value and a short head, the
  // head goes in the address and the body is the value's own bytes, sent
  // as they are.  Else the body is one array: the bytes of each byte value
  // in turn (each view's own bytes only), then the head, which lists where
  // each goes, then the head's length.
  function mixedCall(args, found) {
    var list = [];
    var total = 0;
    var i;
    for (i = 0; i < found.length; ++i) {
      var entry = [apply(typedLength, found[i][1], [])];
      var path = found[i][0];
      for (var j = 0; j < path.length; ++j) entry[entry.length] = path[j];
      list[i] = entry;
      total += entry[0];
    }
    var headText = stringify({args: args, bytes: list}, withoutBytes);
    if (found.length === 1) {
      var encoded = apply(encodeComponent, null, [headText]);
      if (encoded.length <= 16384) return {body: found[0][1], query: '&head=' + encoded};
    }
    var head = apply(encode, encoder, [headText]);
    var length = apply(typedLength, head, []);
    var body = new Bytes(total + length + 4);
    var offset = 0;
    for (i = 0; i < found.length; ++i) {
      apply(copyInto, body, [found[i][1], offset]);
      offset += list[i][0];
    }
    apply(copyInto, body, [head, offset]);
    offset += length;
    body[offset] = length & 255;
    body[offset + 1] = (length >>> 8) & 255;
    body[offset + 2] = (length >>> 16) & 255;
    body[offset + 3] = (length >>> 24) & 255;
    return {body: body, query: ''};
  }

  function postTo(target, body) {
    var init = nullObject(null);
    init.method = 'POST';
    init.body = body;
    return apply(request, window, [target, init]);
  }

  // Sends `pieces` one after the other to `target`; settles once all are
  // taken, or rejects at the first that is not.
  function sendPieces(target, pieces, total) {
    var chain = apply(resolved, PromiseType, []);
    for (var i = 0; i < pieces.length; ++i) {
      chain = apply(then, chain, [piecePoster(target, pieces[i], i === 0 ? '&total=' + total : '')]);
    }
    return chain;
  }

  function piecePoster(target, piece, more) {
    return function () {
      var length = apply(typedLength, piece, []);
      return apply(then, postTo(target + '?length=' + length + more, piece), [function (response) {
        if (!apply(responseOk, response, [])) throw new Error('a piece of the call was refused');
      }]);
    };
  }

  // A call by request to the shell's scheme: bytes go as the request's body
  // and come as the response's.
  function request_call(command, args, found) {
    var success, error, sent, form, data, extra = '';
    try {
      var bytes = asBytes(args);
      if (bytes !== null) {
        form = 'bytes';
        data = bytes;
      } else if (found.length > 0) {
        form = 'mixed';
        var mixed = mixedCall(args, found);
        data = mixed.body;
        extra = mixed.query;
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
      var base = address + success + '/' + error + '/';
      var query = '';
      var ahead = null;
      if (form !== 'json') {
        // A long body: every piece but the last ahead of the call's own
        // request, which brings the last one.
        var total = apply(typedLength, data, []);
        var pieces = [];
        var offset = 0;
        while (total - offset > PIECE) {
          pieces[pieces.length] = apply(slice, data, [offset, offset + PIECE]);
          offset += PIECE;
        }
        if (pieces.length > 0) {
          ahead = sendPieces(base + 'part/' + name, pieces, total);
          data = apply(slice, data, [offset, total]);
          extra += '&parts=' + pieces.length;
        }
        // The length of the body, which the shell sizes its buffer by.
        query = '?length=' + (total - offset) + extra;
      }
      var target = base + form + '/' + name + query;
      var body = data;
      sent = ahead === null ? postTo(target, body) : apply(then, ahead, [function () {
        return postTo(target, body);
      }]);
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
    var found = [];
    try {
      findBytes(args, [], found, 0);
      byRequest = found.length > 0 || byteAnswers[toText(command)] === true;
    } catch (e) {
      return apply(rejected, PromiseType, [e]);
    }
    if (byRequest) return request_call(command, args, found);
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

// Assembles the script in this order: the head, the key literal, the tail up to its mark, the
// byte-answer assignments, then the tail past the mark, with the mark itself dropped. For a key k
// the result holds `var key = "k";` followed by the tail's first statement.
std::string bridge_script(std::string_view key) {
    std::string script;
    // The key is hex; writing it as a JSON string keeps the script valid
    // whatever it holds.
    std::string literal = Json(std::string(key)).dump();
    // Writes one statement per command in kByteAnswerCommands, each name passed through Json so
    // that any quote or backslash in it stays inside a valid JavaScript string. The first entry
    // yields `byteAnswers["plugin:fs|read_file"] = true;`. The script's invoke reads this table to
    // send those commands by request even when they carry no byte arguments.
    std::string byte_answers;
    for (std::string_view command : kByteAnswerCommands) {
        byte_answers += "byteAnswers[" + Json(std::string(command)).dump() + "] = true;";
    }
    // A view rather than a copy: both substr calls below cut the constant without allocating.
    std::string_view tail = kScriptTail;
    constexpr std::string_view kMark = "@BYTE_ANSWERS@";
    // Only the first occurrence is replaced. The tail must hold the mark, because its position is
    // where the tail is split in two.
    const std::size_t mark = tail.find(kMark);
    // The sum also counts the mark's own characters, which are dropped, so it overshoots by that
    // much and the appends below need a single allocation.
    script.reserve(kScriptHead.size() + literal.size() + tail.size() + byte_answers.size());
    script += kScriptHead;
    script += literal;
    script += tail.substr(0, mark);
    script += byte_answers;
    // Resumes just past the mark, so the mark's text itself never reaches the page.
    script += tail.substr(mark + kMark.size());
    return script;
}

// Writes each byte in decimal with no leading zeros and no spaces, separated by commas. For
// example, {0, 7, 42, 255} gives "[0,7,42,255]", and an empty span gives "[]".
std::string byte_array_text(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Allows three digits and a comma per byte, plus the brackets. This bound exceeds the real
    // size by at least one comma, so the string never reallocates.
    text.reserve(bytes.size() * 4 + 2);
    text += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ',';
        // Widened to unsigned so that the divisions below work on the range 0 to 255.
        const unsigned value = bytes[i];
        // Writes the hundreds digit only when there is one; for 105 this writes '1'.
        if (value >= 100) text += static_cast<char>('0' + value / 100);
        // Writes the tens digit whenever the value has two or more digits, even when that digit is
        // zero: 105 / 10 % 10 is 0, so 105 becomes "105" and not "15".
        if (value >= 10) text += static_cast<char>('0' + value / 10 % 10);
        // Always writes the units digit, so 0 comes out as "0".
        text += static_cast<char>('0' + value % 10);
    }
    text += ']';
    return text;
}

// Chooses which of the call's two numbers the script will see. With callbacks {5, 6}, success
// false and json "\"denied\"", the result is {"callback":6,"payload":"denied"}, and the script's
// settle then throws that payload, rejecting the call.
std::string reply_envelope(CallbackIds callbacks, bool success, std::string_view json) {
    std::string text = R"({"callback":)";
    text += std::to_string(success ? callbacks.success : callbacks.error);
    text += R"(,"payload":)";
    // json is inserted verbatim and must already be one JSON value. An empty view becomes null, so
    // the envelope still parses and the call settles with null.
    text += json.empty() ? std::string_view("null") : json;
    text += '}';
    return text;
}

}  // namespace kt::shell
