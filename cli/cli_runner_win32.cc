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
//
// A call ends at the tool's end: the pipe is a named pipe whose read end is
// read overlapped, so the call waits for output and for the tool's end at
// once. Once the tool has ended, what is left is read for a short grace
// time; a helper the tool left behind holding its output is read in the
// background from then on (cli/output_keeper.h), never waited for.
#include "cli/cli_runner.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "cli/inherit_only_win32.h"
#include "cli/output_keeper.h"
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

// How long the output is still read once the tool has ended: the same grace,
// for the same reasons, as on POSIX (cli_runner_posix.cc).
constexpr DWORD kGraceAfterEndMs = 250;

// An anonymous pipe cannot be read overlapped; a named pipe of one instance,
// with a name no other process can guess in time and remote clients refused,
// serves as one. The read end is ours alone; the write end is inheritable.
bool CreateOutputPipe(Handle& readEnd, Handle& writeEnd) {
  static std::atomic<unsigned long> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\skelmar-cli-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter++);
  *readEnd.Out() = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                    64 * 1024, 0, nullptr);
  if (readEnd.Get() == INVALID_HANDLE_VALUE) {
    *readEnd.Out() = nullptr;
    return false;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  *writeEnd.Out() = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
  if (writeEnd.Get() == INVALID_HANDLE_VALUE) {
    *writeEnd.Out() = nullptr;
    return false;
  }
  return true;
}

// One overlapped read of the pipe at a time, waited for together with the
// tool's end.
class TPipeReader {
 public:
  explicit TPipeReader(HANDLE pipe) : FPipe(pipe), FEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  bool Ready() const { return FEvent.Get() != nullptr; }

  enum class TResult { Data, End, TimedOut, ChildEnded };

  // Reads into `buffer`; waits for data, the pipe's end, the child's end
  // (`child`, while not null) or `timeoutMs`.
  TResult Read(char* buffer, DWORD size, HANDLE child, DWORD timeoutMs, DWORD& got) {
    if (!FPending) {
      FOverlapped = OVERLAPPED{};
      FOverlapped.hEvent = FEvent.Get();
      if (ReadFile(FPipe, buffer, size, &got, &FOverlapped)) return got > 0 ? TResult::Data : TResult::End;
      if (GetLastError() != ERROR_IO_PENDING) return TResult::End;  // broken pipe: every writer has gone
      FPending = true;
    }
    HANDLE waits[2] = {FEvent.Get(), child};
    const DWORD woke = WaitForMultipleObjects(child ? 2 : 1, waits, FALSE, timeoutMs);
    if (woke == WAIT_OBJECT_0 + 1) return TResult::ChildEnded;  // the read stays pending
    if (woke == WAIT_TIMEOUT) return TResult::TimedOut;
    FPending = false;
    if (!GetOverlappedResult(FPipe, &FOverlapped, &got, FALSE) || got == 0) return TResult::End;
    return TResult::Data;
  }

  // Gives up a read still pending, so the pipe can change hands (the buffer
  // it reads into must stay valid until then).
  void Cancel() {
    if (!FPending) return;
    DWORD ignored = 0;
    CancelIoEx(FPipe, &FOverlapped);
    GetOverlappedResult(FPipe, &FOverlapped, &ignored, TRUE);
    FPending = false;
  }

 private:
  HANDLE FPipe;
  Handle FEvent;
  OVERLAPPED FOverlapped{};
  bool FPending = false;
};

}  // namespace

bool TCliRunner::RunTool(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput) {
  std::wstring commandLine = ToWide("\"" + FExePath + "\" " + AArgs);
  const std::wstring workDir = ToWide(FWorkDir);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreateOutputPipe(readEnd, writeEnd)) return false;
  // Known to the keeper before the tool starts, so that the program's end
  // never finds a tool whose output nobody would read.
  if (!KeepOutput(readEnd.Get())) return false;
  struct TNotStarted {
    HANDLE End;
    bool Started = false;
    ~TNotStarted() {
      if (Started) return;
      const DWORD error = GetLastError();  // the caller reads the system's reason
      ReleaseOutput(End);
      SetLastError(error);
    }
  } notStarted{readEnd.Get()};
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
  notStarted.Started = true;
  Handle child(process.hProcess), thread(process.hThread);
  // From here the pipe reports its end when every holder of the write end,
  // the child and whatever it started, has closed it.
  writeEnd.Close();
  input.Close();

  // On every way out the tool is waited for, and a pipe that has not ended
  // is read to its end in the background.
  struct TFinish {
    Handle& ReadEnd;
    Handle& Child;
    TPipeReader& Reader;
    bool OutputEnded = false;
    ~TFinish() {
      Reader.Cancel();
      if (OutputEnded) {
        ReleaseOutput(ReadEnd.Get());
        ReadEnd.Close();
        WaitForSingleObject(Child.Get(), INFINITE);
        return;
      }
      // A helper holds the output, or the progress procedure threw: the rest
      // is read in the background, and the tool waited for there.
      HANDLE end = ReadEnd.Get();
      HANDLE process = Child.Get();
      *ReadEnd.Out() = nullptr;
      *Child.Out() = nullptr;
      DrainOutput(end, reinterpret_cast<std::intptr_t>(process));
    }
  };

  const UINT codePage = GetACP();
  std::vector<char> buffer(64 * 1024);
  TPipeReader reader(readEnd.Get());
  TFinish finish{readEnd, child, reader};
  std::vector<wchar_t> wide;
  std::size_t carried = 0;  // bytes of a split character kept at the buffer's start
  ULONGLONG graceEnd = 0;   // set once the tool has ended
  for (;;) {
    DWORD timeout = INFINITE;
    if (graceEnd != 0) {
      const ULONGLONG now = GetTickCount64();
      if (now >= graceEnd) break;  // a helper still holds the output
      timeout = static_cast<DWORD>(graceEnd - now);
    }
    DWORD got = 0;
    const auto result = reader.Read(buffer.data() + carried, static_cast<DWORD>(buffer.size() - carried),
                                    graceEnd == 0 ? child.Get() : nullptr, timeout, got);
    if (result == TPipeReader::TResult::ChildEnded) {
      graceEnd = GetTickCount64() + kGraceAfterEndMs;
      continue;
    }
    if (result == TPipeReader::TResult::TimedOut) continue;
    if (result == TPipeReader::TResult::End) {
      finish.OutputEnded = true;
      break;
    }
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
  return true;
}

}  // namespace brenwick
