// The portal: a folder that stands for the product's web portal.
//
//   workspaces.json  {"workspaces":[{"id","name","nodes":[{"id","name","url",
//                     "depends_on":[ids],"actions":[names]}]}]}
//   tokens.json      {"tokens":[{"sha256":hex,"scopes":[...]}]}
//
// Access tokens are "skm_" followed by 32 letters or digits. The portal keeps
// only their SHA-256, so reading its files does not give anyone a token.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenwick::tool {

inline constexpr std::string_view kTokenPrefix = "skm_";
inline constexpr int kTokenBodyLength = 32;
inline constexpr std::string_view kReadScope = "manifest:read";

struct PortalNode {
  std::string id;  // also the node's folder name inside a workspace folder
  std::string name;
  std::string url;
  std::vector<std::string> depends_on;
  std::vector<std::string> actions;
};

struct PortalWorkspace {
  std::string id;
  std::string name;
  std::vector<PortalNode> nodes;
};

struct PortalToken {
  std::string sha256;
  std::vector<std::string> scopes;
};

struct Portal {
  std::string folder;
  std::vector<PortalWorkspace> workspaces;
  std::vector<PortalToken> tokens;

  const PortalWorkspace* FindWorkspace(std::string_view id) const;
  const PortalToken* FindTokenHash(std::string_view sha256) const;
};

// Reads the portal in `folder`. On failure `error` says why, in plain words.
bool LoadPortal(const std::string& folder, Portal* portal, std::string* error);

// True for "skm_" followed by exactly 32 ASCII letters or digits.
bool IsTokenShaped(std::string_view token);

// Lower-case hexadecimal SHA-256 of the token's bytes.
std::string HashToken(std::string_view token);

// A node id is used as a folder name; only a plain name is accepted, so that a
// portal entry cannot point the tool outside the workspace folder.
bool IsSafeNodeId(std::string_view id);

// The address git is given for a node: local paths (relative ones against
// the portal folder) become file:// URLs, so that git streams its progress
// instead of silently hard-linking.
std::string CloneSource(const Portal& portal, const PortalNode& node);

}  // namespace brenwick::tool
