// What the runner guarantees on Windows beyond the shared cases: only its own
// handles reach the child, and output is read in the ANSI code page with a
// character split between two reads decoded whole. The code-page tests name
// the code page they need; CTest runs them under Wine with a matching LANG.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "cli/cli_runner.h"

namespace brenwick {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kTool = SKELMAR_TESTTOOL_PATH;

std::string RunTool(const std::string& args) {
  std::string output = "stale";
  EXPECT_TRUE(TCliRunner(kTool, std::filesystem::current_path().string()).Run(args, output));
  return output;
}

// A call whose write end is still inheritable (between its pipe's creation and
// its child's start) must not leak into a child that another call starts.
// Here the decoy plays that write end: a tool started while the decoy is open
// and inheritable must not hold it, or the decoy's reader would wait for that
// tool to end.
TEST(CliRunnerOnWindows, AnotherCallsInheritableHandleIsNotInherited) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE decoyRead = nullptr, decoyWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&decoyRead, &decoyWrite, &inheritable, 0));

  TCliRunner runner(kTool, std::filesystem::current_path().string());
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread slow([&] {
    std::string output;
    runner.RunStreaming("out:started sleep:3000", [&](const std::string&) { SetEvent(started); }, output);
  });
  ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);

  CloseHandle(decoyWrite);
  const auto start = Clock::now();
  char byte = 0;
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(decoyRead, &byte, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);

  slow.join();
  CloseHandle(decoyRead);
  CloseHandle(started);
}

TEST(CliRunnerOnWindows, NoHandleLeaks) {
  TCliRunner runner(kTool, std::filesystem::current_path().string());
  TCliRunner missing(kTool + ".missing", std::filesystem::current_path().string());
  std::string output;
  ASSERT_TRUE(runner.Run("out:x", output));  // first-use allocations out of the count
  DWORD before = 0, after = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(runner.Run("out:x", output));
  for (int i = 0; i < 20; ++i) ASSERT_FALSE(missing.Run("out:x", output));
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
  EXPECT_EQ(after, before);
}

// A tool that the system will not start leaves the system's reason as the
// thread's last error, past the cleanup of the failed call.
TEST(CliRunnerOnWindows, NotStartedLeavesTheSystemsErrorCode) {
  const std::filesystem::path here = std::filesystem::current_path();
  const struct {
    const char* name;
    std::string exe;
    std::string workDir;
    DWORD error;
  } cases[] = {
      {"no file", (here / "missing.exe").string(), here.string(), ERROR_FILE_NOT_FOUND},
      {"working folder missing", kTool, (here / "gone").string(), ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    std::string output;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(TCliRunner(c.exe, c.workDir).Run("out:x", output)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

// The three UTF-8 bytes of an em dash, read in code page 1252, are three
// characters: U+00E2, U+20AC and U+201D.
TEST(CliRunnerOnWindows, CodePage1252ReadsEachByte) {
  ASSERT_EQ(GetACP(), 1252u) << "run with LANG=C.UTF-8 or en_US.UTF-8 under Wine";
  EXPECT_EQ(RunTool("hex:E28094"), "\xC3\xA2\xE2\x82\xAC\xE2\x80\x9D");
  EXPECT_EQ(RunTool("hex:E2 sleep:100 hex:8094"), "\xC3\xA2\xE2\x82\xAC\xE2\x80\x9D");
  EXPECT_EQ(RunTool("hex:61006263"), std::string("a\0bc", 4));
}

// Shift JIS: a lead byte and its trail byte arrive in two pieces and still
// make one character, also where the trail byte is an ASCII code (5C, the
// backslash, in "ソ").
TEST(CliRunnerOnWindows, CodePage932SplitCharacterArrivesWhole) {
  ASSERT_EQ(GetACP(), 932u) << "run with LANG=ja_JP.UTF-8 under Wine";
  const struct {
    const char* args;
    std::string output;
  } cases[] = {
      {"hex:82A0", "\xE3\x81\x82"},                               // あ in one piece
      {"hex:82 sleep:150 hex:A0", "\xE3\x81\x82"},                // あ split
      {"out:x hex:83 sleep:150 hex:5C out:y", "x\xE3\x82\xBDy"},  // ソ split before its 5C
      {"hex:82", "\xE3\x83\xBB"},                                 // a lone lead byte at the end
  };
  for (const auto& c : cases) EXPECT_EQ(RunTool(c.args), c.output) << c.args;
}

}  // namespace
}  // namespace brenwick
