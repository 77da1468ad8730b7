// The tool's commands. Each takes the arguments after its own words and
// returns the process's exit status.
#pragma once

#include <string>
#include <vector>

namespace brenwick::tool {

using Args = std::vector<std::string>;

int Login(const Args& args);           // login --token T
int Logout(const Args& args);          // logout
int ListWorkspaces(const Args& args);  // workspace list [--json]
int ShowStatus(const Args& args);      // workspace status [ID] [--json]
int CloneWorkspace(const Args& args);  // workspace clone ID
int UpdateWorkspace(const Args& args); // workspace update
int CommitWorkspace(const Args& args); // workspace commit -m MSG
int ShowDiff(const Args& args);        // workspace diff [--json]
int RunNodeAction(const std::string& action, const Args& args);  // workspace ACTION
int MakeDemoPortal(const Args& args);  // demo-portal DIR

// True for the node actions this tool can run.
bool IsKnownNodeAction(const std::string& action);
std::string KnownNodeActions();  // "fetch, log"

}  // namespace brenwick::tool
