/*
 * Shared start-up for workspace commands: OpenSignedInPortal loads the portal from PortalFolder
 * and checks the session, and OpenWorkspaceHere then reads the clone marker of the current folder
 * and looks up its workspace on the portal. Each step prints its own error and returns false, so
 * callers only turn false into an exit status.
 */
#include "tools/skelmar/workspace_here.h"

#include "tools/skelmar/clones.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/session.h"
#include "tools/skelmar/user_files.h"

namespace brenwick::tool {

bool OpenSignedInPortal(Portal* portal) {
  std::string error;
  if (!LoadPortal(PortalFolder(), portal, &error)) {
    PrintError(Plain(error));
    return false;
  }
  if (!IsSignedIn(*portal)) {
    PrintError(NotSignedInMessage());
    return false;
  }
  return true;
}

bool OpenWorkspaceHere(WorkspaceHere* here) {
  if (!OpenSignedInPortal(&here->portal)) return false;
  here->folder = CurrentFolder();
  CloneMarker marker;
  if (!ReadMarker(here->folder, &marker)) {
    PrintError("no workspace is cloned in this folder; clone one with: skelmar workspace clone ID");
    return false;
  }
  here->workspace = here->portal.FindWorkspace(marker.workspace_id);
  if (!here->workspace) {
    PrintError("the workspace cloned in this folder (" + Plain(marker.workspace_id) + ") is not on the portal");
    return false;
  }
  return true;
}

// A node's folder is the node id directly under the workspace folder.
std::string NodeFolder(const std::string& workspace_folder, const PortalNode& node) {
  return JoinPath(workspace_folder, node.id);
}

}  // namespace brenwick::tool
