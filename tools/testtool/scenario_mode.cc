#include "tools/testtool/scenario_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/testtool/scenario_format.h"

namespace {

using brenwick::testing::TScenarioRule;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the reader has gone: nothing left to do
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void LogCall(const std::vector<std::string>& args) {
  const char* logPath = std::getenv("SKELMAR_TESTTOOL_LOG");
  if (!logPath || !*logPath) return;
  std::string cwd(4096, '\0');
  if (!getcwd(cwd.data(), cwd.size())) cwd.clear();
  cwd.resize(cwd.find('\0') == std::string::npos ? cwd.size() : cwd.find('\0'));
  const std::string line = brenwick::testing::FormatCallLogLine(args, cwd);
  // One write with O_APPEND: lines of tools running at once do not mix.
  int fd = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  WriteAll(fd, line.data(), line.size());
  close(fd);
}

void Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Answer(const TScenarioRule& rule) {
  // Whole repeats go out in large writes so big outputs cost little here.
  std::vector<std::string> pieces(1);
  for (char c : rule.Reply) {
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
      WriteAll(1, block.data(), block.size());
      left -= n;
    }
    return;
  }
  for (size_t r = 0; r < rule.Repeat; ++r) {
    for (const std::string& piece : pieces) {
      Sleep(rule.DelayMs);
      WriteAll(1, piece.data(), piece.size());
    }
  }
}

}  // namespace

bool RunScenarioMode(int argc, char** argv, int& exitStatus) {
  const char* scenarioPath = std::getenv("SKELMAR_TESTTOOL_SCENARIO");
  if (!scenarioPath || !*scenarioPath) return false;
  std::vector<std::string> args(argv + 1, argv + argc);
  LogCall(args);
  std::ifstream in(scenarioPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto rules = brenwick::testing::ParseScenario(text.str());
  exitStatus = 0;
  if (const TScenarioRule* rule = brenwick::testing::FindRule(rules, args)) {
    Answer(*rule);
    exitStatus = rule->Exit;
  }
  return true;
}
