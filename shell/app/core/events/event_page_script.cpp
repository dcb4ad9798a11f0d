#include "shell/app/core/events/event_page_script.h"

namespace kt::shell {
namespace {

// Runs at document start, after the bridge script and before page code;
// the built-ins it uses are taken here, so that page code that replaces
// them later does not change how events arrive.  Handler numbers are drawn
// at random from 53 bits: a batch that the shell sent to the previous
// document and that arrives after a navigation names numbers that this
// document never gave out, and is ignored.
constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  var ipc = window.__KESTRIN_IPC__;
  if (!ipc) return;
  var invoke = ipc.invoke;
  var apply = Reflect.apply;
  var parse = JSON.parse;
  var stringify = JSON.stringify;
  var then = Promise.prototype.then;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var nullObject = Object.create;
  var random = crypto.getRandomValues;
  var randomSource = crypto;
  var Words = Uint32Array;
  var later = window.setTimeout;
  var TypeFault = TypeError;

  var handlers = nullObject(null);   // handler number -> function
  var listening = nullObject(null);  // listener id -> handler number

  function freshNumber() {
    var words = new Words(2);
    var number;
    do {
      apply(random, randomSource, [words]);
      number = (words[0] & 0x1fffff) * 4294967296 + words[1];
    } while (number === 0 || handlers[number] !== undefined);
    return number;
  }

  function handler(fn) {
    if (typeof fn !== 'function') throw new TypeFault('an event handler is a function');
    var number = freshNumber();
    handlers[number] = fn;
    return number;
  }

  function forget(number) {
    delete handlers[number];
  }

  // A handler's exception is reported, and does not keep the events after
  // it from their handlers.
  function report(error) {
    apply(later, window, [function () { throw error; }, 0]);
  }

  function receive(batch) {
    var events = parse(batch);
    for (var i = 0; i < events.length; i++) {
      var event = events[i];
      var to = event.listeners;
      // Each handler gets a payload of its own.
      var text = to.length > 1 ? stringify(event.payload) : undefined;
      for (var j = 0; j < to.length; j++) {
        var fn = handlers[to[j][0]];
        if (fn === undefined) continue;
        var payload = j === 0 ? event.payload : parse(text);
        try {
          fn({event: event.event, id: to[j][1], payload: payload});
        } catch (e) {
          report(e);
        }
      }
    }
    return true;
  }

  function listen(event, fn, options) {
    var number = handler(fn);
    var target = options != null && options.target !== undefined ? options.target : null;
    var call = invoke('plugin:event|listen', {event: event, target: target, handler: number});
    return apply(then, call, [function (id) {
      listening[id] = number;
      return id;
    }, function (error) {
      forget(number);
      throw error;
    }]);
  }

  function unlisten(event, id) {
    var number = listening[id];
    if (number !== undefined) {
      delete listening[id];
      forget(number);
    }
    return invoke('plugin:event|unlisten', {event: event, eventId: id});
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', {event: event, payload: payload});
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {target: target, event: event, payload: payload});
  }

  defineProperty(window, '__KESTRIN_EVENTS__', {
    value: freeze({
      handler: freeze(handler),
      forget: freeze(forget),
      listen: freeze(listen),
      unlisten: freeze(unlisten),
      emit: freeze(emit),
      emitTo: freeze(emitTo),
      receive: freeze(receive)
    }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
)JS";

}  // namespace

std::string_view event_page_script() {
    return kScript;
}

}  // namespace kt::shell
