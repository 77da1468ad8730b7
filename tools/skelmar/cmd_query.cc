// workspace list and workspace status: what is on the portal, and how each
// node of a workspace stands on disk.
#include <string>

#include "tools/skelmar/clones.h"
#include "tools/skelmar/commands.h"
#include "tools/skelmar/git.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/workspace_here.h"

namespace brenwick::tool {
namespace {

// Splits "--json" from the other arguments.
bool TakeJsonFlag(const Args& args, Args* positional) {
  // "--json" may appear anywhere and more than once. Every other argument is appended to
  // positional in its original order, and positional is not cleared first, so callers pass an
  // empty vector and check its size afterwards.
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") json = true;
    else positional->push_back(a);
  }
  return json;
}

// Writes the values as one JSON array of strings in their order, each through WriteString; an
// empty vector gives [].
void WriteStrings(JsonWriter& writer, const std::vector<std::string>& values) {
  writer.StartArray();
  for (const std::string& v : values) WriteString(writer, v);
  writer.EndArray();
}

// Prints one JSON object: the workspace's id, name and local folder, then one object per node in
// workspace order. When folder is empty, because the workspace is not cloned, every node gets an
// empty path and the same default NodeState that ReadNodeState returns for a folder that is not a
// clone.
void PrintStatusJson(const PortalWorkspace& workspace, const std::string& folder) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("workspace");
  writer.StartObject();
  writer.Key("id");
  WriteString(writer, workspace.id);
  writer.Key("name");
  WriteString(writer, workspace.name);
  writer.Key("path");
  WriteString(writer, folder);
  writer.EndObject();
  writer.Key("nodes");
  writer.StartArray();
  for (const PortalNode& node : workspace.nodes) {
    // No git is run for an uncloned workspace: the path stays empty and the state is
    // default-built.
    std::string path = folder.empty() ? std::string() : NodeFolder(folder, node);
    NodeState state = path.empty() ? NodeState{} : ReadNodeState(path);
    writer.StartObject();
    writer.Key("id");
    WriteString(writer, node.id);
    writer.Key("name");
    WriteString(writer, node.name);
    writer.Key("path");
    WriteString(writer, path);
    writer.Key("branch");
    WriteString(writer, state.branch);
    writer.Key("missing");
    writer.Bool(state.missing);
    writer.Key("dirty");
    writer.Bool(state.dirty);
    writer.Key("ahead");
    writer.Int(state.ahead);
    writer.Key("behind");
    writer.Int(state.behind);
    writer.Key("deps");
    WriteStrings(writer, node.depends_on);
    writer.Key("actions");
    WriteStrings(writer, node.actions);
    // The "error" key appears only when git status failed in that clone, so readers must treat it
    // as optional.
    if (!state.error.empty()) {
      writer.Key("error");
      WriteString(writer, state.error);
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  PrintLine(std::string_view(buffer.GetString(), buffer.GetSize()));
}

// Prints a header line with id, name and folder (or "(not cloned)"), then one indented line per
// node. Every string that comes from the portal or from git passes through Plain before printing.
void PrintStatusText(const PortalWorkspace& workspace, const std::string& folder) {
  PrintLine(Plain(workspace.id) + "  " + Plain(workspace.name) + "  " +
            (folder.empty() ? std::string("(not cloned)") : Plain(folder)));
  for (const PortalNode& node : workspace.nodes) {
    NodeState state = folder.empty() ? NodeState{} : ReadNodeState(NodeFolder(folder, node));
    std::string line = "  " + Plain(node.id) + "  ";
    // A missing node prints only the word "missing". Otherwise the line reads like "  core-lib
    // main  dirty  ahead 2", followed by any git error.
    if (state.missing) {
      line += "missing";
    } else {
      line += Plain(state.branch) + (state.dirty ? "  dirty" : "  clean");
      // Zero counts are left out, so a node that is level with its upstream shows only its branch
      // and clean or dirty.
      if (state.ahead) line += "  ahead " + std::to_string(state.ahead);
      if (state.behind) line += "  behind " + std::to_string(state.behind);
      if (!state.error.empty()) line += "  error: " + Plain(state.error);
    }
    PrintLine(line);
  }
}

}  // namespace

// Needs a signed-in portal and stops with kExitFailed before printing anything if there is none.
// Text output gives one line per workspace with its node count; JSON output gives the same count
// as an integer.
int ListWorkspaces(const Args& args) {
  Args positional;
  bool json = TakeJsonFlag(args, &positional);
  if (!positional.empty()) {
    PrintError("usage: skelmar workspace list [--json]");
    return kExitUsage;
  }
  Portal portal;
  if (!OpenSignedInPortal(&portal)) return kExitFailed;
  if (!json) {
    for (const PortalWorkspace& w : portal.workspaces) {
      PrintLine(Plain(w.id) + "  " + Plain(w.name) + "  " + Count(static_cast<int>(w.nodes.size()), "node", "nodes"));
    }
    return kExitOk;
  }
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("workspaces");
  writer.StartArray();
  for (const PortalWorkspace& w : portal.workspaces) {
    writer.StartObject();
    writer.Key("id");
    WriteString(writer, w.id);
    writer.Key("name");
    WriteString(writer, w.name);
    writer.Key("nodes");
    writer.Int(static_cast<int>(w.nodes.size()));
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  PrintLine(std::string_view(buffer.GetString(), buffer.GetSize()));
  return kExitOk;
}

// With no ID, the workspace is the one the current folder belongs to. With an ID, it is looked up
// on the signed-in portal and its local folder is found through FindClone. An empty folder there
// is printed as not cloned.
int ShowStatus(const Args& args) {
  Args positional;
  bool json = TakeJsonFlag(args, &positional);
  if (positional.size() > 1) {
    PrintError("usage: skelmar workspace status [ID] [--json]");
    return kExitUsage;
  }
  const PortalWorkspace* workspace = nullptr;
  std::string folder;
  WorkspaceHere here;
  if (positional.empty()) {
    if (!OpenWorkspaceHere(&here)) return kExitFailed;
    workspace = here.workspace;
    folder = here.folder;
  } else {
    // In this branch only here.portal is filled in, and workspace points into it, so here must
    // outlive the printing below.
    if (!OpenSignedInPortal(&here.portal)) return kExitFailed;
    workspace = here.portal.FindWorkspace(positional[0]);
    if (!workspace) {
      PrintError("unknown workspace: " + Plain(positional[0]));
      return kExitFailed;
    }
    folder = FindClone(here.portal.folder, workspace->id);
  }
  if (json) PrintStatusJson(*workspace, folder);
  else PrintStatusText(*workspace, folder);
  return kExitOk;
}

}  // namespace brenwick::tool
