#include "shell/standalone_context.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>

#include "cli/cli_name.h"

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
  const std::string folder = self.substr(0, self.find_last_of("\\/") + 1);
#else
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string folder = self.substr(0, self.rfind('/') + 1);
#endif
  EXPECT_EQ(ProgramFolder(), folder);
  EXPECT_EQ(context.CliPath(), folder + kCliFileName);
  EXPECT_EQ(context.CliPath(), context.CliPath());
}

}  // namespace
}  // namespace brenwick
