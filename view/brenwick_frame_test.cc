// The frame itself: its start state, activation, and its page calls.
#include "view/brenwick_frame.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "operations/testing/frame_harness.h"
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

struct FrameTest : ::testing::Test {
  void SetUp() override {
    if (const char* old = getenv("XDG_CACHE_HOME")) saved = old;
    cache = std::filesystem::temp_directory_path() / ("skelmar-cache-" + std::to_string(getpid()));
    std::filesystem::remove_all(cache);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(cache);
    if (saved.empty()) {
      unsetenv("XDG_CACHE_HOME");
    } else {
      setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    }
  }
  std::filesystem::path cache;
  std::string saved;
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
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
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

TEST_F(FrameTest, DataFolderIsTightenedWhenItExists) {
  const auto folder = cache / "SkelmarIDE";
  std::filesystem::create_directories(folder);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(BrowserDataFolder(), folder.string());
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FrameTest, DataFolderFallsBackToHomeCache) {
  setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", cache.c_str(), 1);
  EXPECT_EQ(BrowserDataFolder(), (cache / ".cache" / "SkelmarIDE").string());
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace brenwick
