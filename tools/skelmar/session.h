// The user's sign-in, kept between runs of the tool.
//
// $XDG_CONFIG_HOME/skelmar/session.json (0600 in a 0700 folder) holds the
// portal folder, the SHA-256 of the token and its scopes; never the token.
// A session counts only while the portal it was made for still lists that
// token with the read scope, so revoking a token on the portal signs out.
#pragma once

#include <string>
#include <vector>

#include "tools/skelmar/portal.h"

namespace brenwick::tool {

struct Session {
  std::string portal_folder;
  std::string token_sha256;
  std::vector<std::string> scopes;
};

std::string SessionFile();

bool SaveSession(const Session& session, std::string* error);
bool LoadSession(Session* session);
bool RemoveSession();

// True when the saved session belongs to `portal` and its token is still valid there.
bool IsSignedIn(const Portal& portal);

// The line printed when a command needs a session. It names the login
// command, which is how the host knows to offer its sign-in field.
std::string NotSignedInMessage();

}  // namespace brenwick::tool
