/*
 * Byte-level helpers for tool output: splitting it into lines, trimming blanks, matching with
 * ASCII letters folded, and escaping text for a JSON string. The line and trim functions return
 * views into their input, so the caller's text must outlive the result.
 */
#include "text/text.h"

#include <algorithm>
#include <cstdio>

namespace brenwick {

namespace {

constexpr bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

constexpr char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<std::string_view> OutputLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // The loop runs one step past the end, so i == size closes the last piece even without a break
  // after it; for "one\ntwo" it takes "one" at i=3 and "two" at i=7.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsLineBreak(text[i])) {
      // A piece between two adjacent breaks, as in "\r\n", is empty and dropped; a piece of spaces
      // is kept.
      if (i > start) lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

std::string_view FirstOutputLine(std::string_view text) {
  // Leading breaks are skipped first; on text made only of breaks, begin reaches the end and the
  // view is empty.
  const auto begin = std::find_if_not(text.begin(), text.end(), IsLineBreak);
  const auto end = std::find_if(begin, text.end(), IsLineBreak);
  return text.substr(begin - text.begin(), end - begin);
}

std::string_view TrimLeft(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  return text.substr(first - text.begin());
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank);
  // rend() - last counts the bytes up to and including the last non-blank; for "ab  " that is 2.
  // An all-blank text was already emptied by TrimLeft.
  return text.substr(0, text.rend() - last);
}

bool ContainsFolded(std::string_view text, std::string_view lowerNeedle) {
  const auto hit = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                               [](char a, char b) { return FoldChar(a) == b; });
  // Only the text side is folded, so an upper-case needle byte never matches. The empty check is
  // needed for empty text, where std::search returns end.
  return lowerNeedle.empty() || hit != text.end();
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldChar(x) == FoldChar(y); });
}

std::string EscapeJsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        // The unsigned cast keeps bytes of 0x80 and above out of this branch, so multi-byte UTF-8
        // passes through unchanged; 127 is not escaped either.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace brenwick
