// The context of the stand-alone host: the workspace folder and the page
// address are fixed at start; the tool lies next to the program.
#pragma once

#include <functional>
#include <string>

#include "shell/brenwick_context.h"

namespace brenwick {

// The folder of the running program file, with its trailing separator, or
// the empty string when the system does not tell.
std::string ProgramFolder();

class TStandaloneContext final : public IBrenwickContext {
 public:
  // `AProgramFolder` tells the program's folder (tests give their own).
  TStandaloneContext(std::string AWorkspace, std::string AUrl,
                     std::function<std::string()> AProgramFolder = ProgramFolder);

  std::string WorkspacePath() override;
  std::string ViewUrl() override;
  // Worked out anew on every call, so nothing about the program's location
  // is remembered. Empty when the program's folder is unknown: a bare tool
  // name would be looked for in the workspace, a cloned repository, whose
  // "skelmar" anybody could have committed. No tool runs then.
  std::string CliPath() override;

 private:
  const std::string FWorkspace;
  const std::string FUrl;
  const std::function<std::string()> FProgramFolder;
};

}  // namespace brenwick
