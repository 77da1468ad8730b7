// workspace ACTION: the node actions, run in every cloned node that offers
// the action on the portal.
//
// The host shows only the first line, so each action runs to the end first
// and then prints a one-line account of what happened, with the details of
// each node after it.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/skelmar/commands.h"
#include "tools/skelmar/git.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/workspace_here.h"

namespace brenwick::tool {
namespace {

constexpr int kLogLength = 5;

struct NodeOutcome {
  bool ok = false;
  std::vector<std::string> lines;  // details shown under the node's id
};

// git fetch, then how far the node's branch now is behind its upstream.
NodeOutcome Fetch(const std::string& path, int* behind_total) {
  NodeOutcome outcome;
  GitResult r = RunGit(path, {"fetch", "--prune", "--quiet"}, GitOutput::kCapture);
  if (!r.ok()) {
    outcome.lines.push_back("fetch failed: " + r.LastErrorLine());
    return outcome;
  }
  outcome.ok = true;
  NodeState state = ReadNodeState(path);
  if (state.behind) {
    ++*behind_total;
    outcome.lines.push_back(Count(state.behind, "new commit", "new commits") + " to pull");
  } else {
    outcome.lines.push_back("nothing new to pull");
  }
  return outcome;
}

NodeOutcome Log(const std::string& path) {
  NodeOutcome outcome;
  GitResult r = RunGit(path, {"log", "--oneline", "--no-decorate", "--no-color", "-n", std::to_string(kLogLength)},
                       GitOutput::kCapture);
  if (!r.ok()) {
    outcome.lines.push_back("log failed: " + r.LastErrorLine());
    return outcome;
  }
  outcome.ok = true;
  size_t pos = 0;
  while (pos < r.out.size()) {
    size_t end = r.out.find('\n', pos);
    if (end == std::string::npos) end = r.out.size();
    if (end > pos) outcome.lines.push_back(r.out.substr(pos, end - pos));
    pos = end + 1;
  }
  return outcome;
}

}  // namespace

bool IsKnownNodeAction(const std::string& action) { return action == "fetch" || action == "log"; }

std::string KnownNodeActions() { return "fetch, log"; }

int RunNodeAction(const std::string& action, const Args& args) {
  if (!IsKnownNodeAction(action)) {
    PrintError("unknown action: " + Plain(action) + " (this tool runs " + KnownNodeActions() + ")");
    return kExitUsage;
  }
  if (!args.empty()) {
    PrintError("usage: skelmar workspace " + action);
    return kExitUsage;
  }
  WorkspaceHere here;
  if (!OpenWorkspaceHere(&here)) return kExitFailed;

  int offered = 0, done = 0, failed = 0, missing = 0, behind = 0;
  std::vector<std::string> details;
  for (const PortalNode& node : here.workspace->nodes) {
    if (std::find(node.actions.begin(), node.actions.end(), action) == node.actions.end()) continue;
    ++offered;
    std::string path = NodeFolder(here.folder, node);
    if (!IsClone(path)) {
      ++missing;
      continue;
    }
    NodeOutcome outcome = action == "fetch" ? Fetch(path, &behind) : Log(path);
    ++(outcome.ok ? done : failed);
    details.push_back(Plain(node.id) + ":");
    for (const std::string& line : outcome.lines) details.push_back("  " + ValidUtf8(line));
  }

  std::string first;
  if (offered == 0) {
    first = action + ": no node of this workspace offers this action";
  } else if (action == "fetch") {
    first = "fetch: fetched " + Count(done, "node", "nodes");
    if (done) first += ", " + std::to_string(behind) + " with new commits";
  } else {
    first = "log: the last " + std::to_string(kLogLength) + " commits of " + Count(done, "node", "nodes");
  }
  if (failed) first += ", " + std::to_string(failed) + " failed";
  if (missing) first += ", " + std::to_string(missing) + " not cloned";
  PrintLine(first);
  for (const std::string& line : details) PrintLine(line);
  return failed || offered == 0 ? kExitFailed : kExitOk;
}

}  // namespace brenwick::tool
