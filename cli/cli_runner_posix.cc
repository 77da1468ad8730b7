// The POSIX process layer of the runner: posix_spawn with an argument vector
// (no shell), one close-on-exec pipe for standard output and error, standard
// input on /dev/null, the output decoded as UTF-8 while it streams in.
//
// The tool runs as a fresh process would: in a session of its own (no
// controlling terminal, so a prompt for a password cannot wait unseen in the
// terminal that started the program), with standard input, output and error
// only (whoever opened the rest without close-on-exec), every signal at its
// default handling and none blocked.
//
// A call ends at the tool's end: once the tool has ended, what is left in
// the pipe is read for a short grace time, and a helper that the tool left
// behind holding its output is read in the background from then on
// (cli/output_keeper.h), never waited for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli/output_keeper.h"
#include "cli/quote.h"
#include "cli/utf8_decoder.h"

namespace brenwick {
namespace {

// 64 KiB is the default capacity of a Linux pipe, so one read takes all that
// a fast writer has filled in; smaller reads only add system calls, and
// larger ones rarely find more.
constexpr std::size_t kReadSize = 64 * 1024;

// How long the output is still read once the tool has ended. Everything the
// tool wrote itself is in the pipe by then and is read at once; the grace is
// for a process it started that writes its last line just after it (a hook,
// a pager, git's own children), which on a loaded machine can take a
// scheduler's turn or two. A quarter of a second covers that with room and
// is still below what the user notices after the status line changes. Only
// a call whose pipe a helper still holds pays it: at a tool's plain end its
// pipe ends too, with no wait at all.
constexpr std::chrono::milliseconds kGraceAfterEnd{250};

// Without a process descriptor (a kernel before 5.3, or one that refuses
// it), the tool's end is looked for at this interval while its pipe is quiet.
constexpr int kEndCheckMs = 50;

// Owns one descriptor and closes it on every way out.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Close(); }
  int Get() const { return FFd; }
  void Close() {
    if (FFd >= 0) ::close(FFd);  // never retried: Linux frees the descriptor even on EINTR
    FFd = -1;
  }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }

 private:
  int FFd;
};

// Waits for the child's end; a signal that interrupts the wait does not
// leave the child a zombie.
void Reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

class TSpawnFileActions {
 public:
  TSpawnFileActions() { FOk = ::posix_spawn_file_actions_init(&FActions) == 0; }
  TSpawnFileActions(const TSpawnFileActions&) = delete;
  TSpawnFileActions& operator=(const TSpawnFileActions&) = delete;
  ~TSpawnFileActions() {
    if (FOk) ::posix_spawn_file_actions_destroy(&FActions);
  }
  bool Ok() const { return FOk; }
  posix_spawn_file_actions_t* Get() { return &FActions; }

 private:
  posix_spawn_file_actions_t FActions;
  bool FOk;
};

class TSpawnAttr {
 public:
  TSpawnAttr() { FOk = ::posix_spawnattr_init(&FAttr) == 0; }
  TSpawnAttr(const TSpawnAttr&) = delete;
  TSpawnAttr& operator=(const TSpawnAttr&) = delete;
  ~TSpawnAttr() {
    if (FOk) ::posix_spawnattr_destroy(&FAttr);
  }
  bool Ok() const { return FOk; }
  posix_spawnattr_t* Get() { return &FAttr; }

 private:
  posix_spawnattr_t FAttr;
  bool FOk;
};

// Starts the tool with standard output and error on `writeEnd` and standard
// input on /dev/null, in `workDir`. Returns the child's id, or -1 when it
// could not be started: glibc's posix_spawn reports a failed chdir, open or
// exec of the child as its own result, so a missing working folder, a missing
// file and a file that is no program all end here.
pid_t StartChild(const std::string& exePath, const std::string& workDir, const std::string& args,
                 int writeEnd) {
  std::vector<std::string> arguments = SplitArguments(args);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(exePath.c_str()));
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  TSpawnFileActions actions;
  TSpawnAttr attr;
  if (!actions.Ok() || !attr.Ok()) return -1;
  // dup2 onto 1 and 2 clears close-on-exec on the copies only; the pipe's own
  // descriptor, and every other call's, stays closed to the child.
  // Descriptors from 3 on are closed in the child whatever their flags: a
  // library's or the launcher's descriptor without close-on-exec (a random
  // device, a socket, another program's pipe) never reaches the tool.
  if (::posix_spawn_file_actions_addchdir_np(actions.Get(), workDir.c_str()) != 0 ||
      ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), writeEnd, STDOUT_FILENO) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), writeEnd, STDERR_FILENO) != 0 ||
      ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1) != 0) {
    return -1;
  }
  // The child starts with the signal state of a fresh process, whatever the
  // calling thread blocks or the host ignores: an exec keeps ignored signals,
  // and a program started under nohup or as a script's background job
  // ignores HUP, INT and QUIT, which git would then ignore too. Handled
  // signals return to their default at the exec anyway, so resetting every
  // one costs nothing extra. A session of its own leaves the child without
  // a controlling terminal.
  sigset_t none;
  sigset_t every;
  sigemptyset(&none);
  sigfillset(&every);
  if (::posix_spawnattr_setsigmask(attr.Get(), &none) != 0 ||
      ::posix_spawnattr_setsigdefault(attr.Get(), &every) != 0 ||
      ::posix_spawnattr_setflags(attr.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID) !=
          0) {
    return -1;
  }
  // The child changes folder before the exec, so a relative program path is
  // made absolute here: it names a file as seen from the host's folder.
  std::error_code error;
  const std::string program = std::filesystem::absolute(exePath, error).string();
  if (error) return -1;
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), actions.Get(), attr.Get(), argv.data(), environ) != 0) {
    return -1;
  }
  return pid;
}

// Whether the child has ended (it stays unreaped, so its id stays its own).
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Reads the pipe, decoding into `output` and reporting every piece that made
// the text grow, until the output ends, or until the grace after the child's
// end has passed. Returns whether the output ended (false: a helper still
// holds it).
bool ReadOutput(int readEnd, pid_t pid, const ProgressProc& onProgress, std::string& output) {
  using Clock = std::chrono::steady_clock;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kReadSize);
  TUtf8Decoder decoder;
  const TFd ended(static_cast<int>(::pidfd_open(pid, 0)));  // readable once the child has ended
  pollfd polled[2] = {{readEnd, POLLIN, 0}, {ended.Get(), POLLIN, 0}};
  bool childEnded = false;
  bool outputEnded = false;
  Clock::time_point graceEnd;
  for (;;) {
    int timeoutMs = -1;
    if (childEnded) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(graceEnd - Clock::now()).count();
      if (left <= 0) break;  // a helper still holds the output
      timeoutMs = static_cast<int>(left);
    } else if (ended.Get() < 0) {
      timeoutMs = kEndCheckMs;
    }
    polled[0].revents = polled[1].revents = 0;
    if (::poll(polled, childEnded ? 1 : 2, timeoutMs) < 0 && errno != EINTR) {
      outputEnded = true;  // as a read error
      break;
    }
    if (!childEnded && (polled[1].revents != 0 || (ended.Get() < 0 && HasEnded(pid)))) {
      childEnded = true;
      graceEnd = Clock::now() + kGraceAfterEnd;
    }
    if (polled[0].revents == 0) continue;
    const ssize_t n = ::read(readEnd, buffer.get(), kReadSize);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      outputEnded = true;  // the end, or a read error: the text so far stands
      break;
    }
    const std::size_t before = output.size();
    decoder.Decode(std::string_view(buffer.get(), static_cast<std::size_t>(n)), output);
    if (onProgress && output.size() != before) onProgress(output);
  }
  // An unfinished character at the very end becomes U+FFFD; report it too, so
  // that the last progress call always sees the whole output.
  const std::size_t before = output.size();
  decoder.Finish(output);
  if (onProgress && output.size() != before) onProgress(output);
  return outputEnded;
}

}  // namespace

bool TCliRunner::RunTool(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput) {
  // Both ends are close-on-exec from the start, so a child that another thread
  // starts meanwhile never holds this pipe and never delays this call's end.
  // The read end does not block: the call waits in poll, for output or for
  // the child's end, whichever comes first.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  TFd readEnd(ends[0]);
  TFd writeEnd(ends[1]);
  if (::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK) != 0) return false;
  // Known to the keeper before the tool starts, so that the program's end
  // never finds a tool whose output nobody would read.
  if (!KeepOutput(readEnd.Get())) return false;

  const pid_t pid = StartChild(FExePath, FWorkDir, AArgs, writeEnd.Get());
  if (pid < 0) {
    ReleaseOutput(readEnd.Get());
    return false;
  }
  // From here the output ends when the child, and whatever it started that
  // kept its output, have closed their copies.
  writeEnd.Close();

  // On every way out the child is waited for, and a pipe that has not ended
  // (a helper holds it, or the progress procedure threw) is read to its end
  // in the background, so no writer ever meets a pipe without a reader.
  struct TFinish {
    pid_t Pid;
    TFd& ReadEnd;
    bool OutputEnded = false;
    bool ChildReaped = false;
    ~TFinish() {
      if (OutputEnded) {
        ReleaseOutput(ReadEnd.Get());
        ReadEnd.Close();
        Reap(Pid);
      } else {
        DrainOutput(ReadEnd.Release(), ChildReaped ? 0 : Pid);
      }
    }
  } finish{pid, readEnd};
  finish.OutputEnded = ReadOutput(readEnd.Get(), pid, AOnProgress, AOutput);
  if (!finish.OutputEnded) {
    Reap(pid);  // it has ended already: no wait
    finish.ChildReaped = true;
  }
  return true;
}

}  // namespace brenwick
