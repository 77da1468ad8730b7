#include "tools/testtool/scenario_mode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#endif

#include "tools/testtool/scenario_format.h"

namespace {

using brenwick::testing::TScenarioRule;

void WriteAll(const char* data, size_t size) {
  std::fwrite(data, 1, size, stdout);
  std::fflush(stdout);
}

void LogCall(const std::vector<std::string>& args) {
  const char* logPath = std::getenv("SKELMAR_TESTTOOL_LOG");
  if (!logPath || !*logPath) return;
  std::error_code ignored;
  const std::string cwd = std::filesystem::current_path(ignored).string();
  const std::string line = brenwick::testing::FormatCallLogLine(args, cwd);
  // Append mode and one write of the whole line: lines of tools running at
  // once do not mix.
  if (std::FILE* log = std::fopen(logPath, "ab")) {
    std::setvbuf(log, nullptr, _IOFBF, line.size() + 1);
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
  }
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
  const char* scenarioPath = std::getenv("SKELMAR_TESTTOOL_SCENARIO");
  if (!scenarioPath || !*scenarioPath) return false;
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
