// The runner's part that is the same on every platform; starting the tool
// and reading its output are in cli_runner_posix.cc and cli_runner_win32.cc.
#include "cli/cli_runner.h"

#include <utility>

namespace brenwick {

TCliRunner::TCliRunner(std::string AExePath, std::string AWorkDir)
    : FExePath(std::move(AExePath)), FWorkDir(std::move(AWorkDir)) {}

bool TCliRunner::Run(const std::string& AArgs, std::string& AOutput) { return RunStreaming(AArgs, nullptr, AOutput); }

bool TCliRunner::RunStreaming(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput) {
  AOutput.clear();
  // The arguments reach the system as C strings: a zero byte would cut them
  // short (a commit message cut in half), and the tool would run with a value
  // nobody gave. Such a text is refused whole; nothing starts.
  if (AArgs.find('\0') != std::string::npos) return false;
  // No path, no tool: an empty path must not become the working folder or a
  // bare name looked up there.
  if (FExePath.empty()) return false;
  return RunTool(AArgs, AOnProgress, AOutput);
}

}  // namespace brenwick
