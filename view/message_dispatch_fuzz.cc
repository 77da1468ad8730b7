// libFuzzer target: random page messages through the dispatch (the tool's
// output is the same random text), and random texts through the readers of
// the tool's JSON and the clone's progress reading. Workers run inline and
// the runner starts no process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "operations/output_reading.h"
#include "view/brenwick_frame.h"

namespace brenwick {
namespace {

class TEchoRunner final : public ICliRunner {
 public:
  bool Run(const std::string&, std::string& AOutput) override {
    AOutput = Output;
    return Started;
  }
  bool RunStreaming(const std::string& AArgs, const ProgressProc& AOnProgress, std::string& AOutput) override {
    if (!Started) return Run(AArgs, AOutput);
    AOutput.clear();
    for (std::size_t at = 0; at < Output.size(); at += 7) {
      AOutput = Output.substr(0, at + 7);
      if (AOnProgress) AOnProgress(AOutput);
    }
    return true;
  }
  std::string Output;
  bool Started = true;
};

class TNullBrowser final : public IBrowserControl {
 public:
  void SetUserDataFolder(const std::string&) override {}
  void Navigate(const std::string&) override {}
  void ExecuteScript(const std::string& script) override { Bytes += script.size(); }
  bool HasWebView() const override { return true; }
  void PostWebMessageAsString(const std::string& message) override { Bytes += message.size(); }
  std::size_t Bytes = 0;
};

class TNullStatus final : public IStatusLine {
 public:
  void SetText(const std::string& text) override { Bytes += text.size(); }
  std::size_t Bytes = 0;
};

class TNoContext final : public IBrenwickContext {
 public:
  std::string WorkspacePath() override { return "/ws"; }
  std::string ViewUrl() override { return "file:///page.html"; }
  std::string CliPath() override { return "/nowhere/skelmar"; }
};

struct TWorld {
  TWorld() {
    TBrenwickFrame::THooks hooks;
    hooks.CreateRunner = [this](const std::string&, const std::string&) { return Runner; };
    hooks.StartWorker = [](std::function<void()> body) { body(); };
    Frame = std::make_unique<TBrenwickFrame>(Browser, Status, Queue, hooks);
    Frame->SetContext(std::make_shared<TNoContext>());
    // Without touching the real data folder: activation only needs the runner.
    Frame->Activate();
  }
  std::shared_ptr<TEchoRunner> Runner = std::make_shared<TEchoRunner>();
  TNullBrowser Browser;
  TNullStatus Status;
  TUiQueue Queue;
  std::unique_ptr<TBrenwickFrame> Frame;
};

}  // namespace
}  // namespace brenwick

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The frame's activation makes the browser's data folder; keep it out of
  // the user's cache.
  setenv("XDG_CACHE_HOME", "/tmp/skelmar-fuzz-cache", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brenwick;
  static TWorld* world = new TWorld;  // lives across inputs
  const std::string text(reinterpret_cast<const char*>(data), size);

  world->Runner->Output = text;
  world->Runner->Started = size % 5 != 0;
  world->Frame->EdgeWebMessageReceived(text);
  if (size % 3 == 0) world->Frame->EdgeWebMessageReceived(std::nullopt);
  // Completions may start further operations; run until all is done.
  for (int turns = 0; world->Queue.RunPending() > 0; ++turns) {
    if (turns > 16) __builtin_trap();  // follow-up chains are short
  }

  (void)TBrenwickFrame::ParseWorkspaceIds(text);
  (void)TBrenwickFrame::ClassifyWorkspaceStatus(text);
  (void)TBrenwickFrame::ClassifyWorkspaceStatus(TBrenwickFrame::ExtractJsonBlock(text));

  // The clone's incremental reading must agree with the whole reading.
  TCloneProgress progress;
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  if (progress.Scan(std::string_view(text).substr(0, cut)) != LatestProgressLine(text.substr(0, cut)) ||
      progress.Scan(text) != LatestProgressLine(text)) {
    __builtin_trap();
  }
  return 0;
}
