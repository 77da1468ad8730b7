#include "shell/status_readout.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "text/wide.h"
#endif

namespace brenwick {

TStatusReadout::TStatusReadout(const char* AVariable) {
#ifdef _WIN32
  // The wide environment: a path with non-ASCII letters survives.
  const std::wstring name = ToWide(AVariable);
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return;
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  if (n == 0 || n >= size) return;
  value.resize(n);
  FPath = ToUtf8(value);
#else
  if (const char* file = std::getenv(AVariable)) FPath = file;
#endif
}

void TStatusReadout::Append(const std::string& text) const {
  if (FPath.empty()) return;
#ifdef _WIN32
  FILE* out = _wfopen(ToWide(FPath).c_str(), L"ab");
#else
  FILE* out = std::fopen(FPath.c_str(), "ab");
#endif
  if (!out) return;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fclose(out);
}

}  // namespace brenwick
