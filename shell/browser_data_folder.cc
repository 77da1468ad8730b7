#include "shell/browser_data_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "text/wide.h"
#else
#include <errno.h>
#include <fcntl.h>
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

// Opens `path` as a folder for the checks below, never through a symbolic
// link; -1 with `why` set when it cannot be.
int OpenFolder(const std::string& path, std::string& why) {
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A folder of ours that we may not read: still looked at, for its mode.
  if (folder < 0 && errno == EACCES) folder = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) return folder;
  struct stat st;
  if (errno == ELOOP) {
    why = "is a symbolic link";
  } else if (errno == ENOTDIR && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    why = "is a symbolic link";  // with O_DIRECTORY, a link may be reported as no folder
  } else if (errno == ENOTDIR) {
    why = "is not a folder";
  } else {
    why = "could not be made";
  }
  return -1;
}

// Why the folder open as `folder` is no private folder of ours, or "" when it
// is one: owned by this user, mode exactly 0700.
std::string WhyNotPrivate(int folder) {
  struct stat st;
  if (fstat(folder, &st) != 0) return "could not be made";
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

// How a folder's mode may be set to 0700 before it is checked.
enum class TTighten {
  Never,       // someone else's folder (the runtime folder): only checked
  Inherited,   // a folder an earlier run made: from 2700 only, which is the
               // 0700 it asked for with the set-group-id bit that a
               // set-group-id parent passes on to a new folder
  JustMade,    // made by this run: whatever mkdir's mode, the umask and the
               // parent gave it
};

// Why `path` is no private folder of ours, or "" when it is one. Looked at,
// and tightened where `tighten` allows, through one descriptor: a link is
// never followed, and the folder that is checked is the one that was changed.
std::string CheckPrivate(const std::string& path, TTighten tighten) {
  std::string why;
  const int folder = OpenFolder(path, why);
  if (folder < 0) return why;
  struct stat st;
  if (tighten != TTighten::Never && fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
      (tighten == TTighten::JustMade || (st.st_mode & 07777) == 02700)) {
    fchmod(folder, 0700);
  }
  why = WhyNotPrivate(folder);
  close(folder);
  return why;
}

// A new folder of our own, mode 0700, with a name nobody else can have taken
// first: in the user's runtime folder when that is private, else in the
// temporary folder. Empty when none could be made.
std::string FreshPrivateFolder() {
  std::string base = WithoutTrailingSlashes(AbsoluteFromEnvironment("XDG_RUNTIME_DIR"));
  if (base.empty() || !CheckPrivate(base, TTighten::Never).empty()) {
    base = WithoutTrailingSlashes(AbsoluteFromEnvironment("TMPDIR"));
    if (base.empty()) base = "/tmp";
  }
  std::string pattern = base + "/" + kFolderName + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  return CheckPrivate(pattern, TTighten::JustMade).empty() ? pattern : "";
}
#endif

}  // namespace

TBrowserDataFolder BrowserDataFolder() { return BrowserDataFolder(nullptr); }

TBrowserDataFolder BrowserDataFolder(const std::function<void()>& AAfterMade) {
#ifdef _WIN32
  (void)AAfterMade;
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
  const bool made = mkdir(folder.c_str(), 0700) == 0;
  if (AAfterMade) AAfterMade();
  const std::string why = CheckPrivate(folder, made ? TTighten::JustMade : TTighten::Inherited);
  if (why.empty()) return {folder, ""};
  const std::string fresh = FreshPrivateFolder();
  return {fresh, "the browser's data folder " + folder + " " + why + ", so " +
                     (fresh.empty() ? std::string("it keeps its data in memory")
                                    : "it keeps its data in " + fresh) +
                     " for this run"};
#endif
}

}  // namespace brenwick
