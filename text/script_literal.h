// Texts placed into the scripts that the host runs in the page. Every value
// from outside (a workspace id, a node, a message for the page, a block of
// the tool's JSON) reaches a script only through ScriptStringLiteral.
#pragma once

#include <string>
#include <string_view>

namespace brenwick {

// A double-quoted script string literal whose value is the UTF-8 text `text`.
// The literal is valid UTF-8 whatever `text` holds: an ill-formed sequence
// (a stray byte, a cut-short or overlong sequence, an encoded surrogate)
// becomes U+FFFD, as a browser's own decoding would make of it, so one bad
// value never makes the engine refuse the whole script. Escaped: the double
// quote and the backslash; CR and LF as \r and \n, other control characters
// (below 32, and 127) as \u00XX; U+2028 and U+2029, which end a line in
// older engines, as \u2028 and \u2029; and '<' before '/' or '!' as \u003c,
// so the literal never closes or opens anything inside an HTML script
// element. Every other character is written as it is.
std::string ScriptStringLiteral(std::string_view text);

// The script "FUNCTION(JSON.parse(LITERAL))" that hands `function` the value
// of the JSON text `json`, read by the page's JSON reader rather than run as
// script: a "__proto__" member is plain data, as JSON means it, and the call
// is one well-formed statement whatever the text holds. `function` is the
// host's own name, such as "window.loadGraph".
std::string JsonArgumentCall(std::string_view function, std::string_view json);

}  // namespace brenwick
