// The runner on the Windows process and pipe services.
//
// The child gets one anonymous pipe for its standard output and error, and the
// NUL device as standard input, so a child that reads input gets end of input
// at once instead of blocking on a console. Only those two handles are
// inherited (a handle list in the extended start-up information): a child of
// one call never holds the write end of another call's pipe, which would keep
// that call's read loop waiting until the unrelated child ends.
//
// Output is decoded in the ANSI code page; a character whose bytes the pipe
// splits between two reads is carried over and decoded whole, and a zero byte
// is text like any other. Strings are UTF-8 on our side of the calls.
#include "cli/cli_runner.h"

#include <windows.h>

#include <string>
#include <vector>

#include "text/wide.h"

namespace brenwick {

namespace {

// How many of the `count` bytes end on a character boundary of code page
// `codePage`; the rest starts a character that the next read completes.
std::size_t CompletePrefix(UINT codePage, const char* bytes, std::size_t count) {
  if (codePage == CP_UTF8) {
    for (std::size_t back = 1; back <= 3 && back <= count; ++back) {
      const auto byte = static_cast<unsigned char>(bytes[count - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t length = byte >= 0xF5 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
      return length > back ? count - back : count;
    }
    return count;
  }
  std::size_t i = 0;
  while (i < count) {
    if (!IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i]))) {
      ++i;
    } else if (i + 1 == count) {
      return i;  // a lead byte whose trail byte has not arrived yet
    } else {
      i += 2;
    }
  }
  return count;
}

void AppendDecoded(UINT codePage, const char* bytes, std::size_t count, std::vector<wchar_t>& wide,
                   std::string& out) {
  if (count == 0) return;
  const int length = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (length <= 0) return;
  wide.resize(length);
  MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), wide.data(), length);
  out += ToUtf8(std::wstring_view(wide.data(), static_cast<std::size_t>(length)));
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : FHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE Get() const { return FHandle; }
  HANDLE* Out() { return &FHandle; }
  void Close() {
    if (FHandle != nullptr) CloseHandle(FHandle);
    FHandle = nullptr;
  }

 private:
  HANDLE FHandle = nullptr;
};

// The start-up information that limits inheritance to `handles`.
class InheritOnly {
 public:
  InheritOnly(HANDLE* handles, std::size_t count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    FBuffer.resize(size);
    FList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(FBuffer.data());
    FReady = InitializeProcThreadAttributeList(FList, 1, 0, &size) &&
             UpdateProcThreadAttribute(FList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                       count * sizeof(HANDLE), nullptr, nullptr);
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  ~InheritOnly() {
    if (FList != nullptr) DeleteProcThreadAttributeList(FList);
  }
  bool Ready() const { return FReady; }
  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return FList; }

 private:
  std::vector<char> FBuffer;
  LPPROC_THREAD_ATTRIBUTE_LIST FList = nullptr;
  bool FReady = false;
};

}  // namespace

bool TCliRunner::RunTool(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput) {
  std::wstring commandLine = ToWide("\"" + FExePath + "\" " + AArgs);
  const std::wstring workDir = ToWide(FWorkDir);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreatePipe(readEnd.Out(), writeEnd.Out(), &inheritable, 0)) return false;
  SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
  Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                           0, nullptr));
  if (input.Get() == nullptr) return false;

  HANDLE inherited[] = {writeEnd.Get(), input.Get()};
  InheritOnly inheritOnly(inherited, 2);
  if (!inheritOnly.Ready()) return false;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = input.Get();
  startup.StartupInfo.hStdOutput = writeEnd.Get();
  startup.StartupInfo.hStdError = writeEnd.Get();
  startup.lpAttributeList = inheritOnly.List();

  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, workDir.c_str(),
                      &startup.StartupInfo, &process)) {
    return false;
  }
  Handle child(process.hProcess), thread(process.hThread);
  // From here the pipe reports its end when every holder of the write end,
  // the child and whatever it started, has closed it.
  writeEnd.Close();
  input.Close();

  const UINT codePage = GetACP();
  std::vector<char> buffer(64 * 1024);
  std::vector<wchar_t> wide;
  std::size_t carried = 0;  // bytes of a split character kept at the buffer's start
  DWORD got = 0;
  while (ReadFile(readEnd.Get(), buffer.data() + carried, static_cast<DWORD>(buffer.size() - carried), &got,
                  nullptr) &&
         got > 0) {
    const std::size_t count = carried + got;
    const std::size_t complete = CompletePrefix(codePage, buffer.data(), count);
    const std::size_t before = AOutput.size();
    AppendDecoded(codePage, buffer.data(), complete, wide, AOutput);
    carried = count - complete;
    std::copy(buffer.begin() + complete, buffer.begin() + count, buffer.begin());
    if (AOnProgress && AOutput.size() > before) AOnProgress(AOutput);
  }
  if (carried > 0) {
    // The output ended inside a character: decode what there is of it.
    const std::size_t before = AOutput.size();
    AppendDecoded(codePage, buffer.data(), carried, wide, AOutput);
    if (AOnProgress && AOutput.size() > before) AOnProgress(AOutput);
  }

  WaitForSingleObject(child.Get(), INFINITE);
  return true;
}

}  // namespace brenwick
