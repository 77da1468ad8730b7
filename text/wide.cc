/*
 * Windows conversions between UTF-8 and UTF-16. Each calls the system converter twice: first with
 * no buffer to learn the length, then into a string of exactly that size.
 */
#include "text/wide.h"

#ifdef _WIN32
#include <windows.h>

namespace brenwick {

std::wstring ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // An explicit length keeps any terminator out of the count, so the result holds no trailing NUL.
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

std::string ToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace brenwick

#endif
