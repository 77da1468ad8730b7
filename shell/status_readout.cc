#include "shell/status_readout.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>

#include "text/wide.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace brenwick {

namespace {

// Lines queued while the file takes none (a pipe nobody reads); beyond this
// the newest are dropped rather than kept without end.
constexpr size_t kMostPending = 10000;

std::mutex& TakenLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, std::string>& Taken() {
  static std::map<std::string, std::string> taken;
  return taken;
}

#ifdef _WIN32
using THandle = HANDLE;
const THandle kNoFile = INVALID_HANDLE_VALUE;

std::string ReadVariable(const char* AVariable) {
  // The wide environment: a path with non-ASCII letters survives.
  const std::wstring name = ToWide(AVariable);
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  if (n == 0 || n >= size) return {};
  value.resize(n);
  return ToUtf8(value);
}

void RemoveVariable(const char* AVariable) { SetEnvironmentVariableW(ToWide(AVariable).c_str(), nullptr); }

// A security descriptor that lets this user, and no one else, at the file:
// the DACL is protected, so nothing is inherited from the folder. Freed with
// LocalFree.
PSECURITY_DESCRIPTOR OnlyThisUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  LPWSTR sid = nullptr;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
    LocalFree(sid);
  }
  CloseHandle(token);
  return descriptor;
}

THandle OpenForAppending(const std::string& APath) {
  PSECURITY_DESCRIPTOR descriptor = OnlyThisUser();
  if (!descriptor) return kNoFile;
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = descriptor;
  security.bInheritHandle = FALSE;
  // The link itself, not what it names, is opened, and then refused.
  HANDLE file = CreateFileW(ToWide(APath).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) return kNoFile;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) == FILE_TYPE_DISK &&
      (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(file);
    return kNoFile;
  }
  return file;
}

bool WriteAll(THandle AFile, const std::string& AText) {
  DWORD written = 0;
  return WriteFile(AFile, AText.data(), static_cast<DWORD>(AText.size()), &written, nullptr) &&
         written == AText.size();
}

void Close(THandle AFile) { CloseHandle(AFile); }
#else
using THandle = int;
const THandle kNoFile = -1;

std::string ReadVariable(const char* AVariable) {
  const char* value = std::getenv(AVariable);
  return value ? value : "";
}

void RemoveVariable(const char* AVariable) { unsetenv(AVariable); }

THandle OpenForAppending(const std::string& APath) {
  // Only on the writer thread: opening a pipe waits for its reader.
  for (;;) {
    const int file = open(APath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (file >= 0 || errno != EINTR) return file;
  }
}

bool WriteAll(THandle AFile, const std::string& AText) {
  size_t done = 0;
  while (done < AText.size()) {
    const ssize_t n = write(AFile, AText.data() + done, AText.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Close(THandle AFile) { close(AFile); }
#endif

}  // namespace

// The queue between the caller and the file, and the thread that empties it.
class TStatusReadout::TWriter {
 public:
  explicit TWriter(std::string APath) : FPath(std::move(APath)), FThread([this] { Run(); }) {}

  ~TWriter() {
    {
      const std::lock_guard<std::mutex> hold(FLock);
      FEnding = true;
    }
    FWake.notify_one();
    FThread.join();
  }

  void Push(std::string ALine) {
    {
      const std::lock_guard<std::mutex> hold(FLock);
      if (FPending.size() >= kMostPending) return;
      FPending.push_back(std::move(ALine));
    }
    FWake.notify_one();
  }

 private:
  void Run() {
#ifndef _WIN32
    // A pipe whose reader has gone fails the write instead of ending the
    // program: the signal is held for this thread, which never takes it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
#endif
    const THandle file = OpenForAppending(FPath);
    for (;;) {
      std::deque<std::string> lines;
      bool ending = false;
      {
        std::unique_lock<std::mutex> hold(FLock);
        FWake.wait(hold, [this] { return FEnding || !FPending.empty(); });
        lines.swap(FPending);
        ending = FEnding;
      }
      bool writing = file != kNoFile;
      for (const std::string& line : lines) {
        if (writing) writing = WriteAll(file, line);
      }
      if (ending) break;
    }
    if (file != kNoFile) Close(file);
  }

  const std::string FPath;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::string> FPending;
  bool FEnding = false;
  std::thread FThread;  // last: starts once the rest is made
};

void TStatusReadout::Take(const char* AVariable) {
  std::string value = ReadVariable(AVariable);
  RemoveVariable(AVariable);
  const std::lock_guard<std::mutex> hold(TakenLock());
  Taken()[AVariable] = std::move(value);
}

const TStatusReadout& TStatusReadout::ForProcess(const char* AVariable) {
  // Never destroyed: see the header.
  static auto* const readouts = new std::map<std::string, std::unique_ptr<TStatusReadout>>();
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<TStatusReadout>& readout = (*readouts)[AVariable];
  if (!readout) readout = std::make_unique<TStatusReadout>(AVariable);
  return *readout;
}

TStatusReadout::TStatusReadout(const char* AVariable) {
  std::string path;
  {
    const std::lock_guard<std::mutex> hold(TakenLock());
    const auto taken = Taken().find(AVariable);
    path = taken != Taken().end() ? taken->second : ReadVariable(AVariable);
  }
  if (!path.empty()) FWriter = std::make_unique<TWriter>(std::move(path));
}

TStatusReadout::~TStatusReadout() = default;

void TStatusReadout::Append(const std::string& text) const {
  if (FWriter) FWriter->Push(text + "\n");
}

}  // namespace brenwick
