// Test fixture: stands in for skelmar-ide beside skelmar-ide-open in the
// opener's tests. It appends one line to the file that SKELMAR_TEST_CWD_FILE
// names, "<number of arguments after its name>\t<current directory>", both as
// the system reports them (UTF-8), and ends.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
namespace {
std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace
#endif

int main(int argc, char** argv) {
  (void)argv;
#ifdef _WIN32
  int wideArgc = 0;
  if (LPWSTR* wideArgv = CommandLineToArgvW(GetCommandLineW(), &wideArgc)) LocalFree(wideArgv);
  argc = wideArgc;
  wchar_t cwd[32768];
  const DWORD n = GetCurrentDirectoryW(32768, cwd);
  const std::string folder = Utf8(std::wstring(cwd, n));
  const wchar_t* file = _wgetenv(L"SKELMAR_TEST_CWD_FILE");
  FILE* out = file ? _wfopen(file, L"ab") : nullptr;
#else
  char* cwd = getcwd(nullptr, 0);
  const std::string folder = cwd ? cwd : "";
  std::free(cwd);
  const char* file = std::getenv("SKELMAR_TEST_CWD_FILE");
  FILE* out = file ? std::fopen(file, "ab") : nullptr;
#endif
  if (!out) return 3;
  std::fprintf(out, "%d\t%s\n", argc - 1, folder.c_str());
  std::fclose(out);
  return 0;
}
