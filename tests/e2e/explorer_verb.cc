// Test fixture (Windows): does what Explorer does with a folder verb. Reads
// the command of <KEY>\command from the classes as HKEY_CLASSES_ROOT shows
// them, puts FOLDER where it says %V, runs that command line as it stands and
// ends with the started program's exit status (255 when the verb is missing
// or cannot start).
//   explorer_verb.exe "Directory\shell\SkelmarIDE" "C:\work space #1"
// On Windows, HKEY_CLASSES_ROOT merges the user's HKCU\Software\Classes over
// the machine's HKLM\Software\Classes, so a per-user install's verbs are
// found there; Wine 8's HKEY_CLASSES_ROOT shows only the machine's. The
// fixture therefore reads the two in Windows' order itself.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 3) return 255;
  const std::wstring key = std::wstring(argv[1]) + L"\\command";
  const std::wstring folder = argv[2];
  LocalFree(argv);

  const std::wstring classes = L"Software\\Classes\\" + key;
  wchar_t value[4096];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, classes.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, classes.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
      return 255;
    }
  }
  std::wstring commandLine = value;
  for (size_t at = commandLine.find(L"%V"); at != std::wstring::npos; at = commandLine.find(L"%V", at + folder.size())) {
    commandLine.replace(at, 2, folder);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    return 255;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 255;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}
