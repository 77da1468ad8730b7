// The program's end on Windows: a tool still writing when the program ends
// finishes unharmed, and only the reader's own start takes the reader role.
//
// The reader is the program's own file started again, so here it is this
// test's file: its main serves that role first, as the program's does. The
// program that ends is this file too, started in a role of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "cli/cli_runner.h"
#include "cli/output_keeper.h"
#include "text/wide.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;

const std::string kTool = SKELMAR_TESTTOOL_PATH;
// Set for the child that plays the program: its value is the file the
// tool makes once it has finished.
constexpr wchar_t kProgramRole[] = L"OUTPUT_KEEPER_TEST_PROGRAM_MARKER";
constexpr wchar_t kReaderVariable[] = L"SKELMAR_HANDED_OVER_OUTPUTS";

// The program: starts a tool, and once the tool has written its first line
// hands the outputs over and ends, as the program does when its window
// closes. The tool then writes a mebibyte (more than the pipe holds, so a
// write with nobody reading would wait for ever) and a last line, and only
// then makes its file; a write that fails ends it before that.
int ProgramThatEndsWhileAToolRuns(const std::string& marker) {
  TCliRunner runner(kTool, fs::temp_directory_path().string());
  std::mutex lock;
  std::condition_variable changed;
  bool wrote = false;
  std::thread([&] {
    std::string output;
    runner.RunStreaming(
        "line:first sleep:4000 big:1 line:last touch:" + marker,
        [&](const std::string&) {
          std::lock_guard<std::mutex> hold(lock);
          wrote = true;
          changed.notify_all();
        },
        output);
  }).detach();
  {
    std::unique_lock<std::mutex> hold(lock);
    if (!changed.wait_for(hold, std::chrono::seconds(30), [&] { return wrote; })) return 2;
  }
  HandOverOutputsAtExit();
  // Ends at once with the tool's call still reading, as the program does.
  ExitProcess(0);
}

std::wstring OwnFile() {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, length);
}

bool EventuallyTrue(const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return false;
    Sleep(50);
  }
  return true;
}

TEST(OutputKeeper, AToolStillWritingWhenTheProgramEndsFinishes) {
  std::random_device random;
  const fs::path marker = fs::temp_directory_path() / ("keeper-test-" + std::to_string(random()));
  ASSERT_TRUE(SetEnvironmentVariableW(kProgramRole, marker.wstring().c_str()));
  std::wstring commandLine = L"\"" + OwnFile() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(kProgramRole, nullptr);
  ASSERT_TRUE(started) << GetLastError();
  CloseHandle(process.hThread);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, 0u);
  EXPECT_FALSE(fs::exists(marker)) << "the tool finished before the program ended";
  EXPECT_TRUE(EventuallyTrue([&] { return fs::exists(marker); })) << "a write after the program's end failed";
  std::error_code ignored;
  fs::remove(marker, ignored);
}

// An ordinary start with the variable set, whatever its value, is no
// reader: it goes on, and the variable has left its environment.
TEST(OutputKeeper, OnlyInheritedPipeServerEndsMakeAReader) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  // A server end this process made itself, not inheritable.
  HANDLE server = CreateNamedPipeW(L"\\\\.\\pipe\\keeper-test-own", PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0,
                                   nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const auto number = [](HANDLE h) { return std::to_wstring(reinterpret_cast<std::uintptr_t>(h)); };
  const std::wstring values[] = {L"", L"0", L"12345678", L"x", number(event), number(writeEnd),
                                 number(server), number(readEnd) + L",", number(readEnd) + L"," + number(event),
                                 L"-" + number(readEnd), L" " + number(readEnd)};
  for (const std::wstring& value : values) {
    SCOPED_TRACE(ToUtf8(value));
    ASSERT_TRUE(SetEnvironmentVariableW(kReaderVariable, value.c_str()));
    ServeHandedOverOutputsIfAsked();
    EXPECT_EQ(GetEnvironmentVariableW(kReaderVariable, nullptr, 0), 0u);
  }
  // Without the variable, nothing at all happens.
  ServeHandedOverOutputsIfAsked();
  for (HANDLE h : {event, readEnd, writeEnd, server}) CloseHandle(h);
}

}  // namespace
}  // namespace brenwick

int main(int argc, char** argv) {
  brenwick::ServeHandedOverOutputsIfAsked();
  wchar_t marker[32768];
  if (const DWORD length = GetEnvironmentVariableW(brenwick::kProgramRole, marker, 32768); length > 0) {
    SetEnvironmentVariableW(brenwick::kProgramRole, nullptr);
    return brenwick::ProgramThatEndsWhileAToolRuns(brenwick::ToUtf8(std::wstring_view(marker, length)));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
