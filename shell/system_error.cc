/*
 * Turns a Windows error code into the system's own message in UTF-8, with its trailing line
 * breaks, blanks and full stops cut off, or an empty string when the system has none.
 */
#include "shell/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include <string_view>

#include "text/wide.h"

namespace brenwick {

std::string SystemErrorText(unsigned long AError) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, AError, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", buffer ? length : 0);
  LocalFree(buffer);
  while (!text.empty() && std::wstring_view(L"\r\n .").find(text.back()) != std::wstring_view::npos) text.pop_back();
  return ToUtf8(text);
}

}  // namespace brenwick
#endif
