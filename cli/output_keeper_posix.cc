// The output keeper on POSIX: background draining on a thread of its own;
// at the program's end a forked process (no program file of its own is
// needed) that holds the read ends and reads them to their end.
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "cli/kept_outputs.h"
#include "cli/output_keeper.h"

namespace brenwick {
namespace {

// Reads `end` (which may be non-blocking) to its end and throws the bytes
// away.
void ReadAway(int end) {
  char sink[16 * 1024];
  for (;;) {
    pollfd one{end, POLLIN, 0};
    const ssize_t n = ::read(end, sink, sizeof sink);
    if (n > 0) continue;
    if (n == 0) return;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return;
    if (::poll(&one, 1, -1) < 0 && errno != EINTR) return;
  }
}

// The forked reader: holds `ends` only, in a session of its own (no terminal
// hangs it up), and reads them all to their end. Async-signal-safe calls only.
[[noreturn]] void DrainerProcess(const std::vector<int>& ends, std::vector<pollfd>& polled, long openMax) {
  ::setsid();
  // Everything else the program held goes: the display's connection, the
  // browser's sockets and other tools' pipes must not outlive the program.
  int from = 0;
  for (int end : ends) {
    for (int fd = from; fd < end; ++fd) ::close(fd);
    from = end + 1;
  }
  if (::close_range(static_cast<unsigned>(from), ~0U, 0) != 0) {
    for (long fd = from; fd < openMax; ++fd) ::close(static_cast<int>(fd));
  }
  std::size_t open = ends.size();
  for (std::size_t i = 0; i < ends.size(); ++i) polled[i] = pollfd{ends[i], POLLIN, 0};
  static char sink[64 * 1024];
  while (open > 0) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ::_exit(1);
    }
    for (pollfd& p : polled) {
      if (p.fd < 0 || p.revents == 0) continue;
      const ssize_t n = ::read(p.fd, sink, sizeof sink);
      if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
      ::close(p.fd);
      p.fd = -1;  // poll skips it from now on
      --open;
    }
  }
  ::_exit(0);
}

}  // namespace

void DrainOutput(TOutputEnd AEnd, std::intptr_t AProcess) {
  const auto close = [AEnd, AProcess] {
    ReleaseOutput(AEnd);
    ::close(AEnd);
    if (AProcess > 0) {
      while (::waitpid(static_cast<pid_t>(AProcess), nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  };
  ReadInBackground([AEnd] { ReadAway(AEnd); }, close);
}

void HandOverOutputsAtExit() {
  HandOverKeptOutputs([](const std::vector<int>& ends) {
    if (ends.empty()) return;
    // Everything the child needs is made before the fork: after it, in a
    // process of many threads, only async-signal-safe calls are allowed.
    std::vector<pollfd> polled(ends.size());
    const long openMax = std::max(::sysconf(_SC_OPEN_MAX), 1024L);
    // Twice forked, so the reader is nobody's child here: it is never a
    // zombie of this process, and it outlives it.
    const pid_t middle = ::fork();
    if (middle == 0) {
      if (::fork() == 0) DrainerProcess(ends, polled, openMax);
      ::_exit(0);
    }
    if (middle > 0) {
      while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  });
}

}  // namespace brenwick
