/*
 * Gives tests a new temporary folder, access to the environment that started processes inherit,
 * and a path comparison. Each has one POSIX form and one Windows form, chosen by _WIN32. Failing
 * to make a folder or to set a variable aborts the process instead of returning an error.
 */
#include "operations/testing/test_env.h"

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>

#include <atomic>

#include "text/wide.h"
#else
#include <stdlib.h>
#endif

namespace brenwick::testing {

#ifdef _WIN32

// Tries up to 1000 names built from the prefix, the process id, the tick count modulo 100000 and a
// process-wide counter, and aborts when none is new. For example, prefix "t-", process 4242, tick
// 1234567 and counter 0 give "t-4242-34567-0".
std::string MakeTempFolder(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path folder =
        base / (prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64() % 100000) +
                "-" + std::to_string(counter++));
    std::error_code error;
    // create_directory returns false both for an existing folder and for an error reported through
    // `error`, so either case moves on to the next name.
    if (std::filesystem::create_directory(folder, error)) return folder.string();  // new, so ours alone
  }
  std::abort();
}

void SetEnv(const std::string& name, const std::string& value) {
  // An empty value would remove the variable from the C runtime's copy.
  if (value.empty() || _wputenv_s(ToWide(name).c_str(), ToWide(value).c_str()) != 0) std::abort();
  // The C runtime's copy is changed first, and this call then changes the process block that child
  // processes get; its result is not checked.
  SetEnvironmentVariableW(ToWide(name).c_str(), ToWide(value).c_str());
}

void UnsetEnv(const std::string& name) {
  // An empty value removes the variable from the C runtime's copy, and a null value removes it
  // from the process block.
  _wputenv_s(ToWide(name).c_str(), L"");
  SetEnvironmentVariableW(ToWide(name).c_str(), nullptr);
}

std::optional<std::string> GetEnv(const std::string& name) {
  const std::wstring wname = ToWide(name);
  // With no buffer, the call returns the size needed including the terminating null, or 0 when the
  // variable is absent. The second call returns the length without the null, so resize drops the
  // spare one: "abc" gives 4, then 3.
  const DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), size);
  value.resize(n);
  return ToUtf8(value);
}

bool SamePath(const std::string& a, const std::string& b) {
  // lexically_normal turns '/' into the backslash and folds "." and ".." away, and
  // CompareStringOrdinal with TRUE then ignores case.
  const std::wstring x = std::filesystem::path(ToWide(a)).lexically_normal().wstring();
  const std::wstring y = std::filesystem::path(ToWide(b)).lexically_normal().wstring();
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

#else

std::string MakeTempFolder(const std::string& prefix) {
  // mkdtemp overwrites the six X's in place with a unique suffix and creates the folder with mode
  // 0700.
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

void SetEnv(const std::string& name, const std::string& value) {
  if (setenv(name.c_str(), value.c_str(), 1) != 0) std::abort();
}

void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // A null from getenv means the variable is unset; a variable set to empty still comes back as an
  // empty string.
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The comparison is byte for byte with no normalising, so "/a/" and "/a" differ.
bool SamePath(const std::string& a, const std::string& b) { return a == b; }

#endif

}  // namespace brenwick::testing
