// login --token T, and logout.
//
// The host counts a sign-in as done when the output holds the word
// "successful", so that word appears on success only; no other line of the
// login command (and no path, which could hold anything) may contain it.
#include <algorithm>

#include "tools/skelmar/commands.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/portal.h"
#include "tools/skelmar/session.h"
#include "tools/skelmar/user_files.h"
#include "tools/skelmar/workspace_here.h"

namespace brenwick::tool {

int Login(const Args& args) {
  if (args.size() != 2 || args[0] != "--token") {
    PrintError("usage: skelmar login --token TOKEN");
    return kExitUsage;
  }
  const std::string& token = args[1];
  Portal portal;
  std::string error;
  if (!LoadPortal(PortalFolder(), &portal, &error)) {
    PrintLine("Login rejected: no portal could be read (set SKELMAR_PORTAL to the portal folder).");
    return kExitFailed;
  }
  if (!IsTokenShaped(token)) {
    PrintLine("Login rejected: the token is malformed; portal tokens are skm_ followed by 32 letters or digits.");
    return kExitFailed;
  }
  Session session{portal.folder, HashToken(token), {}};
  const PortalToken* known = portal.FindTokenHash(session.token_sha256);
  if (!known) {
    PrintLine("Login rejected: the portal does not know this token.");
    return kExitFailed;
  }
  if (std::find(known->scopes.begin(), known->scopes.end(), kReadScope) == known->scopes.end()) {
    PrintLine("Login rejected: the token lacks the manifest:read scope.");
    return kExitFailed;
  }
  session.scopes = known->scopes;
  if (!SaveSession(session, &error)) {
    PrintLine("Login rejected: the session could not be saved.");
    PrintError(Plain(error));
    return kExitFailed;
  }
  std::string scopes;
  for (const std::string& s : session.scopes) scopes += (scopes.empty() ? "" : " ") + Plain(s);
  PrintLine("Login successful (scopes: " + scopes + ").");
  return kExitOk;
}

int Logout(const Args& args) {
  if (!args.empty()) {
    PrintError("usage: skelmar logout");
    return kExitUsage;
  }
  PrintLine(RemoveSession() ? "Signed out." : "Not signed in.");
  return kExitOk;
}

}  // namespace brenwick::tool
