// The frame itself: its start state, activation, and its page calls.
#include "view/brenwick_frame.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "operations/testing/frame_harness.h"
#include "operations/testing/test_env.h"
#include "shell/browser_data_folder.h"

namespace brenwick {
namespace {

using testing::TEventLog;

class TCountingContext final : public IBrenwickContext {
 public:
  std::string WorkspacePath() override {
    Asked.push_back("WorkspacePath");
    return "/ws";
  }
  std::string ViewUrl() override {
    Asked.push_back("ViewUrl");
    return "file:///app/workspace-graph.html";
  }
  std::string CliPath() override {
    Asked.push_back("CliPath");
    return "/nowhere/skelmar";
  }
  std::vector<std::string> Asked;
};

// The browser's data folder goes into the cache folder (POSIX:
// XDG_CACHE_HOME; Windows: the temporary folder, TMP), here a private one.
#ifdef _WIN32
const char* const kCacheVariables[] = {"TMP", "TEMP"};
#else
const char* const kCacheVariables[] = {"XDG_CACHE_HOME"};
#endif

struct FrameTest : ::testing::Test {
  void SetUp() override {
    cache = TempFolder("skelmar-cache-");
    for (const char* name : kCacheVariables) Override(name, cache.string());
#ifndef _WIN32
    std::filesystem::remove(cache);  // made by BrowserDataFolder, with its mode
#endif
  }
  // Also after a failed assertion: the variables as they were, the folders gone.
  void TearDown() override {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      const auto& [name, value] = *it;
      if (value) {
        testing::SetEnv(name, *value);
      } else {
        testing::UnsetEnv(name);
      }
    }
    for (const auto& folder : folders) std::filesystem::remove_all(folder);
  }
  // Sets a variable for this test only.
  void Override(const std::string& name, const std::string& value) {
    saved.emplace_back(name, testing::GetEnv(name));
    testing::SetEnv(name, value);
  }
  // A new folder for this test only.
  std::filesystem::path TempFolder(const std::string& prefix) {
    folders.emplace_back(testing::MakeTempFolder(prefix));
    return folders.back();
  }
  std::filesystem::path cache;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  std::vector<std::filesystem::path> folders;
  TEventLog log;
  testing::TRecordingBrowser browser{log};
  testing::TRecordingStatus status{log};
  TUiQueue queue;
};

TEST_F(FrameTest, StartsReadyWithoutRunner) {
  TBrenwickFrame frame(browser, status, queue);
  EXPECT_EQ(log.Events, std::vector<std::string>{"status:  ready"});
  EXPECT_EQ(frame.Cli(), nullptr);
}

TEST_F(FrameTest, ActivateWithoutContextDoesNothing) {
  TBrenwickFrame frame(browser, status, queue);
  frame.Activate();
  EXPECT_EQ(log.Events, std::vector<std::string>{"status:  ready"});
  EXPECT_EQ(frame.Cli(), nullptr);
}

TEST_F(FrameTest, ActivateCreatesRunnerSetsDataFolderThenNavigates) {
  TBrenwickFrame frame(browser, status, queue);
  auto context = std::make_shared<TCountingContext>();
  frame.SetContext(context);
  frame.Activate();
  EXPECT_EQ(context->Asked, (std::vector<std::string>{"CliPath", "WorkspacePath", "ViewUrl"}));
  // The runner exists although the tool path leads nowhere.
  auto* runner = dynamic_cast<TCliRunner*>(frame.Cli().get());
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->ExePath(), "/nowhere/skelmar");
  EXPECT_EQ(runner->WorkDir(), "/ws");
  const std::string folder = (cache / "SkelmarIDE").string();
  EXPECT_EQ(log.Events, (std::vector<std::string>{"status:  ready", "folder:" + folder,
                                                  "navigate:file:///app/workspace-graph.html"}));
#ifdef _WIN32
  EXPECT_TRUE(std::filesystem::is_directory(folder));
#else
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

TEST_F(FrameTest, ShowErrorWritesStringsAndABareFlag) {
  TBrenwickFrame frame(browser, status, queue);
  log.Events.clear();
  frame.ShowError("Title", "Paste a `manifest:read` token", true);
  frame.ShowError("T", "M", false);
  frame.ShowError("a\"b\\c", "line\nbreak\xE2\x80\xA8", false);  // escaped: still one call
  frame.HideError();
  EXPECT_EQ(log.Events, (std::vector<std::string>{
                            "script:window.showError(\"Title\",\"Paste a `manifest:read` token\",true)",
                            "script:window.showError(\"T\",\"M\",false)",
                            "script:window.showError(\"a\\\"b\\\\c\",\"line\\nbreak\\u2028\",false)",
                            "script:window.hideError()",
                        }));
}

TEST(FrameJsonBlock, CutsFromFirstOpenToLastClose) {
  EXPECT_EQ(TBrenwickFrame::ExtractJsonBlock("log {\"a\":{}} tail"), "{\"a\":{}}");
  EXPECT_EQ(TBrenwickFrame::ExtractJsonBlock("{a} x {b}"), "{a} x {b}");
  EXPECT_EQ(TBrenwickFrame::ExtractJsonBlock("} {"), "");
  EXPECT_EQ(TBrenwickFrame::ExtractJsonBlock("{ only"), "");
  EXPECT_EQ(TBrenwickFrame::ExtractJsonBlock("none"), "");
}

#ifdef _WIN32
// Kept between runs: an existing folder and what the browser stored stay.
TEST_F(FrameTest, DataFolderIsKeptWhenItExists) {
  const auto folder = cache / "SkelmarIDE";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "cookies") << "kept";
  EXPECT_EQ(BrowserDataFolder().Path, folder.string());
  EXPECT_TRUE(std::filesystem::exists(folder / "cookies"));
}
#else
// A data folder that is not private is refused (shell/browser_data_folder_test.cc
// has the rules); the browser gets a fresh folder, and the status line says so
// once, in place of "ready", before the page is opened.
TEST_F(FrameTest, ActivateSaysOnceWhenTheDataFolderIsRefused) {
  const auto folder = cache / "SkelmarIDE";
  std::filesystem::create_directories(folder);
  chmod(folder.c_str(), 0755);
  const std::string runtime = TempFolder("skelmar-runtime-").string();
  chmod(runtime.c_str(), 0700);
  Override("XDG_RUNTIME_DIR", runtime);

  TBrenwickFrame frame(browser, status, queue);
  frame.SetContext(std::make_shared<TCountingContext>());
  frame.Activate();
  ASSERT_EQ(log.Events.size(), 4u);
  const std::string fresh = log.Events[1].substr(std::string("folder:").size());
  EXPECT_TRUE(fresh.starts_with(runtime + "/SkelmarIDE-")) << fresh;
  EXPECT_EQ(log.Events, (std::vector<std::string>{
                            "status:  ready", "folder:" + fresh,
                            "status:  ready; the browser's data folder " + folder.string() +
                                " has mode 755, not 700, so it keeps its data in " + fresh + " for this run",
                            "navigate:file:///app/workspace-graph.html"}));
}
#endif

}  // namespace
}  // namespace brenwick
