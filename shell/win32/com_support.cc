#include "shell/win32/com_support.h"

#include <cwchar>

#include "text/wide.h"

namespace brenwick {

std::string TakeCoString(HRESULT result, LPWSTR text, bool* ok) {
  const bool got = SUCCEEDED(result) && text != nullptr;
  std::string out = got ? ToUtf8(std::wstring_view(text, std::wcslen(text))) : std::string();
  // A failing call should leave it null; freeing null is harmless.
  CoTaskMemFree(text);
  if (ok) *ok = got;
  return out;
}

}  // namespace brenwick
