#include "shell/win32/com_support.h"

#include <cwchar>

#include "text/wide.h"

namespace brenwick {

std::wstring TakeCoWideString(HRESULT result, LPWSTR text, bool* ok) {
  const bool got = SUCCEEDED(result) && text != nullptr;
  std::wstring out = got ? std::wstring(text, std::wcslen(text)) : std::wstring();
  // A failing call should leave it null; freeing null is harmless.
  CoTaskMemFree(text);
  if (ok) *ok = got;
  return out;
}

std::string TakeCoString(HRESULT result, LPWSTR text, bool* ok) { return ToUtf8(TakeCoWideString(result, text, ok)); }

}  // namespace brenwick
