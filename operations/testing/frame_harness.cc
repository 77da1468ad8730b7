/*
 * Sets up, once per process, the temporary folders and environment variables the test tool and the
 * browser read, and drives a frame against them. The harness constructor writes the rules to the
 * scenario file, empties the call log and builds the frame with hooks: workers run on detached
 * threads counted by a shared atomic, and the runner is an explicit one, the in-process
 * TScenarioRunner, or left to the frame. Finished workers and the process-wide UI queue's waker
 * both set one shared signal, which Wait sleeps on. PumpUntil runs queued completions between
 * those waits, Settle uses it to drain everything, and Calls reads back the recorded tool runs.
 */
#include "operations/testing/frame_harness.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/quote.h"
#include "operations/testing/test_env.h"
#include "view/json_members.h"

#ifndef SKELMAR_TESTTOOL_PATH
#error "SKELMAR_TESTTOOL_PATH must name the test tool"
#endif

namespace brenwick::testing {

namespace {

// The temporary root and the paths under it; the workspace is a folder, the other two are files
// the test tool reads and appends to.
struct TSharedFolders {
  std::string Root;
  std::string Workspace;
  std::string Scenario;
  std::string CallLog;
};

// Made once, on the first harness, before any worker exists: the tool reads
// the two environment variables, which are never changed afterwards.
const TSharedFolders& Folders() {
  // Never destroyed: the clean-up at exit still needs the root.
  static const TSharedFolders* folders = [] {
    // Allocated on the heap and never freed, so the exit handler below can still call Folders()
    // while static objects are being destroyed.
    auto* f = new TSharedFolders;
    const std::filesystem::path root = MakeTempFolder("skelmar-frame-");
    f->Root = root.string();
    f->Workspace = (root / "work space").string();
    std::filesystem::create_directory(f->Workspace);
    f->Scenario = (root / "scenario.txt").string();
    f->CallLog = (root / "calls.log").string();
    SetEnv("SKELMAR_TESTTOOL_SCENARIO", f->Scenario);
    SetEnv("SKELMAR_TESTTOOL_LOG", f->CallLog);
    // Activation makes the browser's data folder: keep it out of the user's
    // cache (POSIX) or temporary folder (Windows).
#ifdef _WIN32
    std::filesystem::create_directory(root / "cache");
    SetEnv("TMP", (root / "cache").string());
    SetEnv("TEMP", (root / "cache").string());
#else
    SetEnv("XDG_CACHE_HOME", (root / "cache").string());
#endif
    // Registered inside the one-time initializer, so only once per process; the error_code form
    // keeps remove_all from throwing during exit.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folders().Root, ignored);
    });
    return f;
  }();
  return *folders;
}

// Binary and truncating, so the file holds exactly `text` afterwards; a file that cannot be opened
// is left as it was, with no error reported.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Keeps only events with the prefix and strips it, e.g. "status:  pull complete" with prefix
// "status:" gives "  pull complete"; order is kept.
std::vector<std::string> TEventLog::With(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const std::string& e : Events) {
    if (std::string_view(e).starts_with(prefix)) out.push_back(e.substr(prefix.size()));
  }
  return out;
}

long TEventLog::IndexOf(std::string_view event) const {
  for (std::size_t i = 0; i < Events.size(); ++i) {
    if (Events[i] == event) return static_cast<long>(i);
  }
  return -1;
}

// An empty string both when no status was ever set and when the last status was empty.
std::string TEventLog::LastStatus() const {
  const auto all = With("status:");
  return all.empty() ? std::string() : all.back();
}

TScenarioRunner::TScenarioRunner(std::vector<TScenarioRule> rules, std::string workDir, bool missing)
    : FRules(std::move(rules)), FWorkDir(std::move(workDir)), FMissing(missing) {}

bool TScenarioRunner::Run(const std::string& AArgs, std::string& AOutput) {
  return RunStreaming(AArgs, nullptr, AOutput);
}

bool TScenarioRunner::RunStreaming(const std::string& AArgs, const ProgressProc& AOnProgress,
                                   std::string& AOutput) {
  // Cleared first, so a failed or unmatched call always leaves the output empty.
  AOutput.clear();
  // As the real runner: an argument text with a zero byte starts nothing.
  if (FMissing || AArgs.find('\0') != std::string::npos) return false;
  const std::vector<std::string> args = SplitArguments(AArgs);
  {
    // Workers on several threads may call at once; Calls copies the list under the same lock.
    std::lock_guard<std::mutex> lock(FLock);
    FCalls.push_back({args, FWorkDir});
  }
  const TScenarioRule* rule = FindRule(FRules, args);
  // A call no rule matches counts as a successful run with empty output.
  if (!rule) return true;
  const std::string reply = ReplyFor(*rule, args);
  // The reply is emitted Repeat times, each time cut at kPieceBreak, each piece appended after
  // DelayMs; progress sees only growth. With reply "A", break, "B" and Repeat 2 it sees "A", "AB",
  // "ABA", "ABAB"; empty pieces trigger no progress call.
  for (std::size_t r = 0; r < rule->Repeat; ++r) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = reply.find(kPieceBreak, start);
      if (rule->DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule->DelayMs));
      const std::size_t before = AOutput.size();
      AOutput.append(reply, start, end == std::string::npos ? std::string::npos : end - start);
      if (AOnProgress && AOutput.size() > before) AOnProgress(AOutput);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return true;
}

std::vector<TToolCall> TScenarioRunner::Calls() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FCalls;
}

TBackend DefaultBackend() {
  const char* v = std::getenv("SKELMAR_FRAME_BACKEND");
  return v && std::string_view(v) == "inprocess" ? TBackend::InProcess : TBackend::Tool;
}

std::string WorkspaceFolder() { return Folders().Workspace; }

TFrameHarness::TFrameHarness(std::vector<TScenarioRule> rules, THarnessOptions options) : FOptions(options) {
  const TSharedFolders& folders = Folders();
  WriteFile(folders.Scenario, FormatScenario(rules));
  WriteFile(folders.CallLog, "");

  TBrenwickFrame::THooks hooks;
  // The counter is raised before the thread exists, so Settle cannot see zero while a worker is
  // about to run; if the thread cannot be created it is lowered again and the body never runs. The
  // body's end lowers it before waking waiters.
  hooks.StartWorker = [inFlight = FInFlight, signal = FSignal](std::function<void()> body) {
    inFlight->fetch_add(1);
    try {
      std::thread([inFlight, signal, body = std::move(body)] {
        body();
        inFlight->fetch_sub(1);
        std::lock_guard<std::mutex> lock(signal->Lock);
        signal->Woken = true;
        signal->Changed.notify_all();
      }).detach();
    } catch (...) {
      inFlight->fetch_sub(1);
    }
  };
  std::string cli = SKELMAR_TESTTOOL_PATH;
  // The path names a file that is never created under the root, so starting the tool fails.
  if (options.ToolMissing) cli = (std::filesystem::path(folders.Root) / "no-such-tool").string();
  // An explicit runner wins over the backend; with the Tool backend CreateRunner stays unset.
  if (options.Runner) {
    hooks.CreateRunner = [runner = options.Runner](const std::string&, const std::string&) { return runner; };
  } else if (options.Backend == TBackend::InProcess) {
    FInProcess = std::make_shared<TScenarioRunner>(std::move(rules), folders.Workspace, options.ToolMissing);
    hooks.CreateRunner = [runner = FInProcess](const std::string&, const std::string&) { return runner; };
  }
  // Any posting to the process-wide queue now wakes this harness's Wait.
  TUiQueue::Process().SetWaker([signal = FSignal] {
    std::lock_guard<std::mutex> lock(signal->Lock);
    signal->Woken = true;
    signal->Changed.notify_all();
  });
  Frame = std::make_unique<TBrenwickFrame>(Browser, Status, TUiQueue::Process(), std::move(hooks));
  // The context is set before Activate, which the constructor's contract requires to see the
  // scenario already written.
  Frame->SetContext(std::make_shared<TFixedContext>(cli, folders.Workspace, "file:///page/workspace-graph.html"));
  if (options.Activate) Frame->Activate();
}

TFrameHarness::~TFrameHarness() {
  Settle();
  Frame.reset();
  TUiQueue::Process().RunPending();  // nothing may reach the next test
  // The waker goes last: it holds this harness's signal, and the queue outlives the harness.
  TUiQueue::Process().SetWaker(nullptr);
}

void TFrameHarness::Wait(int ms) {
  std::unique_lock<std::mutex> lock(FSignal->Lock);
  // Returns when signalled or after `ms`; clearing Woken makes the next wait need a fresh signal.
  FSignal->Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return FSignal->Woken; });
  FSignal->Woken = false;
}

bool TFrameHarness::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Pending completions run before `done` is checked, so work queued before the call counts at
    // once; between checks it sleeps at most 20 ms.
    TUiQueue::Process().RunPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Wait(20);
  }
}

void TFrameHarness::Settle(int timeoutMs) {
  // The count is read before and after RunPending because a completion can start another worker;
  // RunPending returning 0 means the queue was empty. A timeout is not reported.
  PumpUntil([&] { return FInFlight->load() == 0 && TUiQueue::Process().RunPending() == 0 && FInFlight->load() == 0; },
            timeoutMs);
}

std::vector<TToolCall> TFrameHarness::Calls() const {
  if (FInProcess) return FInProcess->Calls();
  std::vector<TToolCall> calls;
  // Each log line is a JSON array of arguments, a tab, then the escaped working folder; lines
  // without a tab or with anything but an array are skipped.
  std::istringstream lines(ReadFile(Folders().CallLog));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    JsonDocument doc;
    if (tab == std::string::npos || !ParseJson(std::string_view(line).substr(0, tab), doc) || !doc.IsArray()) continue;
    TToolCall call;
    for (const JsonValue& v : doc.GetArray()) call.Args.emplace_back(v.GetString(), v.GetStringLength());
    call.Cwd = UnescapeScenarioField(std::string_view(line).substr(tab + 1));
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace brenwick::testing
