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

struct TCase {
  std::optional<std::string> Message;
  std::vector<Args> Calls;           // in the order started
  std::vector<std::string> Started;  // status texts the start phases set
};

// Only the message: the table is the documentation of the dispatch.
void PrintTo(const TCase& c, std::ostream* out) { *out << (c.Message ? *c.Message : "<not a string>"); }

const Args kList = {"workspace", "list", "--json"};
const Args kStatus = {"workspace", "status", "--json"};
const std::string kStatusStart = "  workspace status --json ...";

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
  };
}

class DispatchTest : public ::testing::TestWithParam<TCase> {};

TEST_P(DispatchTest, StartsTheMatchingOperation) {
  const TCase& c = GetParam();
  TEventLog log;
  testing::TRecordingBrowser browser(log);
  testing::TRecordingStatus status(log);
  TUiQueue queue;
  auto runner = std::make_shared<testing::TScenarioRunner>(std::vector<testing::TScenarioRule>{}, "/ws");
  TBrenwickFrame::THooks hooks;
  hooks.CreateRunner = [runner](const std::string&, const std::string&) { return runner; };
  hooks.StartWorker = [](std::function<void()> body) { body(); };
  TBrenwickFrame frame(browser, status, queue, hooks);
  frame.SetContext(std::make_shared<testing::TFixedContext>("tool", "/ws", "file:///page.html"));
  frame.Activate();
  log.Events.clear();

  frame.EdgeWebMessageReceived(c.Message);
  EXPECT_EQ(log.With("status:"), c.Started);
  EXPECT_EQ(log.Count("script:"), 0u);  // a message itself never touches the page
  std::vector<Args> calls;
  for (const auto& call : runner->Calls()) calls.push_back(call.Args);
  EXPECT_EQ(calls, c.Calls);
  queue.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Messages, DispatchTest, ::testing::ValuesIn(Cases()));

}  // namespace
}  // namespace brenwick
