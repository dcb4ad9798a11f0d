// Runs the plugins' page scripts against a small stand-in for the page's
// DOM and checks what they do with alert, confirm and link clicks.
//   node harness.js <folder with dialog.js, shell.js, opener.js> <scenario>
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const [folder, scenario] = process.argv.slice(2);
const script = (name) => fs.readFileSync(path.join(folder, name + ".js"), "utf8");
// The calls as plain data: objects made inside the page's context have that
// context's prototypes, which strict comparison would tell apart.
const sent = (calls) => JSON.parse(JSON.stringify(calls.map((c) => [c.command, c.args])));

class Target {
  constructor() { this.listeners = {}; }
  addEventListener(type, listener) { (this.listeners[type] ||= []).push(listener); }
  fire(type, event) { for (const listener of this.listeners[type] || []) listener.call(this, event); }
}
class Node extends Target {
  constructor(parent) { super(); this.parentNode = parent || null; }
}
class Element extends Node {}
class HTMLAnchorElement extends Element {
  constructor(parent, href, target) { super(parent); this.href = href; this.target = target || ""; }
}

// A page at `origin` still being parsed; the scripts run as at document start.
function page(...scripts) {
  const calls = [];
  const errors = [];
  const document = new Node(null);
  document.readyState = "loading";
  document.body = new Element(document);
  const window = new Target();
  Object.assign(window, {
    window, document, HTMLAnchorElement, URL, Promise,
    location: { origin: "https://kestrin.example", href: "https://kestrin.example/tool/index.html" },
    console: { error: (...args) => errors.push(args), log: console.log },
    __KESTRIN_IPC__: {
      invoke(command, args) {
        const call = { command, args };
        calls.push(call);
        return new Promise((resolve, reject) => Object.assign(call, { resolve, reject }));
      },
    },
  });
  const context = vm.createContext(window);
  for (const text of scripts) vm.runInContext(text, context);
  return {
    window, document, calls, errors,
    run(text) { vm.runInContext(text, context); },
    parsed() { document.readyState = "interactive"; document.fire("DOMContentLoaded", {}); },
    link(href, target) { return new HTMLAnchorElement(document.body, href, target); },
    // A click that bubbles from `target` up to the window.
    click(target, init = {}) {
      const route = [];
      for (let node = target; node; node = node.parentNode) route.push(node);
      route.push(window);
      const event = {
        target, button: 0, ctrlKey: false, shiftKey: false, metaKey: false, altKey: false, ...init,
        defaultPrevented: false,
        preventDefault() { this.defaultPrevented = true; },
        composedPath() { return route.slice(); },
      };
      if (init.prevented) event.preventDefault();
      for (const node of route) node.fire("click", event);
      return event;
    },
  };
}

const scenarios = {
  async dialog() {
    const p = page(script("dialog"));
    assert.equal(p.window.alert("Saved"), undefined);
    assert.equal(p.window.alert(42), undefined);
    assert.equal(p.window.alert({ toString: () => "own text" }), undefined);
    assert.deepEqual(sent(p.calls), [
      ["plugin:dialog|message", { message: "Saved" }],
      ["plugin:dialog|message", { message: "42" }],
      ["plugin:dialog|message", { message: "own text" }],
    ]);
    // alert returned while its box is still open; a failed box is only logged.
    p.calls[0].reject("box failed");
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(p.errors, [["box failed"]]);

    // The page's own TypeError, which is not this realm's.
    assert.throws(() => p.window.alert(), { name: "TypeError" });
    assert.throws(() => p.window.confirm(), { name: "TypeError" });
    assert.equal(p.calls.length, 3);

    const answer = p.window.confirm("Delete it?");
    assert.equal(typeof answer.then, "function", "confirm returns a promise");
    const call = p.calls[3];
    assert.deepEqual(sent([call]), [["plugin:dialog|confirm", { message: "Delete it?" }]]);
    call.resolve(false);
    assert.equal(await answer, false);
  },

  shell() {
    const p = page(script("shell"));
    assert.equal(p.document.body.listeners.click, undefined, "waits until the document is parsed");
    p.parsed();
    const cases = [
      ["https://docs.example/a", "_blank", true],
      ["http://docs.example/", "_blank", true],
      ["mailto:kim@docs.example", "_blank", true],
      ["tel:+441234", "_blank", true],
      ["https://docs.example/a", "", false],
      ["https://docs.example/a", "_self", false],
      ["ftp://files.example/x", "_blank", false],
      ["javascript:alert(1)", "_blank", false],
      ["httpsx://docs.example", "_blank", false],
      ["", "_blank", false],
    ];
    for (const [href, target, opens] of cases) {
      const before = p.calls.length;
      const link = p.link(href, target);
      const inner = new Element(link);  // a click on something inside the link
      const event = p.click(inner);
      assert.equal(event.defaultPrevented, opens, `${href} ${target}`);
      assert.deepEqual(sent(p.calls.slice(before)),
                       opens ? [["plugin:shell|open", { path: href }]] : [], `${href} ${target}`);
    }
    assert.equal(p.click(new Element(p.document.body)).defaultPrevented, false);

    const late = page();
    late.document.readyState = "complete";
    late.run(script("shell"));
    late.click(late.link("https://docs.example/", "_blank"));
    assert.equal(late.calls.length, 1, "installs at once on a parsed document");
  },

  opener() {
    const p = page(script("opener"));
    const cases = [
      // href, target, event init, opens
      ["https://other.example/x", "_blank", {}, true],
      ["https://other.example/x", "", { ctrlKey: true }, true],
      ["https://other.example/x", "", { shiftKey: true }, true],
      ["mailto:kim@other.example", "_blank", {}, true],
      ["tel:+441234", "", { ctrlKey: true }, true],
      ["http://other.example/", "_blank", {}, true],
      ["https://other.example/x", "", {}, false],
      ["https://kestrin.example/tool/other.html", "_blank", {}, false],
      ["ftp://files.example/x", "_blank", {}, false],
      ["javascript:void(0)", "_blank", {}, false],
      ["file:///etc/passwd", "_blank", {}, false],
      ["", "_blank", {}, false],
      ["not a url", "_blank", {}, false],
      ["https://other.example/x", "_blank", { button: 1 }, false],
      ["https://other.example/x", "_blank", { metaKey: true }, false],
      ["https://other.example/x", "_blank", { altKey: true }, false],
      ["https://other.example/x", "_blank", { prevented: true }, false],
    ];
    for (const [href, target, init, opens] of cases) {
      const label = `${href} ${target} ${JSON.stringify(init)}`;
      const before = p.calls.length;
      const event = p.click(new Element(p.link(href, target)), init);
      assert.equal(event.defaultPrevented, opens || Boolean(init.prevented), label);
      assert.deepEqual(sent(p.calls.slice(before)),
                       opens ? [["plugin:opener|open_url", { url: href }]] : [], label);
    }
  },

  // The shell plugin's body listener takes "_blank" links first; the opener
  // takes the ctrl- and shift-clicks on other links.
  shell_and_opener() {
    const p = page(script("shell"), script("opener"));
    p.parsed();
    p.click(p.link("https://other.example/x", "_blank"));
    p.click(p.link("https://other.example/y", ""), { ctrlKey: true });
    assert.deepEqual(sent(p.calls), [
      ["plugin:shell|open", { path: "https://other.example/x" }],
      ["plugin:opener|open_url", { url: "https://other.example/y" }],
    ]);
  },
};

Promise.resolve()
  .then(() => {
    if (!scenarios[scenario]) throw new Error(`no scenario ${scenario}`);
    return scenarios[scenario]();
  })
  .then(() => console.log(`ok ${scenario}`))
  .catch((error) => {
    console.error(error);
    process.exitCode = 1;
  });
