// What every workspace command starts from: the portal, a valid session,
// and (for most commands) the workspace cloned in the current folder.
#pragma once

#include <string>

#include "tools/skelmar/portal.h"

namespace brenwick::tool {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct WorkspaceHere {
  Portal portal;
  const PortalWorkspace* workspace = nullptr;
  std::string folder;  // canonical workspace folder
};

// Loads the portal and checks the session. On failure prints why and
// returns false; not being signed in is reported with the login hint.
bool OpenSignedInPortal(Portal* portal);

// The above, then the workspace cloned in the current folder. Its failure
// message names neither the login nor a token: the host takes those words
// to mean that the user must sign in.
bool OpenWorkspaceHere(WorkspaceHere* here);

std::string NodeFolder(const std::string& workspace_folder, const PortalNode& node);

}  // namespace brenwick::tool
