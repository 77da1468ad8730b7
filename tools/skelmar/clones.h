// Where each workspace was cloned.
//
// Two records, written at every clone: a marker in the workspace folder,
// <folder>/.skelmar/workspace.json {"portal","workspace"}, which tells which
// workspace a folder holds; and the user's list of clone folders,
// $XDG_STATE_HOME/skelmar/clones.json {"clones":[{"portal","workspace","path"}]},
// which tells where a workspace id lives. The latest clone of an id wins.
#pragma once

#include <string>

namespace brenwick::tool {

struct CloneMarker {
  std::string portal_folder;
  std::string workspace_id;
};

std::string MarkerFile(const std::string& workspace_folder);

bool ReadMarker(const std::string& workspace_folder, CloneMarker* marker);
bool WriteMarker(const std::string& workspace_folder, const CloneMarker& marker, std::string* error);

// Remembers that `workspace_id` of `portal_folder` was cloned into `path`.
bool RememberClone(const std::string& portal_folder, const std::string& workspace_id, const std::string& path,
                   std::string* error);

// The folder where the workspace was cloned last, or "" when it never was.
std::string FindClone(const std::string& portal_folder, const std::string& workspace_id);

}  // namespace brenwick::tool
