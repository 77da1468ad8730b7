// Script string literals that carry any text byte-exact into the page.
#pragma once

#include <string>
#include <string_view>

namespace brenwick {

// A double-quoted script string literal, pure ASCII, whose value is the
// UTF-8 text `text`: printable ASCII but quote and backslash as it is, every
// other character as \uXXXX (characters beyond U+FFFF as a surrogate pair).
// NUL and line separators thus survive, and so does the page's way of reading
// the script. A byte that does not start a valid UTF-8 sequence becomes
// U+FFFD, as the page's own decoding would make of it.
std::string ScriptStringLiteral(std::string_view text);

}  // namespace brenwick
