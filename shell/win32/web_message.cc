/*
 * Turns a JSON string literal from the browser into UTF-8 text. It trims JSON white space, checks
 * for the two quotes, decodes each escape into UTF-16 units, and converts those units in one step
 * at the end. Any other input yields nullopt.
 */
#include "shell/win32/web_message.h"

#include "text/wide.h"

namespace brenwick {

namespace {

bool IsJsonBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> MessageFromJson(std::wstring_view json) {
  std::size_t begin = 0;
  std::size_t end = json.size();
  while (begin < end && IsJsonBlank(json[begin])) ++begin;
  while (end > begin && IsJsonBlank(json[end - 1])) --end;
  // Both quotes are needed, so a lone `"` (length 1) fails here.
  if (end - begin < 2 || json[begin] != L'"' || json[end - 1] != L'"') return std::nullopt;

  // UTF-16 code units, as the browser holds the string; surrogate pairs
  // written as two escapes join up on the way to UTF-8.
  std::wstring units;
  units.reserve(end - begin);
  for (std::size_t i = begin + 1; i < end - 1; ++i) {
    const wchar_t c = json[i];
    // An unescaped quote inside, as in `"x""y"`, also ends the parse here.
    if (c == L'"' || c < 0x20) return std::nullopt;  // must be escaped in JSON
    if (c != L'\\') {
      units += c;
      continue;
    }
    // In `"x\"` the last quote is escaped, so the literal never closes.
    if (++i >= end - 1) return std::nullopt;
    switch (json[i]) {
      case L'"': units += L'"'; break;
      case L'\\': units += L'\\'; break;
      case L'/': units += L'/'; break;
      case L'b': units += L'\b'; break;
      case L'f': units += L'\f'; break;
      case L'n': units += L'\n'; break;
      case L'r': units += L'\r'; break;
      case L't': units += L'\t'; break;
      case L'u': {
        if (end - 1 - (i + 1) < 4) return std::nullopt;
        unsigned value = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
          const int digit = HexValue(json[i + k]);
          if (digit < 0) return std::nullopt;
          value = value * 16 + static_cast<unsigned>(digit);
        }
        units += static_cast<wchar_t>(value);
        i += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return ToUtf8(units);
}

}  // namespace brenwick
