// Runs the command-line tool as a hidden child process and collects its
// output. One runner serves every worker thread; calls may overlap freely.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace brenwick {

// Called on the calling thread after every piece of output, with the whole
// output so far (not the new piece alone); never when the tool wrote nothing.
using ProgressProc = std::function<void(const std::string& output)>;

class ICliRunner {
 public:
  virtual ~ICliRunner() = default;

  // Runs the tool with the argument text and returns whether it could be
  // started. True means the output has ended and the child has been reaped;
  // it says nothing about the tool's exit status. False leaves AOutput empty.
  // An argument text that holds a zero byte is refused: false, and no tool
  // starts, since the system would cut the arguments at that byte.
  virtual bool Run(const std::string& AArgs, std::string& AOutput) = 0;
  virtual bool RunStreaming(const std::string& AArgs, const ProgressProc& AOnProgress,
                            std::string& AOutput) = 0;
};

// The platform's runner for the tool at AExePath, run in AWorkDir.
class TCliRunner final : public ICliRunner {
 public:
  TCliRunner(std::string AExePath, std::string AWorkDir);

  // On Windows, a false because the system refused a step of starting the
  // tool leaves that step's error code as the calling thread's last error
  // (GetLastError).
  bool Run(const std::string& AArgs, std::string& AOutput) override;
  bool RunStreaming(const std::string& AArgs, const ProgressProc& AOnProgress,
                    std::string& AOutput) override;

  const std::string& ExePath() const { return FExePath; }
  const std::string& WorkDir() const { return FWorkDir; }

 private:
  // The platform's part (cli_runner_posix.cc, cli_runner_win32.cc): starts
  // the tool and reads its output into AOutput, which comes in empty.
  bool RunTool(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput);

  const std::string FExePath;
  const std::string FWorkDir;
};

}  // namespace brenwick
