#include "shell/browser_data_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "text/wide.h"
#else
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// An absolute path from the variable `name`; relative values are to be
// ignored, as XDG says.
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

std::string CacheHome() {
  if (std::string xdg = AbsoluteFromEnvironment("XDG_CACHE_HOME"); !xdg.empty()) return xdg;
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && home[0]) {
    base = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    base = pw->pw_dir;
  }
  return base + "/.cache";
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Why `path` is no private folder of ours, or "" when it is one: a real
// folder (a symbolic link is not followed), owned by this user, mode exactly
// 0700.
std::string WhyNotPrivate(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "could not be made";
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != geteuid()) return "belongs to another user";
  // All twelve bits: set-user-id, set-group-id and sticky make no private
  // folder either.
  if ((st.st_mode & 07777) != 0700) {
    char mode[48];
    std::snprintf(mode, sizeof mode, "has mode %03o, not 700", static_cast<unsigned>(st.st_mode & 07777));
    return mode;
  }
  return "";
}

// A folder made inside a set-group-id folder inherits that bit, which would
// fail the check above: a folder we just made is set to 0700 exactly.
void ClearInheritedBits(const std::string& path) { chmod(path.c_str(), 0700); }

// A new folder of our own, mode 0700, with a name nobody else can have taken
// first: in the user's runtime folder when that is private, else in the
// temporary folder. Empty when none could be made.
std::string FreshPrivateFolder() {
  std::string base = WithoutTrailingSlashes(AbsoluteFromEnvironment("XDG_RUNTIME_DIR"));
  if (base.empty() || !WhyNotPrivate(base).empty()) {
    base = WithoutTrailingSlashes(AbsoluteFromEnvironment("TMPDIR"));
    if (base.empty()) base = "/tmp";
  }
  std::string pattern = base + "/" + kFolderName + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  ClearInheritedBits(pattern);
  return WhyNotPrivate(pattern).empty() ? pattern : "";
}
#endif

}  // namespace

TBrowserDataFolder BrowserDataFolder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring path(buffer, n);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  path += L"SkelmarIDE";
  CreateDirectoryW(path.c_str(), nullptr);
  return {ToUtf8(path), ""};
#else
  const std::string base = WithoutTrailingSlashes(CacheHome());
  // The cache folder itself is the user's; make it as XDG asks (0700) if missing.
  MakeFolders(base, 0700);
  const std::string folder = base + "/" + kFolderName;
  // An existing one is checked like a new one.
  if (mkdir(folder.c_str(), 0700) == 0) ClearInheritedBits(folder);
  const std::string why = WhyNotPrivate(folder);
  if (why.empty()) return {folder, ""};
  const std::string fresh = FreshPrivateFolder();
  return {fresh, "the browser's data folder " + folder + " " + why + ", so " +
                     (fresh.empty() ? std::string("it keeps its data in memory")
                                    : "it keeps its data in " + fresh) +
                     " for this run"};
#endif
}

}  // namespace brenwick
