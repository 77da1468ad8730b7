/*
 * Tests StartHostView by letting the fake browser, the fake status line and the THostStart hooks
 * all append to one event log, then comparing that log with the expected order. Also tests
 * CurrentFolder's trailing separator. TStartFolder moves the process into a folder for one scope
 * and restores the old folder on destruction, because StartHostView takes the current folder as
 * the workspace.
 */
#include "shell/host_start.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "text/wide.h"
#else
#include <unistd.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_name.h"
#include "operations/testing/frame_harness.h"
#include "operations/testing/test_env.h"
#include "shell/browser_data_folder.h"
#include "shell/current_folder.h"
#include "shell/standalone_context.h"

namespace brenwick {
namespace {

using testing::TEventLog;
using testing::TRecordingBrowser;
using testing::TRecordingStatus;

bool ChangeFolder(const std::string& folder) {
#ifdef _WIN32
  return SetCurrentDirectoryW(ToWide(folder).c_str()) != 0;
#else
  return chdir(folder.c_str()) == 0;
#endif
}

// Runs the test from `folder` and goes back afterwards.
class TStartFolder {
 public:
  // The old folder is read before the change. A failed change only fails the expectation, and the
  // test goes on.
  explicit TStartFolder(const std::string& folder) : FBefore(CurrentFolder()) { EXPECT_TRUE(ChangeFolder(folder)); }
  ~TStartFolder() { ChangeFolder(FBefore); }

 private:
  const std::string FBefore;
};

TEST(StartHostView, BuildsTheViewFromTheProgramFolderAndTheStartFolderInOrder) {
  // The browser's data folder goes into a cache folder of the test's own.
  const std::string cache = testing::MakeTempFolder("skelmar-start-cache-");
#ifdef _WIN32
  testing::SetEnv("TMP", cache);
  testing::SetEnv("TEMP", cache);
#else
  testing::SetEnv("XDG_CACHE_HOME", cache);
#endif
  // The spaces and the '#' in the name check that such a folder reaches the runner unchanged.
  const std::string start = testing::MakeTempFolder("skelmar start #1 ");
  TStartFolder inStart(start);

  TEventLog log;
  TRecordingBrowser browser(log);
  TRecordingStatus status(log);
  std::string toolPath, toolFolder;
  THostStart how;
  // Logs the path it is asked for and returns a fixed address, so the navigate entry shows that
  // this result reached the browser.
  how.FileAddress = [&log](const std::string& path) {
    log.Events.push_back("address-of:" + path);
    return std::string("file:///the/page");
  };
  how.Connect = [&log](TBrenwickFrame&) { log.Events.push_back("connect"); };
  how.Hooks.CreateRunner = [&](const std::string& exe, const std::string& folder) -> std::shared_ptr<ICliRunner> {
    log.Events.push_back("runner");
    toolPath = exe;
    toolFolder = folder;
    return std::make_shared<testing::TScenarioRunner>(std::vector<testing::TScenarioRule>{}, folder);
  };

  TUiQueue queue;
  const std::unique_ptr<TBrenwickFrame> view = StartHostView(browser, status, how, queue);

  // The status line is set when the frame is created, Connect runs before the page address is
  // formed, and navigation comes last.
  const std::vector<std::string> expected = {
      "status:  ready",
      "connect",
      "address-of:" + ProgramFolder() + kPageFileName,
      "runner",
      "folder:" + BrowserDataFolder().Path,
      "navigate:file:///the/page",
  };
  EXPECT_EQ(log.Events, expected);
  EXPECT_EQ(toolPath, ProgramFolder() + kCliFileName);
  EXPECT_TRUE(testing::SamePath(toolFolder, start)) << toolFolder << " vs " << start;
  ASSERT_NE(view, nullptr);
  EXPECT_NE(view->Cli(), nullptr);
}

TEST(CurrentFolder, KeepsTheSeparatorOnlyAtTheRoot) {
  const std::string folder = testing::MakeTempFolder("skelmar-cwd-");
  {
    TStartFolder in(folder);
    const std::string here = CurrentFolder();
    EXPECT_TRUE(testing::SamePath(here, folder)) << here;
    EXPECT_NE(here.back(), '/');
    EXPECT_NE(here.back(), '\\');
  }
#ifdef _WIN32
  const std::string root = "C:\\";
#else
  const std::string root = "/";
#endif
  TStartFolder atRoot(root);
  EXPECT_EQ(CurrentFolder(), root);
}

}  // namespace
}  // namespace brenwick
