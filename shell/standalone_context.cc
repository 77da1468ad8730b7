/*
 * Finds the running program's folder from the system and builds the stand-alone context's tool
 * path from it, while the workspace and page address are kept as given.
 */
#include "shell/standalone_context.h"

#include <utility>

#include "cli/cli_name.h"

#ifdef _WIN32
#include <windows.h>

#include "text/wide.h"
#else
#include <unistd.h>
#endif

namespace brenwick {

std::string ProgramFolder() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the buffer size when it cut the name short, so only n below the
    // size means the name is whole; otherwise the buffer doubles.
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Keeps the separator: C:\a\b.exe becomes C:\a\.
  const auto cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  path.resize(cut + 1);
  return ToUtf8(path);
#else
  std::string path(256, '\0');
  for (;;) {
    // readlink adds no terminator and gives no sign of cutting; a result filling the buffer may be
    // cut, so only a shorter one is taken as whole.
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    path.resize(path.size() * 2);  // possibly cut short: try again larger
  }
  const auto cut = path.rfind('/');
  if (cut == std::string::npos) return {};
  path.resize(cut + 1);
  return path;
#endif
}

TStandaloneContext::TStandaloneContext(std::string AWorkspace, std::string AUrl,
                                       std::function<std::string()> AProgramFolder)
    : FWorkspace(std::move(AWorkspace)), FUrl(std::move(AUrl)), FProgramFolder(std::move(AProgramFolder)) {}

std::string TStandaloneContext::WorkspacePath() { return FWorkspace; }

std::string TStandaloneContext::ViewUrl() { return FUrl; }

std::string TStandaloneContext::CliPath() {
  const std::string folder = FProgramFolder();
  // An unknown folder gives an empty path, never the bare tool name.
  return folder.empty() ? std::string() : folder + kCliFileName;
}

}  // namespace brenwick
