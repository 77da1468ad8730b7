// The output keeper on Windows: background draining on a thread of its own.
// At the program's end the read ends still open are not handed to another
// process (that needs a program file of its own, which the program does not
// ship): a tool still running then finds its later writes failing.
#include <windows.h>

#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "cli/output_keeper.h"

namespace brenwick {
namespace {

struct TKept {
  std::mutex Lock;
  std::set<HANDLE> Ends;
  bool HandedOver = false;
};

// Leaked on purpose: detached workers may still use it while the process ends.
TKept& Kept() {
  static TKept* kept = new TKept;
  return *kept;
}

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

}  // namespace

bool KeepOutput(TOutputEnd AEnd) {
  std::lock_guard<std::mutex> lock(Kept().Lock);
  if (Kept().HandedOver) return false;
  Kept().Ends.insert(AEnd);
  return true;
}

void ReleaseOutput(TOutputEnd AEnd) {
  std::lock_guard<std::mutex> lock(Kept().Lock);
  Kept().Ends.erase(AEnd);
}

void DrainOutput(TOutputEnd AEnd, std::intptr_t AProcess) {
  const auto close = [AEnd, AProcess] {
    ReleaseOutput(AEnd);
    CloseHandle(AEnd);
    if (AProcess != 0) {
      WaitForSingleObject(reinterpret_cast<HANDLE>(AProcess), INFINITE);
      CloseHandle(reinterpret_cast<HANDLE>(AProcess));
    }
  };
  try {
    std::thread([AEnd, close] {
      ReadAway(AEnd);
      close();
    }).detach();
  } catch (const std::system_error&) {
    close();  // as on POSIX: never a wait for a helper that does not end
  }
}

void HandOverOutputsAtExit() {
  std::lock_guard<std::mutex> lock(Kept().Lock);
  Kept().HandedOver = true;
}

}  // namespace brenwick
