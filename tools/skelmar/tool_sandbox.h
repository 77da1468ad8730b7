// A private world for running the built skelmar tool in tests: its own home
// and XDG folders, a portal, a git identity, and temporary folders that go
// away with it. The tool and git run as children with an argument vector.
#pragma once

#include <string>
#include <vector>

namespace brenwick::tool::testing {

struct RunResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error as one stream, as the host reads it
};

class ToolSandbox {
 public:
  // `portal` is the SKELMAR_PORTAL folder; empty for a portal inside the sandbox.
  explicit ToolSandbox(const std::string& portal = "");
  ~ToolSandbox();
  ToolSandbox(const ToolSandbox&) = delete;
  ToolSandbox& operator=(const ToolSandbox&) = delete;

  const std::string& root() const { return root_; }
  const std::string& portal() const { return portal_; }
  std::string ConfigFolder() const { return root_ + "/config"; }
  std::string StateFolder() const { return root_ + "/state"; }

  // A new empty folder inside the sandbox.
  std::string MakeFolder(const std::string& name) const;

  // Runs the tool in `folder` with `args` (argv[1...]).
  RunResult Tool(const std::string& folder, const std::vector<std::string>& args) const;
  // Runs git in `folder`; fails the current test when git fails.
  std::string Git(const std::string& folder, const std::vector<std::string>& args) const;

 private:
  RunResult Run(const std::string& folder, const std::vector<std::string>& argv) const;

  std::string root_;
  std::string portal_;
  std::vector<std::string> env_;
};

// The token from the output of demo-portal ("" when there is none). Checks
// quietly: that output is never shown, since it holds the token.
std::string TokenOf(const RunResult& demo_portal);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
void RemoveTree(const std::string& path);

}  // namespace brenwick::tool::testing
