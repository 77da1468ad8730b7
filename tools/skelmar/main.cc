// skelmar: the stand-in command-line tool. See commands.h for the commands.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/skelmar/commands.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/workspace_here.h"

namespace brenwick::tool {
namespace {

// Help goes to standard output with kExitOk, while a bare call prints the same text to standard
// error with kExitUsage, so only an explicit help request counts as success.
constexpr const char* kUsage =
    "usage: skelmar COMMAND\n"
    "  login --token TOKEN        sign in with an access token from the portal\n"
    "  logout                     forget the sign-in\n"
    "  workspace list [--json]    the workspaces on the portal\n"
    "  workspace status [ID] [--json]\n"
    "                             the nodes of the workspace cloned here, or of ID\n"
    "  workspace clone ID         clone every node of ID into this folder\n"
    "  workspace update           git pull --ff-only in every node\n"
    "  workspace commit -m MSG    commit the changes of every node\n"
    "  workspace diff [--json]    the changes of every node\n"
    "  workspace fetch | log      node actions\n"
    "  demo-portal DIR            create a demo portal in DIR and print its token\n"
    "The portal folder is $SKELMAR_PORTAL, else $XDG_DATA_HOME/skelmar/portal.\n";

// Any word other than the six fixed commands goes to RunNodeAction, which decides whether it names
// a known action. An empty, mistyped or odd word is therefore still judged there and never fails
// here.
int Workspace(const Args& args) {
  if (args.empty()) {
    PrintError("missing workspace command (list, status, clone, update, commit, diff, " + KnownNodeActions() + ")");
    return kExitUsage;
  }
  const std::string& command = args[0];
  Args rest(args.begin() + 1, args.end());
  if (command == "list") return ListWorkspaces(rest);
  if (command == "status") return ShowStatus(rest);
  if (command == "clone") return CloneWorkspace(rest);
  if (command == "update") return UpdateWorkspace(rest);
  if (command == "commit") return CommitWorkspace(rest);
  if (command == "diff") return ShowDiff(rest);
  return RunNodeAction(command, rest);
}

// The first argument selects the command and the rest are passed on unchanged. An unknown command
// is echoed through Plain, so braces or line breaks typed by the host cannot break its line and
// JSON reading.
int Main(const Args& args) {
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string& command = args[0];
  Args rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "login") return Login(rest);
  if (command == "logout") return Logout(rest);
  if (command == "workspace") return Workspace(rest);
  if (command == "demo-portal") return MakeDemoPortal(rest);
  PrintError("unknown command: " + Plain(command) + " (try skelmar --help)");
  return kExitUsage;
}

}  // namespace
}  // namespace brenwick::tool

int main(int argc, char** argv) {
  // The host reads our output through a pipe; line buffering keeps our lines
  // in order with the output of the git processes we start.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // argv[0] is skipped, so Main and every command see only the words after the program name.
  return brenwick::tool::Main(brenwick::tool::Args(argv + 1, argv + argc));
}
