#include "text/script_literal.h"

#include <cstdint>

namespace brenwick {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at `pos` and advances past it, as the WHATWG
// decoder (every browser's) reads UTF-8: an ill-formed sequence yields one
// U+FFFD for its longest valid beginning, and the byte that broke it is read
// again as the start of the next character. Surrogates, overlong forms and
// values beyond U+10FFFF never pass the second byte's range check.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int needed;
  char32_t value;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2, value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;  // below: overlong
    if (lead == 0xED) upper = 0x9F;  // above: a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3, value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;  // below: overlong
    if (lead == 0xF4) upper = 0x8F;  // above: beyond U+10FFFF
  } else {
    return kReplacement;
  }
  for (; needed > 0; --needed) {
    if (pos == text.size()) return kReplacement;
    const auto next = static_cast<unsigned char>(text[pos]);
    if (next < lower || next > upper) return kReplacement;
    lower = 0x80, upper = 0xBF;
    value = (value << 6) | (next & 0x3F);
    ++pos;
  }
  return value;
}

void AppendEscape(std::string& out, std::uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string ScriptStringLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Plain ASCII is most of every text: copy it without decoding.
    const char b = text[pos];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '<') {
      out += b;
      ++pos;
      continue;
    }
    const char32_t c = NextCodePoint(text, pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '<':
        if (pos < text.size() && (text[pos] == '/' || text[pos] == '!')) {
          AppendEscape(out, c);
        } else {
          out += '<';
        }
        break;
      case 0x2028:
      case 0x2029: AppendEscape(out, c); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          AppendEscape(out, c);
        } else {
          AppendUtf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string JsonArgumentCall(std::string_view function, std::string_view json) {
  return std::string(function) + "(JSON.parse(" + ScriptStringLiteral(json) + "))";
}

}  // namespace brenwick
