// Benchmarks of the workspace operations, as ratios against a baseline
// measured in the same run:
//   clone_progress_ratio_dense  RunStreaming with the clone's progress
//                               procedure over 64 MiB of output with a
//                               progress line every 100 bytes, against Run
//   clone_progress_ratio_none   the same with no progress line at all
//   sweep_ratio                 SweepStatus over 500 ids, against a bare
//                               loop of the same 500 tool runs
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_runner.h"
#include "operations/captures.h"
#include "tools/testtool/scenario_format.h"
#include "view/brenwick_frame.h"

namespace brenwick {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLineBytes = 100;
// 64 MiB, in whole lines.
constexpr std::size_t kOutputBytes = (64u << 20) / kLineBytes * kLineBytes;
constexpr int kRounds = 5;

double Seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of a few rounds, baseline and candidate taking turns.
std::pair<double, double> BestOf(const std::function<void()>& baseline, const std::function<void()>& candidate) {
  double base = 1e30;
  double cand = 1e30;
  for (int i = 0; i < kRounds; ++i) {
    base = std::min(base, Seconds(baseline));
    cand = std::min(cand, Seconds(candidate));
  }
  return {base, cand};
}

std::string Line(char first) {
  std::string line(kLineBytes - 1, 'x');
  line[0] = first;
  return line + "\n";
}

class TNullBrowser final : public IBrowserControl {
 public:
  void SetUserDataFolder(const std::string&) override {}
  void Navigate(const std::string&) override {}
  void ExecuteScript(const std::string& script) override { Scripts.push_back(script); }
  bool HasWebView() const override { return true; }
  void PostWebMessageAsString(const std::string&) override {}
  std::vector<std::string> Scripts;
};

class TNullStatus final : public IStatusLine {
 public:
  void SetText(const std::string&) override {}
};

class TToolContext final : public IBrenwickContext {
 public:
  explicit TToolContext(std::string workDir) : FWorkDir(std::move(workDir)) {}
  std::string WorkspacePath() override { return FWorkDir; }
  std::string ViewUrl() override { return "file:///bench.html"; }
  std::string CliPath() override { return SKELMAR_TESTTOOL_PATH; }

 private:
  std::string FWorkDir;
};

void CloneRatio(TCliRunner& runner, TUiQueue& queue, const char* key, const char* args) {
  std::string output;
  auto [run, streaming] = BestOf(
      [&] {
        if (!runner.Run(args, output) || output.size() != kOutputBytes) std::abort();
      },
      [&] {
        TFrameLink link;
        link.Queue = &queue;
        auto operation = std::make_shared<TOperationCapture>();
        auto completion = std::make_shared<const TCompletionCapture>(operation);
        if (!runner.RunStreaming(args, CloneProgressProc(link, completion), output) || output.size() != kOutputBytes)
          std::abort();
        queue.RunPending();  // the updates find no frame and are dropped
      });
  // The runner's own share: streaming with a procedure that does nothing.
  auto [run2, noop] = BestOf([&] { runner.Run(args, output); },
                             [&] { runner.RunStreaming(args, [](const std::string&) {}, output); });
  std::printf("%s_run_seconds: %.3f\n%s_streaming_seconds: %.3f\n%s_noop_procedure: %.3f\n%s: %.3f\n", key, run,
              key, streaming, key, noop / run2, key, streaming / run);
}

void SweepRatio(const std::string& workDir, TUiQueue& queue) {
  // The user-interface thread sleeps until the queue wakes it, as the main
  // loop does, so it takes no time from the tool runs.
  std::mutex lock;
  std::condition_variable woken;
  bool pending = false;
  queue.SetWaker([&] {
    std::lock_guard<std::mutex> hold(lock);
    pending = true;
    woken.notify_one();
  });
  TNullBrowser browser;
  TNullStatus status;
  TBrenwickFrame frame(browser, status, queue);
  frame.SetContext(std::make_shared<TToolContext>(workDir));
  frame.Activate();
  std::vector<std::string> ids;
  for (int i = 0; i < 500; ++i) ids.push_back("ws-" + std::to_string(i));
  auto [loop, sweep] = BestOf(
      [&] {
        std::string output;
        for (const std::string& id : ids) {
          if (!frame.Cli()->Run("workspace status " + id + " --json", output)) std::abort();
        }
      },
      [&] {
        browser.Scripts.clear();
        frame.SweepStatus(ids);
        while (browser.Scripts.empty()) {
          {
            std::unique_lock<std::mutex> hold(lock);
            woken.wait(hold, [&] { return pending; });
            pending = false;
          }
          queue.RunPending();
        }
      });
  queue.SetWaker(nullptr);
  std::printf("sweep_loop_seconds: %.3f\nsweep_seconds: %.3f\nsweep_ratio: %.3f\n", loop, sweep, sweep / loop);
}

int Main() {
  const auto root = std::filesystem::temp_directory_path() / ("skelmar-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "work");
  std::filesystem::create_directories(root / "cache");
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  const std::size_t lines = kOutputBytes / kLineBytes;
  std::vector<testing::TScenarioRule> rules = {
      {"workspace clone dense", Line('['), 0, 0, lines},
      {"workspace clone none", Line('a'), 0, 0, lines},
      {"workspace status", "{\"nodes\":[{\"missing\":false,\"dirty\":true},{}]}"},
  };
  {
    std::ofstream out(root / "scenario.txt", std::ios::binary);
    out << testing::FormatScenario(rules);
  }
  setenv("SKELMAR_TESTTOOL_SCENARIO", (root / "scenario.txt").c_str(), 1);
  unsetenv("SKELMAR_TESTTOOL_LOG");

  TUiQueue queue;
  TCliRunner runner(SKELMAR_TESTTOOL_PATH, (root / "work").string());
  std::printf("clone_output_bytes: %zu\n", kOutputBytes);
  CloneRatio(runner, queue, "clone_progress_ratio_dense", "workspace clone dense");
  CloneRatio(runner, queue, "clone_progress_ratio_none", "workspace clone none");
  SweepRatio((root / "work").string(), queue);
  queue.Shutdown();
  std::filesystem::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace brenwick

int main() { return brenwick::Main(); }
