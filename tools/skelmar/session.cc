/*
 * Saves, loads and removes the JSON sign-in record in the user's configuration folder, and decides
 * whether a loaded portal still accepts it. SaveSession writes the portal folder, the token hash
 * and the scopes; LoadSession reads them back. IsSignedIn combines LoadSession with the portal's
 * current token list, so the session file alone never grants access.
 */
#include "tools/skelmar/session.h"

#include <glib/gstdio.h>
#include <rapidjson/document.h>

#include <algorithm>

#include "tools/skelmar/output.h"
#include "tools/skelmar/user_files.h"

namespace brenwick::tool {

std::string SessionFile() { return JoinPath(ConfigFolder(), "session.json"); }

bool SaveSession(const Session& session, std::string* error) {
  // The private folder is made before the file is written, and the file itself gets mode 0600.
  if (!MakePrivateFolder(ConfigFolder(), error)) return false;
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("portal");
  WriteString(writer, session.portal_folder);
  writer.Key("token_sha256");
  WriteString(writer, session.token_sha256);
  writer.Key("scopes");
  writer.StartArray();
  for (const std::string& scope : session.scopes) WriteString(writer, scope);
  writer.EndArray();
  writer.EndObject();
  return WriteWholeFile(SessionFile(), std::string(buffer.GetString(), buffer.GetSize()) + "\n", 0600, error);
}

bool LoadSession(Session* session) {
  std::string text;
  if (!ReadWholeFile(SessionFile(), &text)) return false;
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  if (doc.HasParseError() || !doc.IsObject()) return false;
  auto portal = doc.FindMember("portal");
  auto hash = doc.FindMember("token_sha256");
  // Both the portal and the hash must be strings, or the file counts as no session. A missing or
  // malformed scopes array just leaves scopes empty.
  if (portal == doc.MemberEnd() || !portal->value.IsString() || hash == doc.MemberEnd() || !hash->value.IsString())
    return false;
  session->portal_folder = portal->value.GetString();
  session->token_sha256 = hash->value.GetString();
  session->scopes.clear();
  auto scopes = doc.FindMember("scopes");
  if (scopes != doc.MemberEnd() && scopes->value.IsArray()) {
    for (const auto& s : scopes->value.GetArray()) {
      if (s.IsString()) session->scopes.emplace_back(s.GetString());
    }
  }
  return true;
}

// Returns false as well when there was no session file to remove.
bool RemoveSession() { return g_remove(SessionFile().c_str()) == 0; }

bool IsSignedIn(const Portal& portal) {
  Session session;
  // The scopes stored in the session are not consulted. The read scope is checked on the portal's
  // current token entry, so taking that scope away on the portal ends the session.
  if (!LoadSession(&session) || session.portal_folder != portal.folder) return false;
  const PortalToken* token = portal.FindTokenHash(session.token_sha256);
  return token && std::find(token->scopes.begin(), token->scopes.end(), kReadScope) != token->scopes.end();
}

std::string NotSignedInMessage() {
  return "not signed in to the portal: run skelmar login --token skm_... with a manifest:read token first";
}

}  // namespace brenwick::tool
