// Running git, and reading a node's state from it.
//
// git runs from PATH with an argument vector (no shell), with standard input
// from /dev/null and GIT_TERMINAL_PROMPT=0 so it never waits for a password
// the host could not type. Its output is either captured or passed straight
// through to ours, where the host sees git's progress as it comes.
#pragma once

#include <string>
#include <utility>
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

// Configuration given to one git run only, as `git -c NAME=VALUE` would, but
// through GIT_CONFIG_COUNT/GIT_CONFIG_KEY_n/GIT_CONFIG_VALUE_n so that any
// name is passed whole; git's own children (a submodule's status) inherit it.
using GitConfig = std::vector<std::pair<std::string, std::string>>;

// Runs `git ARGS...` in `folder`. `input`, when given, is written to git's
// standard input.
GitResult RunGit(const std::string& folder, const std::vector<std::string>& args, GitOutput output,
                 const std::string* input = nullptr, const GitConfig& config = {});

// For a git run that only reads the clone at `path` (status, diff), whose own
// configuration may come from an untrusted archive: a clone's .git/config can
// name commands that git runs while it merely reads, namely core.fsmonitor on
// every status, and the clean command of a filter driver for every file whose
// stat data changed (all of them, after unpacking). This turns fsmonitor off
// and empties every filter driver that the clone's own configuration (or a
// file it includes) defines; the user's global and system drivers stay.
// Callers also pass --no-textconv to diffs (textconv is the same kind of
// command) and --ignore-submodules=dirty, so git starts no status inside a
// submodule, whose configuration this does not read.
GitConfig ReadOnlyGitConfig(const std::string& path);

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
