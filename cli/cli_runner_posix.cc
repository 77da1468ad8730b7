// Placeholder until the POSIX process layer lands.
#include "cli/cli_runner.h"

namespace brenwick {

TCliRunner::TCliRunner(std::string AExePath, std::string AWorkDir)
    : FExePath(std::move(AExePath)), FWorkDir(std::move(AWorkDir)) {}

bool TCliRunner::Run(const std::string& AArgs, std::string& AOutput) {
  return RunStreaming(AArgs, nullptr, AOutput);
}

bool TCliRunner::RunStreaming(const std::string&, const ProgressProc&, std::string& AOutput) {
  AOutput.clear();
  return false;
}

}  // namespace brenwick
