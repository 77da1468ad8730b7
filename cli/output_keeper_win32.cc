// The output keeper on Windows: background draining on a thread of its own.
// At the program's end the read ends still open go to a reader process.
// Windows has no fork and the program ships no second program file, so the
// reader is the program's own file started again, with only those read ends
// inherited (a handle list) and their handle values in one environment
// variable. Nothing else starts that role: the program reads no options, the
// variable leaves the environment first thing, and every value in it must be
// an inherited handle to the server end of a pipe, which an ordinary start
// does not hold.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/inherit_only_win32.h"
#include "cli/kept_outputs.h"
#include "cli/output_keeper.h"

namespace brenwick {
namespace {

constexpr wchar_t kReaderVariable[] = L"SKELMAR_HANDED_OVER_OUTPUTS";

// Reads the overlapped pipe `end` to its end and throws the bytes away.
void ReadAway(HANDLE end) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) return;
  char sink[16 * 1024];
  for (;;) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD got = 0;
    if (!ReadFile(end, sink, sizeof sink, &got, &overlapped)) {
      if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(end, &overlapped, &got, TRUE)) break;
    }
    if (got == 0) break;
  }
  CloseHandle(event);
}

// The handles named by the reader's variable, or none if the value is not
// exactly a list of inherited server ends of pipes.
std::vector<HANDLE> HandedOverEnds(const std::wstring& value) {
  std::vector<HANDLE> ends;
  std::size_t from = 0;
  while (from <= value.size()) {
    std::size_t to = value.find(L',', from);
    if (to == std::wstring::npos) to = value.size();
    const std::wstring number = value.substr(from, to - from);
    if (number.empty() || number.size() > 20 || number.find_first_not_of(L"0123456789") != std::wstring::npos) {
      return {};
    }
    const auto end = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(number.c_str(), nullptr, 10)));
    DWORD handleFlags = 0;
    DWORD pipeFlags = 0;
    if (end == nullptr || !GetHandleInformation(end, &handleFlags) || !(handleFlags & HANDLE_FLAG_INHERIT) ||
        GetFileType(end) != FILE_TYPE_PIPE || !GetNamedPipeInfo(end, &pipeFlags, nullptr, nullptr, nullptr) ||
        !(pipeFlags & PIPE_SERVER_END)) {
      return {};
    }
    ends.push_back(end);
    from = to + 1;
  }
  return ends;
}

// Reads every one of `ends` to its end at once, so that no writer waits for
// another one's end.
[[noreturn]] void ReaderProcess(const std::vector<HANDLE>& ends) {
  std::vector<std::thread> readers;
  for (HANDLE end : ends) {
    try {
      readers.emplace_back([end] { ReadAway(end); });
    } catch (const std::system_error&) {
      ReadAway(end);  // no thread: read it here, the others still on theirs
    }
  }
  for (std::thread& reader : readers) reader.join();
  ExitProcess(0);
}

// This process's environment with the reader's variable set to `value`.
std::vector<wchar_t> EnvironmentWithReaderVariable(const std::wstring& value) {
  const std::wstring prefix = std::wstring(kReaderVariable) + L"=";
  std::vector<wchar_t> block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
      if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) == 0) continue;
      block.insert(block.end(), entry, entry + std::wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(strings);
  }
  const std::wstring line = prefix + value;
  block.insert(block.end(), line.begin(), line.end());
  block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::wstring OwnProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    if (length < path.size()) return path.substr(0, length);
    if (path.size() >= 32768) return L"";
    path.resize(path.size() * 2);
  }
}

// Starts the reader of `ends` and lets it go: it is nobody's to wait for.
void StartReader(const std::vector<HANDLE>& ends) {
  const std::wstring program = OwnProgramFile();
  if (program.empty()) return;
  // Inheritable copies, so that the call's own handles stay as they are for
  // the threads still reading them until the process ends.
  std::vector<HANDLE> copies;
  std::wstring value;
  for (HANDLE end : ends) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), end, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      continue;
    }
    copies.push_back(copy);
    if (!value.empty()) value += L',';
    value += std::to_wstring(reinterpret_cast<std::uintptr_t>(copy));
  }
  if (copies.empty()) return;
  InheritOnly inheritOnly(copies.data(), copies.size());
  if (inheritOnly.Ready()) {
    std::vector<wchar_t> environment = EnvironmentWithReaderVariable(value);
    // No standard handles and, as its folder, the system's: the reader holds
    // nothing of the user's workspace, which stays free to move or delete.
    wchar_t systemFolder[MAX_PATH + 1] = L"";
    const UINT folderLength = GetSystemDirectoryW(systemFolder, MAX_PATH + 1);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = inheritOnly.List();
    std::wstring commandLine = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                       environment.data(), folderLength > 0 && folderLength <= MAX_PATH ? systemFolder : nullptr,
                       &startup.StartupInfo, &process)) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  for (HANDLE copy : copies) CloseHandle(copy);
}

}  // namespace

void DrainOutput(TOutputEnd AEnd, std::intptr_t AProcess) {
  const auto close = [AEnd, AProcess] {
    ReleaseOutput(AEnd);
    CloseHandle(AEnd);
    if (AProcess != 0) {
      WaitForSingleObject(reinterpret_cast<HANDLE>(AProcess), INFINITE);
      CloseHandle(reinterpret_cast<HANDLE>(AProcess));
    }
  };
  ReadInBackground([AEnd] { ReadAway(AEnd); }, close);
}

void HandOverOutputsAtExit() {
  HandOverKeptOutputs([](const std::vector<HANDLE>& ends) {
    if (!ends.empty()) StartReader(ends);
  });
}

void ServeHandedOverOutputsIfAsked() {
  const DWORD size = GetEnvironmentVariableW(kReaderVariable, nullptr, 0);
  if (size == 0) return;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(kReaderVariable, value.data(), size));
  SetEnvironmentVariableW(kReaderVariable, nullptr);
  const std::vector<HANDLE> ends = HandedOverEnds(value);
  if (!ends.empty()) ReaderProcess(ends);
}

}  // namespace brenwick
