/*
 * Checks that the context returns its values as given and builds the tool path from the running
 * program's folder. It also checks that with no folder known, a frame makes no tool runner,
 * reports the requested action as failed and shows that the tool was not found.
 */
#include "shell/standalone_context.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>

#include "cli/cli_name.h"
#include "operations/testing/frame_harness.h"

namespace brenwick {
namespace {

TEST(StandaloneContext, KeepsItsValuesAndFindsTheToolNextToTheProgram) {
  TStandaloneContext context("/start dir", "file:///app dir/workspace-graph.html");
  EXPECT_EQ(context.WorkspacePath(), "/start dir");
  EXPECT_EQ(context.ViewUrl(), "file:///app dir/workspace-graph.html");
#ifdef _WIN32
  wchar_t module[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
  const std::string self = std::filesystem::path(module).string();
  // Adding one to the separator's position keeps the trailing separator, as ProgramFolder does.
  const std::string folder = self.substr(0, self.find_last_of("\\/") + 1);
#else
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string folder = self.substr(0, self.rfind('/') + 1);
#endif
  EXPECT_EQ(ProgramFolder(), folder);
  EXPECT_EQ(context.CliPath(), folder + kCliFileName);
  // Each call works the path out anew, and two calls still agree.
  EXPECT_EQ(context.CliPath(), context.CliPath());
}

// Without the program's folder there is no tool path, and no tool runs: a
// bare name would be looked for in the workspace, a cloned repository.
TEST(StandaloneContext, NoProgramFolderNoToolRuns) {
  // This folder lookup always reports an unknown folder.
  TStandaloneContext context("/start dir", "", [] { return std::string(); });
  EXPECT_EQ(context.CliPath(), "");

  testing::THarnessOptions options;
  options.Activate = false;
  testing::TFrameHarness h({}, options);
  bool runnerMade = false;
  h.Frame = std::make_unique<TBrenwickFrame>(
      h.Browser, h.Status, TUiQueue::Process(),
      TBrenwickFrame::THooks{[&](const std::string&, const std::string&) -> std::shared_ptr<ICliRunner> {
                               runnerMade = true;
                               return nullptr;
                             },
                             nullptr});
  h.Frame->SetContext(
      std::make_shared<TStandaloneContext>(testing::WorkspaceFolder(), "", [] { return std::string(); }));
  h.Frame->Activate();
  EXPECT_FALSE(runnerMade);
  EXPECT_EQ(h.Frame->Cli(), nullptr);
  h.Frame->RunNodeAction("Build", "n1");
  h.Frame->RefreshStatus("");
  // The action fails at once with ok false instead of being run.
  EXPECT_EQ(h.Log.With("post:"),
            std::vector<std::string>{"{\"type\":\"result\",\"node\":\"n1\",\"action\":\"Build\",\"ok\":false}"});
  EXPECT_EQ(h.Log.LastStatus(), std::string("  ") + kCliFileName + " not found next to the app");
  h.Settle();
  EXPECT_TRUE(h.Calls().empty());
}

}  // namespace
}  // namespace brenwick
