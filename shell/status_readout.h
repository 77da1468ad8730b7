// Test-only readouts, the same on every platform: when the environment
// variable SKELMAR_IDE_TEST_STATUS_FILE names a file, every text the status
// line shows is appended to it as one line; when SKELMAR_IDE_TEST_WORKSPACE_FILE
// does, the workspace folder is, once, at start. End-to-end tests read the
// status line and the workspace through them (under Wine, where no browser
// runs and so the tool never does, the workspace readout is the only witness
// of the folder a start took); a normal run never sets the variables.
#pragma once

#include <string>

namespace brenwick {

class TStatusReadout {
 public:
  static constexpr const char* kVariable = "SKELMAR_IDE_TEST_STATUS_FILE";
  static constexpr const char* kWorkspaceVariable = "SKELMAR_IDE_TEST_WORKSPACE_FILE";

  // Reads the variable once.
  explicit TStatusReadout(const char* AVariable = kVariable);

  // Whether the variable names a file.
  bool IsOn() const { return !FPath.empty(); }

  // Appends `text` and a line feed when the readout is on; otherwise nothing.
  void Append(const std::string& text) const;

 private:
  std::string FPath;  // UTF-8
};

}  // namespace brenwick
