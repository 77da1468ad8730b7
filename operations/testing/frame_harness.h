// Drives a TBrenwickFrame in tests: a recording browser and status line, the
// UI queue pumped by hand, and the tool answered from a scenario, either by
// the real runner starting the test tool or by an in-process stand-in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_runner.h"
#include "operations/ui_queue.h"
#include "shell/brenwick_context.h"
#include "tools/testtool/scenario_format.h"
#include "view/brenwick_frame.h"
#include "view/browser_control.h"

namespace brenwick::testing {

// Everything the frame did to the window, in order: "status:<text>",
// "script:<text>", "post:<text>", "folder:<path>", "navigate:<address>".
struct TEventLog {
  std::vector<std::string> Events;
  std::vector<std::string> With(std::string_view prefix) const;  // prefix removed
  std::size_t Count(std::string_view prefix) const { return With(prefix).size(); }
  // Index of the first event equal to `event`, or -1.
  long IndexOf(std::string_view event) const;
  std::string LastStatus() const;
};

class TRecordingBrowser final : public IBrowserControl {
 public:
  explicit TRecordingBrowser(TEventLog& log) : FLog(log) {}
  void SetUserDataFolder(const std::string& folder) override { FLog.Events.push_back("folder:" + folder); }
  void Navigate(const std::string& address) override { FLog.Events.push_back("navigate:" + address); }
  void ExecuteScript(const std::string& script) override { FLog.Events.push_back("script:" + script); }
  bool HasWebView() const override { return WebView; }
  void PostWebMessageAsString(const std::string& message) override {
    if (FailPosts > 0) {
      --FailPosts;
      throw std::runtime_error("the post failed");
    }
    FLog.Events.push_back("post:" + message);
  }
  bool WebView = true;
  int FailPosts = 0;  // how many posts from now on throw instead

 private:
  TEventLog& FLog;
};

class TRecordingStatus final : public IStatusLine {
 public:
  explicit TRecordingStatus(TEventLog& log) : FLog(log) {}
  void SetText(const std::string& text) override { FLog.Events.push_back("status:" + text); }

 private:
  TEventLog& FLog;
};

struct TToolCall {
  std::vector<std::string> Args;
  std::string Cwd;
};

// Answers from the scenario rules inside the test process, with the same
// matching as the test tool, and records every call.
class TScenarioRunner final : public ICliRunner {
 public:
  // `missing`: behave as a tool that cannot be started.
  TScenarioRunner(std::vector<TScenarioRule> rules, std::string workDir, bool missing = false);
  bool Run(const std::string& AArgs, std::string& AOutput) override;
  bool RunStreaming(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput) override;
  std::vector<TToolCall> Calls() const;

 private:
  const std::vector<TScenarioRule> FRules;
  const std::string FWorkDir;
  const bool FMissing;
  mutable std::mutex FLock;
  std::vector<TToolCall> FCalls;
};

class TFixedContext final : public IBrenwickContext {
 public:
  TFixedContext(std::string cli, std::string workspace, std::string url)
      : FCli(std::move(cli)), FWorkspace(std::move(workspace)), FUrl(std::move(url)) {}
  std::string WorkspacePath() override { return FWorkspace; }
  std::string ViewUrl() override { return FUrl; }
  std::string CliPath() override { return FCli; }

 private:
  std::string FCli, FWorkspace, FUrl;
};

enum class TBackend { Tool, InProcess };

// The backend the frame tests use: SKELMAR_FRAME_BACKEND=inprocess selects
// the stand-in, anything else the real runner and the test tool.
TBackend DefaultBackend();

// Folders shared by the tests of one process, made on first use: the
// workspace folder (its name holds a blank), the scenario and call-log files
// of the test tool, and the cache folder (POSIX: XDG_CACHE_HOME; Windows:
// the temporary folder, TMP and TEMP) that activation puts the browser's data
// folder in.
std::string WorkspaceFolder();

struct THarnessOptions {
  bool Activate = true;
  bool ToolMissing = false;
  TBackend Backend = DefaultBackend();
  std::shared_ptr<ICliRunner> Runner = nullptr;  // when set, the frame's runner in place of the backend
};

class TFrameHarness {
 public:
  // The scenario must be known before the frame is activated.
  explicit TFrameHarness(std::vector<TScenarioRule> rules = {}, THarnessOptions options = THarnessOptions());
  ~TFrameHarness();
  TFrameHarness(const TFrameHarness&) = delete;
  TFrameHarness& operator=(const TFrameHarness&) = delete;

  // Runs queued completions until `done` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);
  // Waits until no worker is running and nothing is queued.
  void Settle(int timeoutMs = 20000);
  // Every tool run so far, in the order the tools started.
  std::vector<TToolCall> Calls() const;
  // Destroys the frame (workers may still be running).
  void DestroyFrame() { Frame.reset(); }
  int WorkersInFlight() const { return FInFlight->load(); }

  TEventLog Log;
  TRecordingBrowser Browser{Log};
  TRecordingStatus Status{Log};
  std::unique_ptr<TBrenwickFrame> Frame;

 private:
  struct TSignal {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Woken = false;
  };
  void Wait(int ms);

  const THarnessOptions FOptions;
  std::shared_ptr<std::atomic<int>> FInFlight = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<TSignal> FSignal = std::make_shared<TSignal>();
  std::shared_ptr<TScenarioRunner> FInProcess;
};

}  // namespace brenwick::testing
