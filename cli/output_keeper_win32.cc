// The output keeper on Windows: background draining on a thread of its own.
// At the program's end the read ends still open are not handed to another
// process (that needs a program file of its own, which the program does not
// ship): a tool still running then finds its later writes failing.
#include <windows.h>


#include "cli/kept_outputs.h"
#include "cli/output_keeper.h"

namespace brenwick {
namespace {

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
  HandOverKeptOutputs([](const std::vector<HANDLE>&) {});
}

}  // namespace brenwick
