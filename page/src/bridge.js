// The page's only channel to the host: window.chrome.webview. The host object exists in the
// desktop window; opened in a plain browser the page still works, it just sends nothing.

function webview() {
  const chrome = window.chrome;
  return chrome && chrome.webview ? chrome.webview : null;
}

/** Sends one command to the host as a JSON string; `node` is left out when undefined. */
export function send(action, node) {
  const wv = webview();
  if (!wv || typeof wv.postMessage !== 'function') return;
  const message = node === undefined ? { action } : { action, node: String(node) };
  wv.postMessage(JSON.stringify(message));
}

/**
 * Calls `onMessage(obj)` for every message from the host that is a JSON object (given as a
 * string, or already parsed by the browser control). Anything else is dropped without a trace.
 */
export function listen(onMessage) {
  const wv = webview();
  if (!wv || typeof wv.addEventListener !== 'function') return;
  wv.addEventListener('message', (event) => {
    let data = event ? event.data : undefined;
    if (typeof data === 'string') {
      try {
        data = JSON.parse(data);
      } catch {
        return;
      }
    }
    if (data && typeof data === 'object' && !Array.isArray(data)) onMessage(data);
  });
}
