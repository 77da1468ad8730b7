#include "shell/gtk/page_bridge.h"

#include "text/script_literal.h"

namespace brenwick {

// The two halves pass strings through CustomEvent details on the window. A
// posted value that is not a string crosses as null and reaches the host as a
// number, which the host takes for "not a string".
//
// The page-world half takes every built-in it uses before any page script
// runs and calls them through Reflect.apply, and it fixes window.chrome and
// the webview object in place, so a page script cannot replace or poison the
// bridge. Both halves listen on the window in the capture phase, where they
// are the first listeners registered, so no page listener can stop a message
// before them. A page that dispatches these
// events itself only talks to itself.
const char* PageWorldBridgeScript() {
  return R"JS((() => {
  'use strict';
  const w = window;
  const apply = Reflect.apply;
  const freeze = Object.freeze;
  const addListener = EventTarget.prototype.addEventListener;
  const removeListener = EventTarget.prototype.removeEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const NewCustomEvent = CustomEvent;
  const NewMessageEvent = MessageEvent;
  const listeners = new EventTarget();

  apply(addListener, w, ['skelmar-bridge-to-page', (e) => {
    const data = apply(detailOf, e, []);
    if (typeof data !== 'string') return;
    apply(dispatch, listeners, [new NewMessageEvent('message', {__proto__: null, data})]);
  }, true]);

  const webview = freeze({
    postMessage(value) {
      const detail = typeof value === 'string' ? value : null;
      apply(dispatch, w, [new NewCustomEvent('skelmar-bridge-to-host', {__proto__: null, detail})]);
    },
    addEventListener(type, listener, options) {
      apply(addListener, listeners, [type, listener, options]);
    },
    removeEventListener(type, listener, options) {
      apply(removeListener, listeners, [type, listener, options]);
    },
  });
  Object.defineProperty(w, 'chrome', {
    value: freeze({__proto__: null, webview}),
    writable: false, enumerable: false, configurable: false,
  });
})();)JS";
}

const char* IsolatedWorldBridgeScript() {
  return R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.skelmarHost;
  window.addEventListener('skelmar-bridge-to-host', (e) => {
    const detail = e.detail;
    handler.postMessage(typeof detail === 'string' ? detail : 0);
  }, true);
  globalThis.skelmarPostToPage = (message) => {
    window.dispatchEvent(new CustomEvent('skelmar-bridge-to-page', {detail: message}));
  };
})();)JS";
}

std::string PostToPageScript(std::string_view message) {
  return "skelmarPostToPage(" + ScriptStringLiteral(message) + ");";
}

}  // namespace brenwick
