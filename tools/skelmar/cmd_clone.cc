// workspace clone ID: every node of the workspace into the current folder.
//
// The host shows the latest line that begins with "[" while the clone runs,
// and the last "Summary:" line at the end. git's own progress goes straight
// through (its steps end in lone carriage returns), between our lines.
#include <string>

#include "tools/skelmar/clones.h"
#include "tools/skelmar/commands.h"
#include "tools/skelmar/git.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/portal.h"
#include "tools/skelmar/workspace_here.h"
#include "tools/skelmar/user_files.h"

namespace brenwick::tool {

int CloneWorkspace(const Args& args) {
  // The host shows the summary line when the clone ends, so a clone that
  // cannot start says why in one.
  if (args.size() != 1) {
    PrintError("usage: skelmar workspace clone ID");
    PrintLine("Summary: nothing cloned: give one workspace id");
    return kExitUsage;
  }
  Portal portal;
  if (!OpenSignedInPortal(&portal)) return kExitFailed;
  const PortalWorkspace* workspace = portal.FindWorkspace(args[0]);
  if (!workspace) {
    PrintError("unknown workspace: " + Plain(args[0]));
    PrintLine("Summary: nothing cloned: the portal has no workspace " + Plain(args[0]));
    return kExitFailed;
  }
  std::string folder = CurrentFolder();
  CloneMarker existing;
  if (ReadMarker(folder, &existing) && existing.workspace_id != workspace->id) {
    PrintError("this folder already holds the workspace " + Plain(existing.workspace_id) +
               "; clone into another folder");
    PrintLine("Summary: nothing cloned: this folder already holds the workspace " + Plain(existing.workspace_id));
    return kExitFailed;
  }
  // The marker and the record go first, so a clone cut short still shows as
  // this workspace with its missing nodes.
  std::string error;
  if (!WriteMarker(folder, {portal.folder, workspace->id}, &error) ||
      !RememberClone(portal.folder, workspace->id, folder, &error)) {
    PrintError(Plain(error));
    return kExitFailed;
  }

  const int total = static_cast<int>(workspace->nodes.size());
  int cloned = 0, present = 0, failed = 0, step = 0;
  for (const PortalNode& node : workspace->nodes) {
    std::string counter = "[" + std::to_string(++step) + "/" + std::to_string(total) + "] ";
    std::string path = NodeFolder(folder, node);
    if (IsClone(path)) {
      PrintLine(counter + Plain(node.id) + " is already cloned");
      ++present;
      continue;
    }
    PrintLine(counter + "cloning " + Plain(node.id) + " ...");
    GitResult r = RunGit(folder, {"clone", "--progress", "--", CloneSource(portal, node), node.id},
                         GitOutput::kPassThrough);
    if (r.ok()) {
      ++cloned;
    } else {
      ++failed;
      PrintError("cloning " + Plain(node.id) + " failed: " + Plain(r.LastErrorLine()));
    }
  }

  std::string summary = "Summary: cloned " + (failed ? std::to_string(cloned) + " of " : std::string()) +
                        Count(failed ? total - present : cloned, "node", "nodes") + " into " + Plain(folder);
  if (present) summary += ", " + std::to_string(present) + " already there";
  if (failed) summary += ", " + std::to_string(failed) + " failed";
  PrintLine(summary);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace brenwick::tool
