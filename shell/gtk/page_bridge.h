// The page's side of the bridge to the host: window.chrome.webview with
// postMessage, addEventListener and removeEventListener.
//
// It is made of two document-start scripts for the top frame only. One runs in
// the page's own script world and defines window.chrome.webview. The other
// runs in an isolated world that page scripts cannot reach: only there is the
// host's message handler registered, and only there lives the function through
// which the host posts to the page. The two halves talk through DOM events on
// the window, which both worlds share. Iframes get neither half, so only the
// page at its own address (see navigation_lock.h) can post to the host.
#pragma once

#include <string>
#include <string_view>

namespace brenwick {

// The isolated world that holds the host's half of the bridge.
inline constexpr const char* kBridgeWorld = "skelmar-host-bridge";
// The name of the message handler, registered in kBridgeWorld only.
inline constexpr const char* kBridgeHandler = "skelmarHost";

// The script for the page's world.
const char* PageWorldBridgeScript();
// The script for kBridgeWorld.
const char* IsolatedWorldBridgeScript();

// A script for kBridgeWorld that hands `message` to the page's message
// listeners as the string e.data.
std::string PostToPageScript(std::string_view message);

}  // namespace brenwick
