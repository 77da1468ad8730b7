// The POSIX process layer of the runner: posix_spawn with an argument vector
// (no shell), one close-on-exec pipe for standard output and error, standard
// input on /dev/null, the output decoded as UTF-8 while it streams in.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli/quote.h"
#include "cli/utf8_decoder.h"

namespace brenwick {
namespace {

// 64 KiB is the default capacity of a Linux pipe, so one read takes all that
// a fast writer has filled in; smaller reads only add system calls, and
// larger ones rarely find more.
constexpr std::size_t kReadSize = 64 * 1024;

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
  if (::posix_spawn_file_actions_addchdir_np(actions.Get(), workDir.c_str()) != 0 ||
      ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), writeEnd, STDOUT_FILENO) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.Get(), writeEnd, STDERR_FILENO) != 0) {
    return -1;
  }
  // The child starts with the signal state of a fresh process, whatever the
  // calling thread blocks or the host ignores (an ignored SIGPIPE would
  // otherwise survive the exec).
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (::posix_spawnattr_setsigmask(attr.Get(), &none) != 0 ||
      ::posix_spawnattr_setsigdefault(attr.Get(), &defaults) != 0 ||
      ::posix_spawnattr_setflags(attr.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0) {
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

// Reads the pipe to its end, decoding into `output` and reporting every piece
// that made the text grow.
void ReadOutput(int readEnd, const ProgressProc& onProgress, std::string& output) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kReadSize);
  TUtf8Decoder decoder;
  for (;;) {
    const ssize_t n = ::read(readEnd, buffer.get(), kReadSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of output, or a read error: the text so far stands
    const std::size_t before = output.size();
    decoder.Decode(std::string_view(buffer.get(), static_cast<std::size_t>(n)), output);
    if (onProgress && output.size() != before) onProgress(output);
  }
  // An unfinished character at the very end becomes U+FFFD; report it too, so
  // that the last progress call always sees the whole output.
  const std::size_t before = output.size();
  decoder.Finish(output);
  if (onProgress && output.size() != before) onProgress(output);
}

}  // namespace

bool TCliRunner::RunTool(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput) {
  // Both ends are close-on-exec from the start, so a child that another thread
  // starts meanwhile never holds this pipe and never delays this call's end.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  TFd readEnd(ends[0]);
  TFd writeEnd(ends[1]);

  const pid_t pid = StartChild(FExePath, FWorkDir, AArgs, writeEnd.Get());
  if (pid < 0) return false;
  // From here the output ends when the child, and whatever it started that
  // kept its output, have closed their copies.
  writeEnd.Close();

  // The child is reaped on every way out, also when the progress procedure
  // throws, so no zombie is left. The read end closes first: a child still
  // writing then ends on a broken pipe instead of blocking the wait.
  struct TReaper {
    pid_t Pid;
    TFd& ReadEnd;
    ~TReaper() {
      ReadEnd.Close();
      Reap(Pid);
    }
  } reaper{pid, readEnd};
  ReadOutput(readEnd.Get(), AOnProgress, AOutput);
  return true;
}

}  // namespace brenwick
