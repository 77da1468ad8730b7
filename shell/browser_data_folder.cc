#include "shell/browser_data_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "text/wide.h"
#else
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace brenwick {

namespace {

constexpr char kFolderName[] = "SkelmarIDE";

#ifndef _WIN32
// mkdir -p, each new folder with `mode`.
void MakeFolders(const std::string& path, mode_t mode) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return;
  }
}

std::string CacheHome() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return xdg;  // relative values are to be ignored
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && home[0]) {
    base = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    base = pw->pw_dir;
  }
  return base + "/.cache";
}
#endif

}  // namespace

std::string BrowserDataFolder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring path(buffer, n);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  path += L"SkelmarIDE";
  CreateDirectoryW(path.c_str(), nullptr);
  return ToUtf8(path);
#else
  std::string base = CacheHome();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // The cache folder itself is the user's; make it as XDG asks (0700) if missing.
  MakeFolders(base, 0700);
  const std::string folder = base + "/" + kFolderName;
  if (mkdir(folder.c_str(), 0700) != 0 && errno == EEXIST) {
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) != 0) {
      chmod(folder.c_str(), 0700);
    }
  }
  return folder;
#endif
}

}  // namespace brenwick
