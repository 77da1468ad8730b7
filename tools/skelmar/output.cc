/*
 * Formats everything the tool prints: single flushed lines on standard output, prefixed lines on
 * standard error, and the clean-up that makes outside text valid UTF-8 and, for plain lines, free
 * of braces and control characters.
 */
#include "tools/skelmar/output.h"

#include <glib.h>

#include <cstdio>

namespace brenwick::tool {

void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintError(std::string_view line) {
  // Standard output is flushed first, so an error line cannot overtake output printed before it
  // when the host reads both streams as one.
  std::fflush(stdout);
  std::fputs("skelmar: ", stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string ValidUtf8(std::string_view text) {
  // Valid text is returned as it is; otherwise glib rebuilds it with replacements for the invalid
  // sequences.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

std::string Plain(std::string_view text) {
  std::string result = ValidUtf8(text);
  for (char& c : result) {
    if (c == '{') c = '(';
    else if (c == '}') c = ')';
    else if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  return result;
}

void WriteString(JsonWriter& writer, std::string_view text) {
  std::string valid = ValidUtf8(text);
  writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

std::string Count(int n, std::string_view singular, std::string_view plural) {
  return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

}  // namespace brenwick::tool
