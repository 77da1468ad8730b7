// Windows only: our strings are UTF-8 and become UTF-16 only at the system's
// calls, and back again for what those calls return.
#pragma once
#ifdef _WIN32

#include <string>
#include <string_view>

namespace brenwick {

std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);

}  // namespace brenwick

#endif
