// skelmar-ide-open.exe [FOLDER] on Windows: a GUI program (no console), so
// what it has to say goes into a message box. It enters FOLDER, then starts
// the skelmar-ide.exe that lies beside its own file with that folder, as a
// full path, for its current directory, and ends. Explorer's "Open in
// Skelmar IDE" runs it with "%V".
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>

#include <string>
#include <vector>

#include "shell/launcher/open_arguments.h"
#include "shell/current_folder.h"
#include "shell/standalone_context.h"
#include "shell/status_readout.h"
#include "shell/system_error.h"
#include "text/wide.h"

namespace {

using namespace brenwick;

// Test-only: when set, what the box would show is appended to this file
// instead, after a line that names the box's kind: "information" (help and
// version, what the POSIX opener prints on standard output) or "error"
// (everything else, its standard error); so that a test reads both. A normal
// run never sets it.
constexpr char kMessageFileVariable[] = "SKELMAR_IDE_OPEN_TEST_MESSAGE_FILE";

int Say(const std::string& text, UINT icon, int status) {
  const TStatusReadout readout(kMessageFileVariable);
  if (readout.IsOn()) {
    readout.Append(std::string(icon == MB_ICONERROR ? "error" : "information") + "\n" + text);
    return status;
  }
  MessageBoxW(nullptr, ToWide(text).c_str(), L"Skelmar IDE", MB_OK | icon | MB_SETFOREGROUND);
  return status;
}

// The system's text for `error` and its code.
std::string SystemText(DWORD error) {
  const std::string text = SystemErrorText(error);
  const std::string code = "error " + std::to_string(error);
  return text.empty() ? code : text + ", " + code;
}

// Enters `folder`; on failure, says why.
bool Enter(const std::string& folder) {
  const std::wstring wide = ToWide(folder);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
      case ERROR_DIRECTORY:
        Say(OpenFolderErrorText(folder, TFolderProblem::Missing), MB_ICONERROR, kOpenExitUsage);
        return false;
      default:
        Say(OpenFolderErrorText(folder, TFolderProblem::NotEnterable, SystemText(error)), MB_ICONERROR,
            kOpenExitUsage);
        return false;
    }
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Say(OpenFolderErrorText(folder, TFolderProblem::NotAFolder), MB_ICONERROR, kOpenExitUsage);
    return false;
  }
  if (!SetCurrentDirectoryW(wide.c_str())) {
    Say(OpenFolderErrorText(folder, TFolderProblem::NotEnterable, SystemText(GetLastError())), MB_ICONERROR,
        kOpenExitUsage);
    return false;
  }
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The current directory may be the folder to open: no library is ever
  // taken from there.
  SetDllDirectoryW(L"");

  std::vector<std::string> args;
  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 1; i < argc; ++i) args.push_back(ToUtf8(argv[i]));
    LocalFree(argv);
  }
  TOpenRequest request = ReadOpenArguments(args);
  switch (request.Action) {
    case TOpenAction::Help: return Say(OpenUsageText(), MB_ICONINFORMATION, kOpenExitOk);
    case TOpenAction::Version: return Say(OpenVersionText(SKELMAR_VERSION), MB_ICONINFORMATION, kOpenExitOk);
    case TOpenAction::UsageError: return Say(OpenUsageErrorText(request.Problem), MB_ICONERROR, kOpenExitUsage);
    case TOpenAction::Start: break;
  }
  // Found before the folder is entered: with no folder of its own to start
  // it from, a bare "skelmar-ide.exe" would be looked for in the folder being
  // opened.
  const std::string beside = ProgramBeside(ProgramFolder(), "skelmar-ide.exe");
  if (beside.empty()) return Say(OpenNoProgramFolderText(), MB_ICONERROR, kOpenExitNotStarted);
  if (request.HasFolder && !Enter(RepairQuotedRoot(request.Folder))) return kOpenExitUsage;

  const std::wstring program = ToWide(beside);
  const std::wstring workspace = ToWide(CurrentFolder());
  std::wstring commandLine = L"\"" + program + L"\"";
  // The program opens its window as this one was asked to (minimised, say,
  // from a shortcut), and as it would by default when nothing was asked.
  STARTUPINFOW own{};
  own.cb = sizeof own;
  GetStartupInfoW(&own);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (own.dwFlags & STARTF_USESHOWWINDOW) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = own.wShowWindow;
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workspace.empty() ? nullptr : workspace.c_str(), &startup, &started)) {
    return Say(OpenStartErrorText(ToUtf8(program), SystemText(GetLastError())), MB_ICONERROR, kOpenExitNotStarted);
  }
  // Started by Explorer, this program may bring a window to the front; the
  // new one may too.
  AllowSetForegroundWindow(started.dwProcessId);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return kOpenExitOk;
}
