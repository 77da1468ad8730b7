// The page's messages as WebView2 gives them in JSON form
// (get_WebMessageAsJson). The string form (TryGetWebMessageAsString) is a
// NUL-terminated string, so a message holding U+0000 would end there and its
// first part would pass for the whole message; the JSON form escapes U+0000.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenwick {

// The message that `json` stands for: the text of a JSON string literal, in
// UTF-8, every character kept (U+0000 included; a lone surrogate becomes
// U+FFFD, as the string form gives it). nullopt when `json` is any other JSON
// value (the page posted an object, a number, ...) or no JSON at all.
std::optional<std::string> MessageFromJson(std::wstring_view json);

}  // namespace brenwick
