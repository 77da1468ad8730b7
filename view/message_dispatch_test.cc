// Which operation each page message starts, and with which argument. The
// workers run inline here, so the tool calls come in the order in which the
// operations were started.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "operations/testing/frame_harness.h"
#include "view/brenwick_frame.h"

namespace brenwick {
namespace {

using testing::TEventLog;
using Args = std::vector<std::string>;

// One dispatch row holds three things. Message is the message, or nullopt for one not posted as a
// string. Calls are the argument lists the runner received. Started are the texts the log records
// under "status:".
struct TCase {
  std::optional<std::string> Message;
  std::vector<Args> Calls;           // in the order started
  std::vector<std::string> Started;  // status texts the start phases set
};

// Only the message: the table is the documentation of the dispatch.
void PrintTo(const TCase& c, std::ostream* out) { *out << (c.Message ? *c.Message : "<not a string>"); }

// "ready" starts these two listings in this order. "refresh-status" and a switch without a node
// start only the status one.
const Args kList = {"workspace", "list", "--json"};
const Args kStatus = {"workspace", "status", "--json"};
// The status text for the status listing without an id. With an id, the id stands between "status"
// and "--json".
const std::string kStatusStart = "  workspace status --json ...";

// Action names match ignoring letter case but not spaces, so " ready" falls through to a node
// action with its space kept. A null action reads as "" and runs "workspace" alone. A node that is
// null, an object or an array reads as "". Names or ids starting with "-" run nothing and only set
// a status text.
std::vector<TCase> Cases() {
  return {
      // Ignored without a trace.
      {std::nullopt, {}, {}},
      {"", {}, {}},
      {"not json", {}, {}},
      {R"({"action":"ready"} {})", {}, {}},
      {R"([{"action":"ready"}])", {}, {}},
      {R"("ready")", {}, {}},
      {"null", {}, {}},
      {R"({"node":"x"})", {}, {}},
      {R"({"Action":"ready"})", {}, {}},
      {R"({"action":{}})", {}, {}},
      {R"({"action":["ready"]})", {}, {}},
      // The named rows, in any letter case of A to Z.
      {R"({"action":"ready"})", {kList, kStatus}, {kStatusStart}},
      {" \n{\"action\":\"READY\",\"node\":\"ignored\"}\t", {kList, kStatus}, {kStatusStart}},
      {R"({"action":"Refresh-Status","node":"x"})", {kStatus}, {kStatusStart}},
      {R"({"action":"pull-all"})", {{"workspace", "update"}}, {"  skelmar workspace update (pull --ff-only) ..."}},
      {R"({"action":"PULL-ALL"})", {{"workspace", "update"}}, {"  skelmar workspace update (pull --ff-only) ..."}},
      {R"({"action":"commit-all"})", {{"workspace", "commit", "-m", ""}}, {"  skelmar workspace commit ..."}},
      {R"({"action":"commit-all","node":"fix it"})",
       {{"workspace", "commit", "-m", "fix it"}},
       {"  skelmar workspace commit ..."}},
      {R"({"action":"diff-all"})", {{"workspace", "diff", "--json"}}, {"  skelmar workspace diff --json ..."}},
      {R"({"action":"switch-workspace"})", {kStatus}, {kStatusStart}},
      {R"({"action":"switch-workspace","node":"ws-1"})",
       {{"workspace", "status", "ws-1", "--json"}},
       {"  workspace status ws-1 --json ..."}},
      {R"({"action":"switch-workspace","node":12})",
       {{"workspace", "status", "12", "--json"}},
       {"  workspace status 12 --json ..."}},
      {R"({"action":"switch-workspace","node":1.50})",
       {{"workspace", "status", "1.50", "--json"}},
       {"  workspace status 1.50 --json ..."}},
      {R"({"action":"switch-workspace","node":true})",
       {{"workspace", "status", "true", "--json"}},
       {"  workspace status true --json ..."}},
      {R"({"action":"switch-workspace","node":null})", {kStatus}, {kStatusStart}},
      {R"({"action":"switch-workspace","node":{"id":"a"}})", {kStatus}, {kStatusStart}},
      {R"({"action":"switch-workspace","node":["a"]})", {kStatus}, {kStatusStart}},
      {R"({"action":"clone-workspace","node":"ws 2"})",
       {{"workspace", "clone", "ws 2"}},
       {"  cloning workspace ws 2 ..."}},
      {R"({"action":"login","node":"skm_test"})", {{"login", "--token", "skm_test"}}, {"  skelmar login ..."}},
      {R"({"action":"pull-all","action":"diff-all"})",
       {{"workspace", "update"}},
       {"  skelmar workspace update (pull --ff-only) ..."}},
      // Everything else is a node action, passed exactly as received.
      {R"({"action":" ready"})", {{"workspace", " ready"}}, {"  running: skelmar workspace  ready ..."}},
      {R"({"action":"ready "})", {{"workspace", "ready "}}, {"  running: skelmar workspace ready  ..."}},
      {R"({"action":"Build-Node","node":"n1"})", {{"workspace", "Build-Node"}}, {"  running: skelmar workspace Build-Node ..."}},
      {R"({"action":null,"node":"n"})", {{"workspace"}}, {"  running: skelmar workspace  ..."}},
      {R"({"action":""})", {{"workspace"}}, {"  running: skelmar workspace  ..."}},
      {R"({"action":12})", {{"workspace", "12"}}, {"  running: skelmar workspace 12 ..."}},
      {R"({"action":false})", {{"workspace", "false"}}, {"  running: skelmar workspace false ..."}},
      {"{\"action\":\"r\xC3\xA9\x61\x64y\"}", {{"workspace", "r\xC3\xA9\x61\x64y"}},
       {"  running: skelmar workspace r\xC3\xA9\x61\x64y ..."}},
      // Names and ids that the tool would read as options run nothing.
      {R"({"action":"--exec=x","node":"n1"})", {}, {"  --exec=x(n1)  ->  not run: an action name must not start with \"-\""}},
      {R"({"action":"switch-workspace","node":"-x"})", {},
       {"  workspace status not run: the workspace id -x starts with \"-\""}},
      {R"({"action":"clone-workspace","node":"--depth=1"})", {},
       {"  clone not run: the workspace id --depth=1 starts with \"-\""}},
  };
}

// A frame whose workers run inline on the calling thread, against the
// in-process stand-in for the tool; it starts no thread and no process.
struct TInlineFrame {
  // Runner is declared before Frame, so it is set when Hooks(Runner) reads it in Frame's
  // initializer. Browser, Status and Queue come before Frame for the same reason.
  explicit TInlineFrame(std::vector<testing::TScenarioRule> rules = {})
      : Runner(std::make_shared<testing::TScenarioRunner>(std::move(rules), "/ws")),
        Frame(Browser, Status, Queue, Hooks(Runner)) {
    testing::WorkspaceFolder();  // a private cache folder for the activation
    Frame.SetContext(std::make_shared<testing::TFixedContext>("tool", "/ws", "file:///page.html"));
    Frame.Activate();
    // Drops the events from activation, so each row sees only what its message caused.
    Log.Events.clear();
  }
  // Every runner the frame asks for is the one shared runner. Each worker body runs at once on the
  // calling thread, so the calls are recorded before EdgeWebMessageReceived returns.
  static TBrenwickFrame::THooks Hooks(std::shared_ptr<testing::TScenarioRunner> runner) {
    TBrenwickFrame::THooks hooks;
    hooks.CreateRunner = [runner](const std::string&, const std::string&) { return runner; };
    hooks.StartWorker = [](std::function<void()> body) { body(); };
    return hooks;
  }
  // Keeps only the argument list of each recorded call, in the order the runner saw them.
  std::vector<Args> Calls() const {
    std::vector<Args> calls;
    for (const auto& call : Runner->Calls()) calls.push_back(call.Args);
    return calls;
  }
  // Declared first because Browser and Status are built with a reference to it.
  TEventLog Log;
  testing::TRecordingBrowser Browser{Log};
  testing::TRecordingStatus Status{Log};
  TUiQueue Queue;
  std::shared_ptr<testing::TScenarioRunner> Runner;
  TBrenwickFrame Frame;
};

class DispatchTest : public ::testing::TestWithParam<TCase> {};

// The queue is never run here, so the Calls of a row hold only what the message itself started.
// Follow-ups are checked in FollowUps.
TEST_P(DispatchTest, StartsTheMatchingOperation) {
  const TCase& c = GetParam();
  TInlineFrame f;
  f.Frame.EdgeWebMessageReceived(c.Message);
  EXPECT_EQ(f.Log.With("status:"), c.Started);
  EXPECT_EQ(f.Log.Count("script:"), 0u);  // a message itself never touches the page
  EXPECT_EQ(f.Calls(), c.Calls);
  f.Queue.Shutdown();
}

// Each row becomes its own test, printed through PrintTo as its message alone.
INSTANTIATE_TEST_SUITE_P(Messages, DispatchTest, ::testing::ValuesIn(Cases()));

// The operations a completion starts, in the order it starts them.
TEST(FollowUps, StartInTheirOrder) {
  // The two login rows differ only in the reply rule for "login": "Login successful" brings both
  // listings after it, "denied" brings nothing.
  struct {
    const char* Message;
    std::vector<testing::TScenarioRule> Rules;
    std::vector<Args> Calls;
  } cases[] = {
      {R"({"action":"login","node":"skm_t"})", {{"login", "Login successful"}},
       {{"login", "--token", "skm_t"}, kList, kStatus}},
      {R"({"action":"login","node":"skm_t"})", {{"login", "denied"}}, {{"login", "--token", "skm_t"}}},
      {R"({"action":"clone-workspace","node":"w"})", {}, {{"workspace", "clone", "w"}, kList,
                                                        {"workspace", "status", "w", "--json"}}},
      {R"({"action":"pull-all"})", {}, {{"workspace", "update"}, kStatus}},
      {R"({"action":"commit-all","node":"m"})", {}, {{"workspace", "commit", "-m", "m"}, kStatus}},
      {R"({"action":"diff-all"})", {}, {{"workspace", "diff", "--json"}}},
  };
  // A clone is followed by the listing and then the status of the cloned id. Pull and commit are
  // followed by the status listing, and a diff by nothing.
  for (const auto& c : cases) {
    TInlineFrame f(c.Rules);
    f.Frame.EdgeWebMessageReceived(std::string(c.Message));
    // Runs queued completions until a turn runs nothing, since one completion can queue the next
    // operation.
    while (f.Queue.RunPending() > 0) {
    }
    EXPECT_EQ(f.Calls(), c.Calls) << c.Message;
  }
}

}  // namespace
}  // namespace brenwick
