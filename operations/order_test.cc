// What holds when operations overlap: the order in which results reach the
// page, many operations at once, and a frame destroyed while its operations
// still run.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "operations/testing/frame_harness.h"

namespace brenwick {
namespace {

using testing::TFrameHarness;
using testing::TScenarioRule;
using Rules = std::vector<TScenarioRule>;
using Clock = std::chrono::steady_clock;

const char kBreak = testing::kPieceBreak;

#ifdef _WIN32
std::size_t ThreadCount() {
  std::size_t n = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    n += entry.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return n;
}

std::size_t HandleCount() {
  DWORD n = 0;
  GetProcessHandleCount(GetCurrentProcess(), &n);
  return n;
}
#else
std::size_t CountEntries(const char* folder) {
  std::size_t n = 0;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

std::size_t ThreadCount() { return CountEntries("/proc/self/task"); }
std::size_t HandleCount() { return CountEntries("/proc/self/fd"); }
#endif

// Detached workers end a moment after their last step; give them time.
bool ThreadsSettleTo(std::size_t expected) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (ThreadCount() > expected) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(Order, ListReachesThePageBeforeItsDots) {
  TFrameHarness h(Rules{{"workspace list", "{\"workspaces\":[{\"id\":\"a\"},{\"id\":\"b\"}]}"},
                        {"workspace status", "{\"nodes\":[{}]}"}});
  for (int i = 0; i < 8; ++i) h.Frame->EdgeWebMessageReceived(std::string(R"({"action":"ready"})"));
  h.Settle();
  int lists = 0;
  int sweeps = 0;
  for (const std::string& e : h.Log.Events) {
    if (e.starts_with("script:window.loadWorkspaces(")) ++lists;
    if (e.starts_with("script:window.setWorkspaceDot(")) {
      ++sweeps;
      EXPECT_GE(lists, sweeps) << "a sweep's dots arrived before its list";
    }
  }
  EXPECT_EQ(lists, 8);
  EXPECT_EQ(sweeps, 8);
  EXPECT_EQ(h.Log.Count("script:window.loadGraph("), 8u);
}

TEST(Order, CloneProgressComesBeforeItsCompletion) {
  TFrameHarness h(Rules{{"workspace clone",
                         std::string("Cloning into x\n") + kBreak + "[1/3] fetch" + kBreak + "ing\n" + kBreak +
                             "[2/3] check\r[3/3] links  \n" + kBreak + "Summary: cloned 3 nodes\n",
                         40},
                        {"workspace list", ""},
                        {"workspace status", "{\"nodes\":[]}"}});
  h.Frame->CloneWorkspace("ws");
  h.Settle();
  const auto statuses = h.Log.With("status:");
  const auto done = std::find(statuses.begin(), statuses.end(), "  Summary: cloned 3 nodes");
  ASSERT_NE(done, statuses.end());
  std::vector<std::string> progress;
  for (auto it = statuses.begin(); it != done; ++it) {
    if (it->starts_with("  cloning: ")) progress.push_back(*it);
  }
  for (auto it = done; it != statuses.end(); ++it) EXPECT_FALSE(it->starts_with("  cloning: ")) << *it;
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "  cloning: [3/3] links");
  // Each update shows a line as far as it had arrived.
  const std::set<std::string> possible = {"  cloning: [1/3] fetch", "  cloning: [1/3] fetching",
                                          "  cloning: [3/3] links"};
  for (const auto& p : progress) EXPECT_TRUE(possible.count(p)) << p;
}

// Completions are applied in the order the tools finished, not the order
// the operations started; the tools run side by side.
TEST(Order, CompletionsFollowTheToolsFinishing) {
#ifdef _WIN32
  // Wine's server starts the three tools one after another, 150 ms or more
  // each on a busy machine: the gaps must be wider than that.
  constexpr int kGapMs = 1000;
#else
  constexpr int kGapMs = 450;
#endif
  TFrameHarness h(
      Rules{{"workspace slow", "slow", 2 * kGapMs}, {"workspace mid", "mid", kGapMs}, {"workspace fast", "fast"}});
  const auto start = Clock::now();
  h.Frame->RunNodeAction("slow", "1");
  h.Frame->RunNodeAction("mid", "2");
  h.Frame->RunNodeAction("fast", "3");
  h.Settle();
  const auto elapsed = Clock::now() - start;
  const auto posts = h.Log.With("post:");
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_NE(posts[0].find("\"fast\""), std::string::npos) << posts[0];
  EXPECT_NE(posts[1].find("\"mid\""), std::string::npos) << posts[1];
  EXPECT_NE(posts[2].find("\"slow\""), std::string::npos) << posts[2];
  EXPECT_LT(elapsed, std::chrono::milliseconds(4 * kGapMs)) << "the tools did not run at the same time";
}

// The last outcome applied is the one that stays: a pull's summary gives way
// to the refresh it starts.
TEST(Order, PullEndsWithItsRefreshOutcome) {
  TFrameHarness h(Rules{{"workspace update", "Summary: 1 updated\n"}, {"workspace status", "{\"nodes\":[]}", 100}});
  h.Frame->PullWorkspace();
  ASSERT_TRUE(h.PumpUntil([&] { return h.Log.LastStatus() == "  workspace status --json ..."; }));
  EXPECT_EQ(h.Log.With("status:").rbegin()[1], "  Summary: 1 updated");
  h.Settle();
  EXPECT_EQ(h.Log.LastStatus(), "  status updated.");
}

// The queued entry holds what the completion needs; the worker that queued
// it has long ended.
TEST(Order, CompletionRunsAfterItsWorkerEnded) {
  TFrameHarness h(Rules{{"workspace diff", "{\"files\":[]}"}});
  h.Frame->ShowDiff();
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (h.WorkersInFlight() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(h.WorkersInFlight(), 0);
  EXPECT_EQ(h.Log.LastStatus(), "  skelmar workspace diff --json ...");
  EXPECT_EQ(TUiQueue::Process().RunPending(), 1u);
  EXPECT_EQ(h.Log.LastStatus(), "  diff loaded.");
}

// Windows: every tool start costs about 150 ms under Wine, and Wine's
// server handles the starts (and the workers' thread starts) one at a time,
// so 200 tools would take minutes and crowd the machine; 50 tools that each
// run longer than all the starts take still overlap fully.
#ifdef _WIN32
constexpr int kPairs = 25;
constexpr int kToolMs = 10000;
#else
constexpr int kPairs = 100;
constexpr int kToolMs = 3000;
#endif

TEST(Stress, TwoHundredOperationsInFlight) {
  const std::size_t threads = ThreadCount();
  const std::size_t handles = HandleCount();
  {
    // Long enough that all are started before the first tool ends, even
    // under ThreadSanitizer.
    TFrameHarness h(
        Rules{{"workspace status", "{\"args\":\"$ARGS\"}", kToolMs}, {"workspace act", "done $ARGS", kToolMs}});
    const std::size_t mark = h.Log.Events.size();
    for (int i = 0; i < kPairs; ++i) {
      h.Frame->RunNodeAction("act" + std::to_string(i), "n" + std::to_string(i));
      h.Frame->RefreshStatus("ws" + std::to_string(i));
    }
    EXPECT_GE(h.WorkersInFlight(), kPairs * 3 / 2) << "the operations did not overlap";
    h.Settle(120000);
    std::multiset<std::string> posts, graphs;
    for (const auto& p : h.Log.With("post:")) posts.insert(p);
    for (const auto& g : h.Log.With("script:window.loadGraph(")) graphs.insert(g);
    std::size_t failedStarts = 0;
    for (const auto& s : h.Log.With("status:")) failedStarts += s.ends_with(" not found next to the app");
    ASSERT_EQ(posts.size(), std::size_t{kPairs}) << failedStarts << " tools could not be started";
    ASSERT_EQ(graphs.size(), std::size_t{kPairs});
    for (int i = 0; i < kPairs; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ(posts.count("{\"type\":\"result\",\"node\":\"n" + n + "\",\"action\":\"act" + n + "\",\"ok\":true}"), 1u);
      EXPECT_EQ(graphs.count("JSON.parse(\"{\\\"args\\\":\\\"workspace status ws" + n + " --json\\\"}\"))"), 1u);
    }
    // Per pair: two start texts, a node-action text, a refresh outcome
    // (script, hideError, status) and a post.
    EXPECT_EQ(h.Log.Events.size() - mark, std::size_t{kPairs} * (2 + 1 + 3 + 1));
    EXPECT_EQ(h.Calls().size(), std::size_t{kPairs} * 2);
  }
  EXPECT_TRUE(ThreadsSettleTo(threads)) << "threads left behind";
  EXPECT_EQ(HandleCount(), handles) << "descriptors or handles left behind";
}

// Workers still running and completions still queued when the frame goes:
// none of them touches it (AddressSanitizer watches this test).
TEST(Lifetime, FrameDestroyedWhileOperationsRun) {
  TFrameHarness h(Rules{{"workspace list", "{\"workspaces\":[{\"id\":\"a\"}]}", 400},
                        {"workspace status", "{\"nodes\":[{}]}", 100},
                        {"workspace clone", std::string("[1/2] a\n") + kBreak + "[2/2] b\n", 300},
                        {"workspace fast", "quick"},
                        {"workspace", "slow", 500}});
  for (int i = 0; i < 5; ++i) {
    h.Frame->RunNodeAction("fast", "f");
    h.Frame->RunNodeAction("later", "l");
    h.Frame->LoadWorkspaces();
    h.Frame->CloneWorkspace("ws");
    h.Frame->RefreshStatus("");
  }
  // Once every tool has started, wait, without running the queue, until a
  // completion is queued, then take the frame away. A fixed wait was not
  // enough where tools start and end slowly (under Wine on a loaded machine).
  ASSERT_TRUE(h.PumpUntil([&] { return h.Calls().size() >= 25; }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (TUiQueue::Process().Waiting() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::size_t before = h.Log.Events.size();
  h.DestroyFrame();
  EXPECT_GT(TUiQueue::Process().RunPending(), 0u) << "no completion was waiting";
  h.Settle();
  EXPECT_EQ(h.Log.Events.size(), before) << "a completion reached a destroyed frame";
  // The list workers went on to their sweeps, with the runner they hold.
  std::size_t sweeps = 0;
  std::size_t lists = 0;
  for (const auto& call : h.Calls()) {
    sweeps += call.Args.size() == 4 && call.Args[2] == "a";
    lists += call.Args.size() == 3 && call.Args[1] == "list";
  }
  EXPECT_EQ(sweeps, lists);
#ifdef _WIN32
  // Tool starts under Wine are slow enough that some clones end before the
  // frame goes; each of their completions lists the workspaces once more.
  EXPECT_GE(lists, 5u);
#else
  EXPECT_EQ(lists, 5u);
#endif
}

}  // namespace
}  // namespace brenwick
