// Running git, and reading a node's state from it.
//
// git runs from PATH with an argument vector (no shell), with standard input
// from /dev/null and GIT_TERMINAL_PROMPT=0 so it never waits for a password
// the host could not type. Its output is either captured or passed straight
// through to ours, where the host sees git's progress as it comes.
#pragma once

#include <string>
#include <vector>

namespace brenwick::tool {

enum class GitOutput { kCapture, kPassThrough };

struct GitResult {
  bool started = false;
  int exit_code = -1;
  std::string out;    // captured standard output (kCapture only)
  std::string err;    // captured standard error (kCapture only)
  std::string error;  // why git could not be started

  bool ok() const { return started && exit_code == 0; }
  // The last non-empty line of git's error output, or of the start error.
  std::string LastErrorLine() const;
};

// The fields of git's -z output, which ends each field with a zero byte.
std::vector<std::string> NulFields(const std::string& out);

// Runs `git ARGS...` in `folder`. `input`, when given, is written to git's
// standard input.
GitResult RunGit(const std::string& folder, const std::vector<std::string>& args, GitOutput output,
                 const std::string* input = nullptr);

struct NodeState {
  bool missing = true;
  std::string branch;  // "" when missing, "HEAD" when detached
  bool dirty = false;  // staged, unstaged or untracked changes
  int ahead = 0;       // commits against the upstream branch, as last fetched
  int behind = 0;
  std::string error;   // set when git could not read the clone
};

// True when `path` holds a git clone (a .git folder or file).
bool IsClone(const std::string& path);

NodeState ReadNodeState(const std::string& path);

// The commit HEAD names, or "" when there is none.
std::string HeadCommit(const std::string& path);

}  // namespace brenwick::tool
