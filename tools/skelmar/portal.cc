/*
 * Loads the portal folder's two JSON files into a Portal and provides the token and node-id checks
 * the commands rely on. LoadPortal parses workspaces.json and then tokens.json, stopping at the
 * first failure with an error in plain words. ReadWorkspaces copies each field through
 * StringMember and StringArrayMember, which turn absent or mistyped members into empty values
 * instead of errors. FindWorkspace and FindTokenHash are linear searches that return the first
 * match or null, and CloneSource turns a node's url into the address git is given.
 */
#include "tools/skelmar/portal.h"

#include <glib.h>
#include <rapidjson/document.h>

#include "tools/skelmar/user_files.h"

namespace brenwick::tool {
namespace {

using rapidjson::Value;

// Gives "" when the member is absent or not a string, so a caller cannot tell a missing field from
// an empty one.
std::string StringMember(const Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

// Items that are not strings are skipped rather than failing the read: ["a", 1, "b"] yields {"a",
// "b"}, and a missing array yields an empty list.
std::vector<std::string> StringArrayMember(const Value& object, const char* name) {
  std::vector<std::string> result;
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsArray()) return result;
  for (const Value& item : it->value.GetArray()) {
    if (item.IsString()) result.emplace_back(item.GetString(), item.GetStringLength());
  }
  return result;
}

// A file that parses but is not an object, such as a bare array, fails with the same message as
// text that is not JSON.
bool ParseFile(const std::string& path, rapidjson::Document* doc, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  doc->Parse(text.data(), text.size());
  if (doc->HasParseError() || !doc->IsObject()) {
    *error = path + " is not a JSON object";
    return false;
  }
  return true;
}

bool ReadWorkspaces(const Value& root, std::vector<PortalWorkspace>* out, std::string* error) {
  auto list = root.FindMember("workspaces");
  if (list == root.MemberEnd() || !list->value.IsArray()) {
    *error = "workspaces.json has no \"workspaces\" array";
    return false;
  }
  for (const Value& w : list->value.GetArray()) {
    // A workspace that is not an object, or has an empty id, is dropped without an error. One node
    // with an unusable id, by contrast, fails the whole load.
    if (!w.IsObject()) continue;
    PortalWorkspace workspace;
    workspace.id = StringMember(w, "id");
    workspace.name = StringMember(w, "name");
    if (workspace.id.empty()) continue;
    auto nodes = w.FindMember("nodes");
    if (nodes != w.MemberEnd() && nodes->value.IsArray()) {
      for (const Value& n : nodes->value.GetArray()) {
        if (!n.IsObject()) continue;
        PortalNode node;
        node.id = StringMember(n, "id");
        node.name = StringMember(n, "name");
        node.url = StringMember(n, "url");
        node.depends_on = StringArrayMember(n, "depends_on");
        node.actions = StringArrayMember(n, "actions");
        // An empty or missing node id fails here too, because IsSafeNodeId rejects the empty
        // string.
        if (!IsSafeNodeId(node.id)) {
          *error = "workspace " + workspace.id + " has a node whose id is not a plain folder name: " + node.id;
          return false;
        }
        workspace.nodes.push_back(std::move(node));
      }
    }
    out->push_back(std::move(workspace));
  }
  return true;
}

}  // namespace

const PortalWorkspace* Portal::FindWorkspace(std::string_view id) const {
  for (const PortalWorkspace& w : workspaces) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

const PortalToken* Portal::FindTokenHash(std::string_view sha256) const {
  for (const PortalToken& t : tokens) {
    if (t.sha256 == sha256) return &t;
  }
  return nullptr;
}

bool LoadPortal(const std::string& folder, Portal* portal, std::string* error) {
  // The folder is recorded before any check, so it is set even when loading fails.
  portal->folder = folder;
  if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
    *error = "no portal at " + folder + " (set SKELMAR_PORTAL, or create one with: skelmar demo-portal DIR)";
    return false;
  }
  rapidjson::Document workspaces;
  if (!ParseFile(JoinPath(folder, "workspaces.json"), &workspaces, error)) return false;
  if (!ReadWorkspaces(workspaces, &portal->workspaces, error)) return false;

  rapidjson::Document tokens;
  if (!ParseFile(JoinPath(folder, "tokens.json"), &tokens, error)) return false;
  auto list = tokens.FindMember("tokens");
  // A missing or non-array "tokens" member leaves the token list empty without an error, unlike a
  // missing "workspaces" array.
  if (list != tokens.MemberEnd() && list->value.IsArray()) {
    for (const Value& t : list->value.GetArray()) {
      if (!t.IsObject()) continue;
      // Entries without a sha256 are dropped. An entry with no scopes is kept, but IsSignedIn will
      // not accept it because it lacks the read scope.
      PortalToken token{StringMember(t, "sha256"), StringArrayMember(t, "scopes")};
      if (!token.sha256.empty()) portal->tokens.push_back(std::move(token));
    }
  }
  return true;
}

bool IsTokenShaped(std::string_view token) {
  // Length is checked first: with a 4-byte prefix and a 32-byte body, only 36-byte inputs go on. A
  // trailing blank (37 bytes) or a dropped character (35 bytes) fails here, and the prefix
  // comparison is case-sensitive.
  if (token.size() != kTokenPrefix.size() + kTokenBodyLength || !token.starts_with(kTokenPrefix)) return false;
  for (char c : token.substr(kTokenPrefix.size())) {
    // g_ascii_isalnum accepts only ASCII letters and digits, so any byte of a multibyte character
    // fails the check.
    if (!g_ascii_isalnum(c)) return false;
  }
  return true;
}

std::string HashToken(std::string_view token) {
  // glib returns a newly allocated lower-case hex digest, 64 characters for SHA-256, which is
  // copied and then freed.
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(token.data()),
                                           token.size());
  std::string result(hex);
  g_free(hex);
  return result;
}

bool IsSafeNodeId(std::string_view id) {
  // A leading dot rules out ".", ".." and hidden names, and a leading dash rules out names that
  // begin like a command-line option. The loop then allows only letters, digits, '-', '_' and '.',
  // so no slash can appear.
  if (id.empty() || id.front() == '.' || id.front() == '-') return false;
  for (char c : id) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

std::string CloneSource(const Portal& portal, const PortalNode& node) {
  if (node.url.find("://") != std::string::npos || node.url.empty()) return node.url;
  // scp-like "host:path" addresses are left to git; a colon before any slash marks one.
  size_t colon = node.url.find(':');
  // For "host:repo.git" the colon is at 4 and find('/') returns npos, which is larger than any
  // index, so the address goes to git as it is. For "repos/a:b" the slash at 5 precedes the colon
  // at 7, so it is treated as a path.
  if (colon != std::string::npos && node.url.find('/') > colon) return node.url;
  // A relative url is joined to the portal folder: "repos/x.git" in a portal at /p becomes
  // /p/repos/x.git before it is made canonical.
  std::string path = g_path_is_absolute(node.url.c_str()) ? node.url : JoinPath(portal.folder, node.url);
  gchar* uri = g_filename_to_uri(CanonicalPath(path).c_str(), nullptr, nullptr);
  // When glib cannot build a file URI, the plain path is returned instead.
  if (!uri) return path;
  std::string result(uri);
  g_free(uri);
  return result;
}

}  // namespace brenwick::tool
