// A stand-in child for the runner's tests: it does what its arguments say,
// one step per argument, in order. Every write is one write(2) call straight
// to the descriptor, with no buffering, so a test decides how the output is
// cut into pieces (a pause between two writes makes two pieces).
//
//   out:TEXT       write TEXT to standard output
//   line:TEXT      write TEXT and a line feed to standard output
//   err:TEXT       write TEXT to standard error
//   hex:HEX        write the bytes given in hex to standard output (hex:E28094)
//   sleep:MS       pause MS milliseconds
//   args           print each following argument on a line of its own; the
//                  arguments after it are data, not steps
//   cwd            print the working folder and a line feed
//   stdin          read standard input to its end, print "stdin: N bytes\n"
//                  (or "stdin: error\n")
//   grandchild:MS[:PATH]  leave a background process that holds standard
//                  output and error, waits MS milliseconds, writes
//                  "grandchild done\n", creates PATH if given (so a test sees
//                  that the write did not end it) and ends; this process goes
//                  on at once (on Windows the helper is this program started
//                  again with the handles inherited)
//   close          close standard output and error (the steps after it may
//                  only sleep, touch or exit)
//   fds            print the open descriptors, "fds: 0 1 2\n" (POSIX only)
//   tty            print "tty: none\n" when /dev/tty cannot be opened (no
//                  controlling terminal), else "tty: open\n" (POSIX only)
//   signals        print the ignored signals and the blocked ones,
//                  "ignored: 1 13\nblocked: 10\n" (POSIX only)
//   big:MIB        write MIB mebibytes of 64-byte text lines, 64 KiB per write
//   touch:PATH     create the file PATH (empty), so a test sees that it ran
//   exit:N         end at once with status N
//
// Without steps it writes nothing and ends with status 0. A step it does not
// know ends it with a message on standard error and status 2.
#include <sys/types.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <vector>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "tools/testtool/scenario_mode.h"

namespace {

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(3);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void Fail(std::string_view message) {
  WriteAll(STDERR_FILENO, std::string("testtool: ") + std::string(message) + "\n");
  std::_Exit(2);
}

long Number(std::string_view text) {
  char* end = nullptr;
  const std::string s(text);
  const long n = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || n < 0) Fail("not a number: " + s);
  return n;
}

std::string FromHex(std::string_view hex) {
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Fail("not hex: " + std::string(hex));
  };
  if (hex.size() % 2 != 0) Fail("odd hex: " + std::string(hex));
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  return bytes;
}

void Sleep(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Big(long mebibytes) {
  std::string block;
  while (block.size() < 64 * 1024) {
    block += "the quick brown fox jumps over the lazy dog 0123456789 abcdefgh";
    block += '\n';
  }
  for (long i = 0; i < mebibytes * 16; ++i) WriteAll(STDOUT_FILENO, block);
}

void Touch(const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fclose(file);
  } else {
    Fail("cannot create " + path);
  }
}

#ifdef _WIN32
[[noreturn]] void PosixOnly(std::string_view step) { Fail(std::string(step) + ": POSIX only"); }
// Starts this program again as the helper, holding the same standard output
// and error (inherited handles), with the steps that make up its work.
void Grandchild(std::string_view value) {
  const std::size_t colon = value.find(':');
  const long ms = Number(value.substr(0, colon));
  std::string steps = "sleep:" + std::to_string(ms) + " \"line:grandchild done\"";
  if (colon != std::string_view::npos) steps += " \"touch:" + std::string(value.substr(colon + 1)) + "\"";
  char self[MAX_PATH];
  if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) Fail("no program path");
  std::string commandLine = "\"" + std::string(self) + "\" " + steps;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    Fail("cannot start the helper");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}
void Descriptors() { PosixOnly("fds"); }
void Terminal() { PosixOnly("tty"); }
void Signals() { PosixOnly("signals"); }
#else
void Grandchild(std::string_view value) {
  const std::size_t colon = value.find(':');
  const long ms = Number(value.substr(0, colon));
  const std::string marker = colon == std::string_view::npos ? "" : std::string(value.substr(colon + 1));
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork failed");
  if (pid > 0) return;
  Sleep(ms);
  WriteAll(STDOUT_FILENO, "grandchild done\n");
  if (!marker.empty()) Touch(marker);
  std::_Exit(0);
}

void Descriptors() {
  std::vector<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) Fail("cannot list /proc/self/fd");
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(dir)) fds.push_back(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  std::sort(fds.begin(), fds.end());
  std::string text = "fds:";
  for (int fd : fds) text += " " + std::to_string(fd);
  WriteAll(STDOUT_FILENO, text + "\n");
}

void Terminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  WriteAll(STDOUT_FILENO, fd >= 0 ? "tty: open\n" : "tty: none\n");
}

void Signals() {
  sigset_t blocked;
  ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
  std::string ignored = "ignored:";
  std::string mask = "blocked:";
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ignored += " " + std::to_string(sig);
    if (::sigismember(&blocked, sig) == 1) mask += " " + std::to_string(sig);
  }
  WriteAll(STDOUT_FILENO, ignored + "\n" + mask + "\n");
}
#endif

void ReadStdin() {
  char buffer[4096];
  long total = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WriteAll(STDOUT_FILENO, "stdin: error\n");
    if (n == 0) break;
    total += n;
  }
  WriteAll(STDOUT_FILENO, "stdin: " + std::to_string(total) + " bytes\n");
}

// Runs the steps of the command line; returns the exit status.
int RunSteps(int count, char** steps) {
  for (int i = 0; i < count; ++i) {
    const std::string_view step = steps[i];
    const std::size_t colon = step.find(':');
    const std::string_view name = step.substr(0, colon);
    const std::string_view value = colon == std::string_view::npos ? "" : step.substr(colon + 1);
    if (name == "out") {
      WriteAll(STDOUT_FILENO, value);
    } else if (name == "line") {
      WriteAll(STDOUT_FILENO, std::string(value) + "\n");
    } else if (name == "err") {
      WriteAll(STDERR_FILENO, value);
    } else if (name == "hex") {
      WriteAll(STDOUT_FILENO, FromHex(value));
    } else if (name == "sleep") {
      Sleep(Number(value));
    } else if (name == "args") {
      for (int j = i + 1; j < count; ++j) WriteAll(STDOUT_FILENO, std::string(steps[j]) + "\n");
      return 0;
    } else if (name == "cwd") {
      WriteAll(STDOUT_FILENO, std::filesystem::current_path().string() + "\n");
    } else if (name == "stdin") {
      ReadStdin();
    } else if (name == "grandchild") {
      Grandchild(value);
    } else if (name == "close") {
      ::close(STDOUT_FILENO);
      ::close(STDERR_FILENO);
    } else if (name == "fds") {
      Descriptors();
    } else if (name == "tty") {
      Terminal();
    } else if (name == "signals") {
      Signals();
    } else if (name == "big") {
      Big(Number(value));
    } else if (name == "touch") {
      Touch(std::string(value));
    } else if (name == "exit") {
      return static_cast<int>(Number(value));
    } else {
      Fail("unknown step: " + std::string(step));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes as given: no line-break translation on any standard stream.
  _setmode(STDIN_FILENO, _O_BINARY);
  _setmode(STDOUT_FILENO, _O_BINARY);
  _setmode(STDERR_FILENO, _O_BINARY);
#endif
  // Scenario mode: answers per command line from the file named by
  // SKELMAR_TESTTOOL_SCENARIO (the frame's tests).
  if (int status = 0; RunScenarioMode(argc, argv, status)) return status;
  return RunSteps(argc - 1, argv + 1);
}
