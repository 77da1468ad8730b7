// workspace update and workspace commit: the same step in every cloned node,
// then one "Summary:" line, which is what the host shows.
#include <string>

#include "tools/skelmar/commands.h"
#include "tools/skelmar/git.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/workspace_here.h"

namespace brenwick::tool {
namespace {

// The progress prefix of each node line: step 3 of 6 gives "[3/6] ".
std::string Counter(int step, int total) {
  return "[" + std::to_string(step) + "/" + std::to_string(total) + "] ";
}

}  // namespace

// Runs a fast-forward pull in each cloned node, in workspace order. Each node is counted in
// exactly one of updated, current, refused or missing. Only a refused pull makes the exit status a
// failure; nodes that are not cloned are reported but do not.
int UpdateWorkspace(const Args& args) {
  if (!args.empty()) {
    PrintError("usage: skelmar workspace update");
    return kExitUsage;
  }
  WorkspaceHere here;
  if (!OpenWorkspaceHere(&here)) return kExitFailed;
  const int total = static_cast<int>(here.workspace->nodes.size());
  int updated = 0, current = 0, refused = 0, missing = 0, step = 0;
  for (const PortalNode& node : here.workspace->nodes) {
    std::string path = NodeFolder(here.folder, node);
    // The step counts every node, cloned or not, so the counters always run from 1 to total.
    std::string counter = Counter(++step, total);
    if (!IsClone(path)) {
      PrintLine(counter + Plain(node.id) + " is not cloned");
      ++missing;
      continue;
    }
    PrintLine(counter + "pulling " + Plain(node.id) + " ...");
    // Whether anything came in is read from HEAD, not from git's wording.
    std::string before = HeadCommit(path);
    // With --ff-only, a branch that has diverged makes git fail instead of merging, and that is
    // counted as refused. Pass-through sends git's own progress straight to the terminal.
    GitResult r = RunGit(path, {"pull", "--ff-only"}, GitOutput::kPassThrough);
    if (!r.ok()) {
      ++refused;
      PrintError(Plain(node.id) + ": pull refused (the branch has diverged, or git failed)");
    } else if (HeadCommit(path) != before) {
      ++updated;
    } else {
      ++current;
    }
  }
  std::string summary = "Summary: " + std::to_string(updated) + " updated, " + std::to_string(current) +
                        " already up to date, " + std::to_string(refused) + " refused";
  // The not-cloned part is added only when there is at least one.
  if (missing) summary += ", " + std::to_string(missing) + " not cloned";
  PrintLine(summary);
  return refused ? kExitFailed : kExitOk;
}

// Stages everything in each dirty node and commits it with the same message. Nodes that are
// missing or clean are counted and skipped without printing a counter line.
int CommitWorkspace(const Args& args) {
  if (args.size() != 2 || (args[0] != "-m" && args[0] != "--message")) {
    PrintError("usage: skelmar workspace commit -m MESSAGE");
    return kExitUsage;
  }
  const std::string& message = args[1];
  WorkspaceHere here;
  if (!OpenWorkspaceHere(&here)) return kExitFailed;
  // The message is checked only after the workspace opens, so a missing workspace is reported
  // first. The empty-message failure still ends with a "Summary:" line.
  if (message.empty()) {
    PrintLine("Summary: nothing committed: the commit message is empty");
    return kExitFailed;
  }
  const int total = static_cast<int>(here.workspace->nodes.size());
  int committed = 0, clean = 0, failed = 0, missing = 0, step = 0;
  for (const PortalNode& node : here.workspace->nodes) {
    std::string path = NodeFolder(here.folder, node);
    std::string counter = Counter(++step, total);
    // Dirty means status listed at least one entry, untracked files included, and "add --all" then
    // stages those too.
    NodeState state = ReadNodeState(path);
    if (state.missing) {
      ++missing;
      continue;
    }
    if (!state.dirty) {
      ++clean;
      continue;
    }
    PrintLine(counter + "committing " + Plain(node.id) + " ...");
    GitResult add = RunGit(path, {"add", "--all"}, GitOutput::kCapture);
    // Verbatim: the message is kept byte for byte (git only ends it with a
    // line break), with no stripping of blanks, '#' lines or empty lines.
    GitResult commit = add.ok() ? RunGit(path, {"commit", "--quiet", "--cleanup=verbatim", "-m", message},
                                         GitOutput::kCapture)
                                : add;
    // When add fails, its own result stands in for the commit, so the error printed is add's last
    // error line.
    if (commit.ok()) {
      ++committed;
    } else {
      ++failed;
      PrintError(Plain(node.id) + ": commit failed: " + Plain(commit.LastErrorLine()));
    }
  }
  // The failed and not-cloned parts appear only when nonzero; the without-changes count is always
  // shown.
  std::string summary = "Summary: committed " + Count(committed, "node", "nodes");
  if (failed) summary += ", " + std::to_string(failed) + " failed";
  summary += ", " + std::to_string(clean) + " without changes";
  if (missing) summary += ", " + std::to_string(missing) + " not cloned";
  PrintLine(summary);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace brenwick::tool
