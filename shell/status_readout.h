// A test-only readout of the status line, the same on every platform: when
// the environment variable SKELMAR_IDE_TEST_STATUS_FILE names a file, every
// text the status line shows is appended to it as one line. End-to-end tests
// read the status line through it; a normal run never sets the variable.
#pragma once

#include <string>

namespace brenwick {

class TStatusReadout {
 public:
  static constexpr const char* kVariable = "SKELMAR_IDE_TEST_STATUS_FILE";

  // Reads the variable once.
  TStatusReadout();

  // Appends `text` and a line feed when the readout is on; otherwise nothing.
  void Append(const std::string& text) const;

 private:
  std::string FPath;  // UTF-8
};

}  // namespace brenwick
