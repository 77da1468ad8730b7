// The runner against a real child: the test tool, driven by its arguments
// (see tools/testtool/testtool.cc for its steps). The same cases run on every
// platform wherever the behaviour is the same; rows and tests that hold on
// POSIX only (UTF-8 decoding, descriptors, reaped children) are marked.
#include "cli/cli_runner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/quote.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kTool = SKELMAR_TESTTOOL_PATH;
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// A call whose tool ends at once ends well within this. Under Wine a process
// start alone can take a good part of a second, and more than one on a loaded
// machine; a call held up (by a pipe left open, or input that never ends)
// takes far longer.
#ifdef _WIN32
constexpr double kPromptCallSeconds = 3.0;
#else
constexpr double kPromptCallSeconds = 1.0;
#endif

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A fresh folder, removed with everything in it at the end of the test.
class TTempDir {
 public:
  TTempDir() {
    std::random_device random;
    do {
      FPath = fs::temp_directory_path() / ("runner-test-" + std::to_string(random()));
    } while (!fs::create_directory(FPath));
  }
  ~TTempDir() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }
  std::string File(const std::string& name, const std::string& text, fs::perms mode) const {
    const fs::path path = FPath / name;
    std::ofstream(path) << text;
    fs::permissions(path, mode);
    return path.string();
  }

 private:
  fs::path FPath;
};

// One call through RunStreaming, with every progress call recorded.
struct TCall {
  bool Ok = false;
  std::string Output = "stale text from an earlier call";
  std::vector<std::string> Progress;
  double Seconds = 0;
};

TCall Call(const std::string& args, const std::string& exe = kTool,
           const std::string& workDir = fs::current_path().string()) {
  TCliRunner runner(exe, workDir);
  TCall call;
  const auto start = Clock::now();
  call.Ok = runner.RunStreaming(
      args, [&](const std::string& output) { call.Progress.push_back(output); }, call.Output);
  call.Seconds = SecondsSince(start);
  return call;
}

// The calls of a test with many overlapping calls that went wrong, from any
// thread, each with what happened to it.
class TWrongCalls {
 public:
  // Checks the result of `call`; call it on the calling thread right after
  // the call, while the thread's last error is the runner's.
  void Check(const std::string& call, bool ok, const std::string& output, const std::string& expected) {
#ifdef _WIN32
    const std::string notStarted = "not started, Windows error " + std::to_string(GetLastError());
#else
    const std::string notStarted = "not started";
#endif
    if (ok && output == expected) return;
    const std::string what = ok ? "output \"" + output + "\"" : notStarted;
    std::lock_guard<std::mutex> lock(FMutex);
    FText += "  " + call + ": " + what + "\n";
  }
  // Empty when every call went right.
  std::string Text() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FText;
  }

 private:
  mutable std::mutex FMutex;
  std::string FText;
};

#ifdef _WIN32
// A Windows process leaves nothing to reap once its handles are closed.
void ExpectNoChildren() {}
#else
// Every child of this process has been reaped: no zombie is left.
void ExpectNoChildren() {
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

int OpenDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
  ::closedir(dir);
  return count - 1;  // the listing's own descriptor
}
#endif

TEST(CliRunner, NotStarted) {
  TTempDir temp;
  const auto exec = fs::perms::owner_all;
  const auto noExec = fs::perms::owner_read | fs::perms::owner_write;
  struct Case {
    const char* name;
    std::string exe;
    std::string workDir;
  } cases[] = {
      {"no file", (temp.Path() / "missing").string(), temp.Path().string()},
      {"empty path", "", temp.Path().string()},
#ifndef _WIN32
      {"not executable", temp.File("script", "#!/bin/sh\necho hi\n", noExec), temp.Path().string()},
#endif
      {"not a program", temp.File("text", "just some text\n", exec), temp.Path().string()},
      {"a folder", temp.Path().string(), temp.Path().string()},
      {"working folder missing", kTool, (temp.Path() / "gone").string()},
      {"working folder is a file", kTool, temp.File("file", "", noExec)},
  };
  for (const auto& c : cases) {
    const TCall call = Call("line:hello", c.exe, c.workDir);
    EXPECT_FALSE(call.Ok) << c.name;
    EXPECT_EQ(call.Output, "") << c.name;
    EXPECT_TRUE(call.Progress.empty()) << c.name;
    EXPECT_LT(call.Seconds, 1.0) << c.name;

    std::string output = "stale";
    EXPECT_FALSE(TCliRunner(c.exe, c.workDir).Run("line:hello", output)) << c.name;
    EXPECT_EQ(output, "") << c.name;
    ExpectNoChildren();
  }
}

// A zero byte would cut the argument text for the system, and the tool would
// run with a value nobody gave (a commit message cut in half). The runner
// refuses the whole text: false, no output, and the tool never ran, so its
// first step, which would have made a file, left none.
TEST(CliRunner, ZeroByteInTheArgumentsStartsNothing) {
  TTempDir temp;
  const std::string marker = (temp.Path() / "started").string();
  const std::string cases[] = {
      "args " + QuoteArgument(std::string("fix") + '\0' + " the rest", true),
      "args " + QuoteArgument(std::string("\0", 1), true),
      "args " + QuoteArgument("plain", true) + std::string(" \0", 2),
  };
  for (const std::string& tail : cases) {
    const std::string args = "touch:" + QuoteArgument(marker, false) + " " + tail;
    const TCall call = Call(args);
    EXPECT_FALSE(call.Ok);
    EXPECT_EQ(call.Output, "");
    EXPECT_TRUE(call.Progress.empty());
    std::string output = "stale";
    EXPECT_FALSE(TCliRunner(kTool, fs::current_path().string()).Run(args, output));
    EXPECT_EQ(output, "");
    EXPECT_FALSE(fs::exists(marker)) << "the tool was started";
    ExpectNoChildren();
  }
  // The same text without the zero byte does start the tool.
  EXPECT_TRUE(Call("touch:" + QuoteArgument(marker, false) + " args x").Ok);
  EXPECT_TRUE(fs::exists(marker));
}

TEST(CliRunner, Output) {
  struct Case {
    const char* name;
    std::string args;
    std::string output;
  } cases[] = {
      {"writes nothing", "", ""},
      {"blanks only", "  \t ", ""},
      {"one line", "line:hello", "hello\n"},
      {"non-zero exit status", "out:partial exit:3", "partial"},
      {"standard error in order", "out:1 err:2 out:3 err:4 line:5", "12345\n"},
      {"zero byte keeps the rest", "hex:610062 sleep:50 out:c", std::string("a\0bc", 4)},
      {"standard input ends at once", "stdin", "stdin: 0 bytes\n"},
#ifndef _WIN32  // Windows reads the output in the ANSI code page
      {"UTF-8 passes through", "out:gr\xC3\xBC\xC3\x9F\x65 hex:E28094F09F9880",
       "gr\xC3\xBC\xC3\x9F\x65\xE2\x80\x94\xF0\x9F\x98\x80"},
      {"character split across writes", "hex:E2 sleep:100 hex:8094", "\xE2\x80\x94"},
      {"invalid bytes", "hex:61FF62C0AF", "a" + R + "b" + R + R},
      {"unfinished character at the end", "hex:61E282", "a" + R},
#endif
  };
  for (const auto& c : cases) {
    const TCall call = Call(c.args);
    EXPECT_TRUE(call.Ok) << c.name;
    EXPECT_EQ(call.Output, c.output) << c.name;
    if (c.output.empty()) {
      EXPECT_TRUE(call.Progress.empty()) << c.name;
    } else {
      ASSERT_FALSE(call.Progress.empty()) << c.name;
      EXPECT_EQ(call.Progress.back(), c.output) << c.name;
    }
    EXPECT_LT(call.Seconds, kPromptCallSeconds) << c.name;
    ExpectNoChildren();
  }
}

// Each progress call gets the whole text so far, and only when it grew: a
// piece that ends inside a character reports nothing of that character.
TEST(CliRunner, ProgressPerPiece) {
  struct Case {
    const char* name;
    std::string args;
    std::vector<std::string> progress;
  } cases[] = {
      {"two pieces", "out:ab sleep:300 out:cd", {"ab", "abcd"}},
#ifndef _WIN32
      {"character split after text", "out:a hex:E2 sleep:300 hex:8094", {"a", "a\xE2\x80\x94"}},
      {"piece with half a character only", "hex:E2 sleep:300 hex:8094", {"\xE2\x80\x94"}},
      {"unfinished character at the end", "out:a sleep:300 hex:E2", {"a", "a" + R}},
#endif
  };
  for (const auto& c : cases) {
    const TCall call = Call(c.args);
    EXPECT_TRUE(call.Ok) << c.name;
    EXPECT_EQ(call.Progress, c.progress) << c.name;
  }
}

TEST(CliRunner, ProgressGetsTheOutputItself) {
  TCliRunner runner(kTool, fs::current_path().string());
  std::string output;
  int calls = 0;
  EXPECT_TRUE(runner.RunStreaming(
      "out:ab sleep:100 out:cd",
      [&](const std::string& so_far) {
        EXPECT_EQ(&so_far, &output);
        ++calls;
      },
      output));
  EXPECT_EQ(calls, 2);
}

TEST(CliRunner, LargeOutputArrivesWhole) {
  TCliRunner runner(kTool, fs::current_path().string());
  std::string output;
  std::vector<std::size_t> sizes;
  EXPECT_TRUE(runner.RunStreaming(
      "big:16", [&](const std::string& so_far) { sizes.push_back(so_far.size()); }, output));
  EXPECT_EQ(output.size(), 16u << 20);
  EXPECT_EQ(output.substr(0, 64), "the quick brown fox jumps over the lazy dog 0123456789 abcdefgh\n");
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), output.size());
  for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_LT(sizes[i - 1], sizes[i]);
}

TEST(CliRunner, RunsInTheWorkingFolder) {
  TTempDir temp;
#ifdef _WIN32
  const fs::path work = temp.Path() / "work folder";  // the tool prints it in the ANSI code page
#else
  const fs::path work = temp.Path() / "work folder \xC3\xBC";
#endif
  fs::create_directory(work);
  const TCall call = Call("cwd", kTool, work.string());
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, fs::canonical(work).string() + "\n");
}

#ifndef _WIN32
// The program path is taken as seen from the host's folder, not from the
// working folder that the child changes to before it starts.
TEST(CliRunner, RelativeProgramPath) {
  TTempDir temp;
  const std::string relative = fs::relative(kTool, fs::current_path()).string();
  ASSERT_NE(relative.front(), '/');
  const TCall call = Call("line:hello", relative, temp.Path().string());
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, "hello\n");
}
#endif

// The argument text is split by the command-line convention, so a quoted
// value arrives as exactly one argument, whatever it holds.
TEST(CliRunner, ArgumentsArriveAsSplit) {
  const std::vector<std::string> values = {
      "plain", "two words", "tab\there", "quote\"inside", "back\\slash", "trailing\\",
      "\\\\\"", "gr\xC3\xBC\xC3\x9F\x65 \xE2\x80\x94", "", "line\nbreak", "semi;colon $(x) `y` *"};
  std::string args = "args";
  std::string expected;
  for (const auto& value : values) {
    args += " " + QuoteArgument(value, true);
    expected += value + "\n";
  }
  TCall call = Call(args);
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, expected);

  call = Call("args  a\tb   \"c d\" e\\f \"g\\\"h\" i\\\\\"j k\"");
  EXPECT_EQ(call.Output, "a\nb\nc d\ne\\f\ng\"h\ni\\j k\n");
}

TEST(CliRunner, ThreadsGetTheirOwnOutput) {
  TCliRunner runner(kTool, fs::current_path().string());
  TWrongCalls wrong;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        std::string output;
        const bool ok = (t % 2 == 0)
                            ? runner.Run("out:" + id + " sleep:20 err:" + id, output)
                            : runner.RunStreaming("out:" + id + " sleep:20 err:" + id,
                                                  [](const std::string&) {}, output);
        wrong.Check("call " + id, ok, output, id + id);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.Text(), "");
}

// A child holds no other call's pipe. Quick calls run back to back on two
// threads while slow neighbours start; a neighbour that started while a quick
// call's pipe was open and kept its write end would hold that call for the
// neighbour's five seconds. Every quick call must still end at once.
TEST(CliRunner, SlowNeighbourDoesNotDelayACall) {
  TCliRunner runner(kTool, fs::current_path().string());
  std::atomic<bool> stop{false};
  std::atomic<int> quickCalls{0};
  TWrongCalls wrong;
  double longest[2] = {0, 0};
  std::vector<std::thread> quick;
  for (int t = 0; t < 2; ++t) {
    quick.emplace_back([&, t] {
      while (!stop) {
        const auto start = Clock::now();
        std::string output;
        const bool ok = runner.Run("out:q", output);
        wrong.Check("quick call", ok, output, "q");
        longest[t] = std::max(longest[t], SecondsSince(start));
        ++quickCalls;
      }
    });
  }
  while (quickCalls < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::vector<std::thread> slow;
  for (int i = 0; i < 4; ++i) {
    slow.emplace_back([&] {
      std::string output;
      const bool ok = runner.Run("sleep:5000 out:slow", output);
      wrong.Check("slow call", ok, output, "slow");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop = true;
  for (auto& thread : quick) thread.join();
  // A call held up by a neighbour would take the neighbour's whole 5 s; half
  // of that leaves room for a loaded machine (under Wine a start alone can
  // take a good part of a second) without hiding the fault.
  EXPECT_LT(std::max(longest[0], longest[1]), 2.5);
  for (auto& thread : slow) thread.join();
  EXPECT_EQ(wrong.Text(), "");
}

// Waits, without a time bound a loaded machine could break, until `done`.
template <typename Done>
bool EventuallyTrue(Done done, double seconds = 60) {
  const auto start = Clock::now();
  while (!done()) {
    if (SecondsSince(start) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A background process that the tool leaves behind, holding the pipe open,
// does not hold the call: the call ends shortly after the tool, with what the
// tool wrote, and the tool is reaped. The helper is not harmed either: its
// later write still finds a reader, and it goes on to make its file.
TEST(CliRunner, GrandchildHoldsThePipe) {
  TTempDir temp;
  const std::string marker = (temp.Path() / "helper-finished").string();
#ifndef _WIN32
  const int before = OpenDescriptors();
#endif
  const TCall call = Call("grandchild:6000:" + marker + " line:parent");
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, "parent\n");
  // The grace after the tool's end is a quarter of a second; a call held by
  // the helper would take its six seconds (under Wine each start alone can
  // take most of a second).
  EXPECT_LT(call.Seconds, 4.0);
  ExpectNoChildren();
  EXPECT_FALSE(fs::exists(marker)) << "the helper ended before the call";
  EXPECT_TRUE(EventuallyTrue([&] { return fs::exists(marker); })) << "the helper died at its write";
#ifndef _WIN32
  // Its pipe is closed once the helper has let go of it.
  EXPECT_TRUE(EventuallyTrue([&] { return OpenDescriptors() == before; }));
#endif
}

#ifndef _WIN32  // a process start under Wine alone takes longer than the grace
// Output that a helper writes soon after the tool's end still arrives.
TEST(CliRunner, OutputJustAfterTheToolsEndArrives) {
  const TCall call = Call("grandchild:50 line:parent");
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, "parent\ngrandchild done\n");
  ExpectNoChildren();
}

TEST(CliRunner, NoDescriptorLeaks) {
  const int before = OpenDescriptors();
  TCliRunner runner(kTool, fs::current_path().string());
  TCliRunner missing(kTool + ".missing", fs::current_path().string());
  std::string output;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(runner.Run("out:x", output));
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(missing.Run("out:x", output));
  EXPECT_EQ(OpenDescriptors(), before);
  ExpectNoChildren();
}

// A tool that closes its output and goes on working: the call still waits
// for its end, and the output stands as it was.
TEST(CliRunner, NeverEndsBeforeTheTool) {
  const TCall call = Call("line:closing close sleep:1000");
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, "closing\n");
  EXPECT_GE(call.Seconds, 0.9);
  ExpectNoChildren();
}

// A throwing progress procedure ends the call; the tool is not harmed: the
// rest of its output is read in the background, its later write succeeds and
// it finishes its work. Then the pipe is closed and the tool reaped.
TEST(CliRunner, ThrowingProgressLeavesNothingBehind) {
  TTempDir temp;
  const std::string marker = (temp.Path() / "tool-finished").string();
  const int before = OpenDescriptors();
  TCliRunner runner(kTool, fs::current_path().string());
  std::string output;
  EXPECT_THROW(runner.RunStreaming(
                   "out:a sleep:300 out:b touch:" + marker,
                   [](const std::string&) { throw std::runtime_error("stop"); }, output),
               std::runtime_error);
  EXPECT_EQ(output, "a");
  EXPECT_TRUE(EventuallyTrue([&] { return fs::exists(marker); })) << "the tool died at its write";
  EXPECT_TRUE(EventuallyTrue([&] { return OpenDescriptors() == before; }));
  EXPECT_TRUE(EventuallyTrue([] { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }));
}

// The tool gets standard input, output and error and nothing else, also
// where the program holds descriptors that are not close-on-exec (opened by
// a library, or passed on by whoever started the program).
TEST(CliRunner, ToolGetsOnlyTheStandardDescriptors) {
  const int devNull = ::open("/dev/null", O_RDONLY);
  int leakedPipe[2];
  ASSERT_EQ(::pipe(leakedPipe), 0);
  const int high = ::dup2(leakedPipe[0], 251);
  ASSERT_GE(devNull, 0);
  ASSERT_EQ(high, 251);
  const TCall call = Call("fds");
  ::close(devNull);
  ::close(leakedPipe[0]);
  ::close(leakedPipe[1]);
  ::close(high);
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, "fds: 0 1 2\n");
}

// Every signal starts at its default handling and none is blocked, however
// the program was started (under nohup, as a background job of a script)
// and whatever the calling thread blocks.
TEST(CliRunner, ToolStartsWithDefaultSignals) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved[4];
  const int ignored[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(::sigaction(ignored[i], &ignore, &saved[i]), 0);
  sigset_t block;
  sigset_t savedMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &savedMask), 0);
  const TCall call = Call("signals");
  ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
  for (int i = 0; i < 4; ++i) ::sigaction(ignored[i], &saved[i], nullptr);
  EXPECT_TRUE(call.Ok);
  EXPECT_EQ(call.Output, "ignored:\nblocked:\n");
}

// Started from a terminal, the program's tool has no controlling terminal:
// a prompt (git asking for a password) cannot open /dev/tty and wait there
// unseen. A child of the test takes a pseudo-terminal as its controlling
// terminal, checks that it can open /dev/tty itself, and runs the tool.
TEST(CliRunner, ToolHasNoControllingTerminal) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    std::string text;
    const int slave = ::setsid() < 0 ? -1 : ::open(terminal.c_str(), O_RDWR);  // becomes the terminal
    const int tty = ::open("/dev/tty", O_RDWR);
    if (slave < 0 || tty < 0) {
      text = "no terminal for the test";
    } else {
      std::string output;
      TCliRunner(kTool, "/").Run("tty", output);
      text = output;
    }
    if (::write(report[1], text.data(), text.size()) < 0) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  ::close(master);
  EXPECT_EQ(text, "tty: none\n");
}
#endif

}  // namespace
}  // namespace brenwick
