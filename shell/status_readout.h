// Test-only readouts, the same on every platform: when the environment
// variable SKELMAR_IDE_TEST_STATUS_FILE names a file, every text the status
// line shows is appended to it as one line; when SKELMAR_IDE_TEST_WORKSPACE_FILE
// does, the workspace folder is, once, at start. End-to-end tests read the
// status line and the workspace through them (under Wine, where no browser
// runs and so the tool never does, the workspace readout is the only witness
// of the folder a start took); a normal run never sets the variables.
//
// A readout is in the released program, so it is kept harmless:
// - the program takes its variables out of its environment first thing
//   (Take), so the tool and anything else it starts never sees them;
// - the file is opened by a writer thread of the readout's own, so a slow
//   file or a pipe never holds up the caller (the user-interface thread);
// - it is never opened through a symbolic link (POSIX: O_NOFOLLOW; Windows:
//   a reparse point is refused), is made readable and writable by this user
//   alone (POSIX: 0600; Windows: a protected DACL with one entry, the user),
//   and is not inherited by programs this one starts.
#pragma once

#include <memory>
#include <string>

namespace brenwick {

class TStatusReadout {
 public:
  static constexpr const char* kVariable = "SKELMAR_IDE_TEST_STATUS_FILE";
  static constexpr const char* kWorkspaceVariable = "SKELMAR_IDE_TEST_WORKSPACE_FILE";

  // Removes `AVariable` from the process's environment and keeps its value
  // for the readouts made for it later. Called at the start of the program,
  // before any thread runs, for both variables above.
  static void Take(const char* AVariable);

  // The program's readout for `AVariable`, made on first use and never
  // ended: its writer may still wait for the file (a pipe nobody reads yet)
  // when the window closes, and neither the window nor the program's end
  // waits for it.
  static const TStatusReadout& ForProcess(const char* AVariable);

  // The file: the value taken for `AVariable`, else the variable's value now.
  explicit TStatusReadout(const char* AVariable = kVariable);
  // Writes what is still queued, then ends the writer.
  ~TStatusReadout();
  TStatusReadout(const TStatusReadout&) = delete;
  TStatusReadout& operator=(const TStatusReadout&) = delete;

  // Whether the variable names a file.
  bool IsOn() const { return FWriter != nullptr; }

  // Queues `text` and a line feed for the file when the readout is on;
  // otherwise nothing. Never waits for the file.
  void Append(const std::string& text) const;

 private:
  class TWriter;
  std::unique_ptr<TWriter> FWriter;
};

}  // namespace brenwick
