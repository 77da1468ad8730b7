// An operation whose worker or completion fails (throws) still ends: the
// status line says so, the page gets the answer it waits for, and the later
// completions run as usual.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "operations/testing/frame_harness.h"

namespace brenwick {
namespace {

using testing::TFrameHarness;
using testing::THarnessOptions;

// A runner whose every call fails inside the worker.
class TBrokenRunner final : public ICliRunner {
 public:
  bool Run(const std::string&, std::string&) override { throw std::runtime_error("runner broke"); }
  bool RunStreaming(const std::string&, const ProgressProc&, std::string&) override {
    throw std::runtime_error("runner broke");
  }
};

std::string Failed(const std::string& what) {
  return "  " + what + " failed: an internal error ended it (runner broke)";
}

TEST(FailedWorker, EndsItsOperationWithAReport) {
  struct TCase {
    const char* Name;
    std::function<void(TBrenwickFrame&)> Start;
    std::vector<std::string> Events;  // from the start text on, in order
  } cases[] = {
      {"refresh", [](auto& f) { f.RefreshStatus(""); },
       {"status:  workspace status --json ...", "status:" + Failed("status refresh")}},
      {"list", [](auto& f) { f.LoadWorkspaces(); }, {"status:" + Failed("workspace list")}},
      {"sweep", [](auto& f) { f.SweepStatus({"ws-1"}); }, {"status:" + Failed("status sweep")}},
      {"login", [](auto& f) { f.DoLogin("skm_secret"); },
       {"status:  skelmar login ...", "status:" + Failed("login")}},
      {"clone", [](auto& f) { f.CloneWorkspace("ws-1"); },
       {"status:  cloning workspace ws-1 ...", "status:" + Failed("clone")}},
      {"pull", [](auto& f) { f.PullWorkspace(); },
       {"status:  skelmar workspace update (pull --ff-only) ...", "status:" + Failed("pull")}},
      {"commit", [](auto& f) { f.CommitWorkspace("m"); },
       {"status:  skelmar workspace commit ...", "status:" + Failed("commit")}},
      {"diff", [](auto& f) { f.ShowDiff(); },
       {"status:  skelmar workspace diff --json ...", "status:" + Failed("diff")}},
      // The node's button waits for its answer: it comes, with "ok" false.
      {"node action", [](auto& f) { f.RunNodeAction("Build", "n \"1\""); },
       {"status:  running: skelmar workspace Build ...",
        "post:{\"type\":\"result\",\"node\":\"n \\\"1\\\"\",\"action\":\"Build\",\"ok\":false}",
        "status:  Build(n \"1\")  ->  failed: an internal error ended it (runner broke)"}},
  };
  for (const auto& c : cases) {
    THarnessOptions options;
    options.Runner = std::make_shared<TBrokenRunner>();
    TFrameHarness h({}, options);
    const std::size_t before = h.Log.Events.size();
    c.Start(*h.Frame);
    h.Settle();
    const std::vector<std::string> events(h.Log.Events.begin() + static_cast<long>(before), h.Log.Events.end());
    EXPECT_EQ(events, c.Events) << c.Name;
    for (const std::string& e : events) EXPECT_EQ(e.find("skm_secret"), std::string::npos) << c.Name;
  }
}

// A node action's completion that fails after setting its status (here its
// post to the page throws) still answers the page; an operation queued after
// it completes as usual.
TEST(FailedCompletion, StillAnswersThePageAndTheNextCompletionRuns) {
  THarnessOptions options;
  options.Backend = testing::TBackend::InProcess;
  TFrameHarness h({{"workspace Build", "built\n"}, {"workspace diff", "{\"files\":[]}"}}, options);
  h.Browser.FailPosts = 1;
  h.Frame->RunNodeAction("Build", "n1");
  h.Settle();
  h.Frame->ShowDiff();
  h.Settle();
  const std::vector<std::string> expected = {
      "status:  running: skelmar workspace Build ...",
      "status:  Build(n1)  ->  built",
      "post:{\"type\":\"result\",\"node\":\"n1\",\"action\":\"Build\",\"ok\":false}",
      "status:  Build(n1)  ->  failed: an internal error ended it (the post failed)",
      "status:  skelmar workspace diff --json ...",
      "script:window.loadDiff(JSON.parse(\"{\\\"files\\\":[]}\"))",
      "status:  diff loaded.",
  };
  const std::vector<std::string> events(h.Log.Events.end() - static_cast<long>(expected.size()), h.Log.Events.end());
  EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace brenwick
