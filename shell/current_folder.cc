#include "shell/current_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "text/wide.h"
#else
#include <unistd.h>

#include <cstdlib>
#endif

namespace brenwick {

std::string CurrentFolder() {
#ifdef _WIN32
  // The length can change between the two calls if another thread moves the
  // process; try again until the text fits.
  std::wstring path;
  for (;;) {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    path.assign(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, path.data());
    if (n == 0) return {};
    if (n < size) {
      path.resize(n);
      return ToUtf8(path);
    }
  }
#else
  // getcwd, not $PWD: the folder as the system knows it.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return {};
  std::string out = cwd;
  free(cwd);
  return out;
#endif
}

}  // namespace brenwick
