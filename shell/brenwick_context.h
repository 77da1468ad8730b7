// The hosting context as the frame sees it: where the workspace is, which
// page to open and where the tool lies.
#pragma once

#include <string>

namespace brenwick {

class IBrenwickContext {
 public:
  virtual ~IBrenwickContext() = default;

  // The working directory of every run of the tool.
  virtual std::string WorkspacePath() = 0;
  // The address of the page that the browser opens.
  virtual std::string ViewUrl() = 0;
  // The full path of the command-line tool.
  virtual std::string CliPath() = 0;
};

}  // namespace brenwick
