#include "tools/testtool/scenario_mode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tools/testtool/scenario_format.h"

namespace {

using brenwick::testing::TScenarioRule;

void WriteAll(const char* data, size_t size) {
  std::fwrite(data, 1, size, stdout);
  std::fflush(stdout);
}

// The path a variable names; empty when unset. Windows: read as UTF-16, as
// the C runtime's narrow copy is in the ANSI code page, which need not hold
// every character of a path.
std::filesystem::path PathFromEnvironment(const char* name) {
#ifdef _WIN32
  const std::wstring wideName(name, name + std::strlen(name));  // the names are ASCII
  std::wstring value(GetEnvironmentVariableW(wideName.c_str(), nullptr, 0), L'\0');
  if (value.empty()) return {};
  value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size())));
  return value;
#else
  const char* value = std::getenv(name);
  return value ? value : "";
#endif
}

void LogCall(const std::vector<std::string>& args) {
  const std::filesystem::path logPath = PathFromEnvironment("SKELMAR_TESTTOOL_LOG");
  if (logPath.empty()) return;
  std::error_code ignored;
  const std::string cwd = std::filesystem::current_path(ignored).string();
  const std::string line = brenwick::testing::FormatCallLogLine(args, cwd);
  // Append mode and one write of the whole line: lines of tools running at
  // once do not mix. On Windows neither the C runtime's append mode nor Wine's
  // append-only handles place concurrent writes safely, so the line is written
  // at the end under an exclusive lock; an open that loses a race is retried.
#ifdef _WIN32
  HANDLE log = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && log == INVALID_HANDLE_VALUE; ++attempt) {
    log = CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) Sleep(10);
  }
  if (log != INVALID_HANDLE_VALUE) {
    OVERLAPPED whole{};
    if (LockFileEx(log, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      SetFilePointer(log, 0, nullptr, FILE_END);
      DWORD written = 0;
      WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      UnlockFileEx(log, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(log);
  }
#else
  if (std::FILE* log = std::fopen(logPath.c_str(), "ab")) {
    std::setvbuf(log, nullptr, _IOFBF, line.size() + 1);
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
  }
#endif
}

void Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Answer(const TScenarioRule& rule, const std::vector<std::string>& args) {
  // Whole repeats go out in large writes so big outputs cost little here.
  std::vector<std::string> pieces(1);
  for (char c : brenwick::testing::ReplyFor(rule, args)) {
    if (c == brenwick::testing::kPieceBreak) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  if (pieces.size() == 1 && rule.Repeat > 1) {
    Sleep(rule.DelayMs);
    std::string block;
    const size_t perBlock = pieces[0].empty() ? 1 : std::max<size_t>(1, (1 << 20) / pieces[0].size());
    for (size_t left = rule.Repeat; left > 0;) {
      const size_t n = std::min(left, perBlock);
      block.clear();
      for (size_t i = 0; i < n; ++i) block += pieces[0];
      WriteAll(block.data(), block.size());
      left -= n;
    }
    return;
  }
  for (size_t r = 0; r < rule.Repeat; ++r) {
    for (const std::string& piece : pieces) {
      Sleep(rule.DelayMs);
      WriteAll(piece.data(), piece.size());
    }
  }
}

}  // namespace

bool RunScenarioMode(int argc, char** argv, int& exitStatus) {
  const std::filesystem::path scenarioPath = PathFromEnvironment("SKELMAR_TESTTOOL_SCENARIO");
  if (scenarioPath.empty()) return false;
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the reply's bytes exactly
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  LogCall(args);
  std::ifstream in(scenarioPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto rules = brenwick::testing::ParseScenario(text.str());
  exitStatus = 0;
  if (const TScenarioRule* rule = brenwick::testing::FindRule(rules, args)) {
    Answer(*rule, args);
    exitStatus = rule->Exit;
  }
  return true;
}
