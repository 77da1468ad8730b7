// Each workspace operation against the tool: its start text, the tool's
// arguments and working folder, what its completion does to the page and the
// status line, and the operations it starts after.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_name.h"
#include "operations/testing/frame_harness.h"
#include "operations/testing/test_env.h"

namespace brenwick {
namespace {

using testing::TFrameHarness;
using testing::TScenarioRule;
using Args = std::vector<std::string>;

// S, J and P build the strings the harness log records: "status:" for a status-line text,
// "script:" for a script run in the page, "post:" for a message posted to it. Expected events are
// compared with the log as whole strings, so these prefixes must match the log's own.
std::string S(const std::string& text) { return "status:" + text; }
std::string J(const std::string& script) { return "script:" + script; }
std::string P(const std::string& message) { return "post:" + message; }
// The page call that hands `function` a JSON block through JSON.parse. The
// blocks here need no escape but a backslash before '"' and '\'.
std::string Parsed(const std::string& function, const std::string& json) {
  // Example: the block {"a":1} becomes the literal {\"a\":1}, giving
  // script:window.f(JSON.parse("{\"a\":1}")). Every other character, newlines included, is copied
  // as it stands.
  std::string literal;
  for (const char c : json) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  return J(function + "(JSON.parse(\"" + literal + "\"))");
}
// Title and message go in without any escaping, so they must hold no '"' or '\'. signIn becomes
// the third argument; in the cases here it is true only for the not-logged-in banner.
std::string Banner(const std::string& title, const std::string& message, bool signIn) {
  return J("window.showError(\"" + title + "\",\"" + message + "\"," + (signIn ? "true" : "false") + ")");
}
// kHide follows loadGraph in every refresh that loads a graph, before the "status updated." text.
const std::string kHide = J("window.hideError()");
// The tool's file name, as the not-found banner, the not-found status and the node-action texts
// spell it.
const std::string kTool = kCliFileName;

// The status refresh that follow-ups start, answered with an empty graph.
std::vector<std::string> RefreshAfter(const std::string& start) {
  // These are the four events of a refresh that loads an empty graph: its start text, loadGraph
  // with {"nodes":[]}, hideError and "status updated.". Login, clone, pull and commit expect this
  // sequence after their own events. The start text carries the id quoted when it holds a blank,
  // for example "  workspace status \"my ws\" --json ...".
  return {S(start), Parsed("window.loadGraph", "{\"nodes\":[]}"), kHide, S("  status updated.")};
}
// a is taken by value, so b can be appended to it and the caller's vectors stay untouched.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// TCase is one row run by OperationTest. It holds the tool's scenario rules, the call that starts
// the operation, the events expected from that call on, and the argument lists the tool is
// expected to get.
struct TCase {
  const char* Name;
  // Each rule pairs a command text with the output the tool answers with. An empty list gives the
  // tool no scripted answer.
  std::vector<TScenarioRule> Rules;
  // Start calls one operation on the frame; the table's lambdas take auto& so each row stays
  // short.
  std::function<void(TBrenwickFrame&)> Start;
  std::vector<std::string> Events;  // from the start text on, in order
  std::vector<Args> Calls;          // in any order (follow-ups run side by side)
  // ToolMissing goes to the harness as the second option. The rows that set it expect no tool call
  // and the operation's failure outcome.
  bool ToolMissing = false;
  // Secret also makes the test scan every logged event for the word "secret". The token rows'
  // tokens contain that word.
  bool Secret = false;  // the calls hold a token: never print them
};

// Only the name: a case may hold a token.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

// kEmptyGraph answers any "workspace status" call with an empty graph, so a refresh, whether its
// own or a follow-up, ends as RefreshAfter expects. kNoList answers the list with empty output,
// which adds no event (see list_no_output_nothing).
const TScenarioRule kEmptyGraph{"workspace status", "{\"nodes\":[]}"};
const TScenarioRule kNoList{"workspace list", ""};

// Rows are brace-initialised in field order: Name, Rules, Start, Events, Calls, then ToolMissing
// and Secret where a row needs them.
std::vector<TCase> Cases() {
  // The rows expect notLogged when the status output holds "login" or "token" in any mix of
  // capitals and has no usable JSON object. They expect noWorkspace for such output without either
  // word, for example "fatal: not a workspace" or "} nothing {".
  const std::string notLogged =
      Banner("You are not logged in", "Paste a `manifest:read` token from the portal to sign in:", true);
  const std::string noWorkspace = Banner(
      "No workspace cloned here", "Use + Clone workspace, or run the app in a folder that is already cloned.", false);
  // DoLogin's one failure text covers a rejected token, an empty token and a missing tool alike.
  // It ends with the token prefix and "...", never with the token.
  const std::string failedLogin = S("  login failed \xE2\x80\x94 invalid token? (skm_...)");
  // ShowDiff shows this same text when the output holds no usable JSON object and when the tool is
  // missing.
  const std::string diffNone = S("  diff: no output (logged in? workspace cloned?)");
  // Rows that end in "true" as the sixth field are tool-missing cases. Rows with a seventh field
  // "true" hold a token and are compared without printing.
  return {
      // RefreshStatus
      {"refresh_graph",
       {{"workspace status --json", "log line\n{\"nodes\":[{\"id\":1}]}\ntrailer\n"}},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."), Parsed("window.loadGraph", "{\"nodes\":[{\"id\":1}]}"), kHide,
        S("  status updated.")},
       {{"workspace", "status", "--json"}}},
      {"refresh_id",
       {kEmptyGraph},
       [](auto& f) { f.RefreshStatus("ws-1"); },
       RefreshAfter("  workspace status ws-1 --json ..."),
       {{"workspace", "status", "ws-1", "--json"}}},
      {"refresh_id_with_blank",
       {kEmptyGraph},
       [](auto& f) { f.RefreshStatus("my ws"); },
       RefreshAfter("  workspace status \"my ws\" --json ..."),
       {{"workspace", "status", "my ws", "--json"}}},
      {"refresh_login_capitals",
       {{"workspace status", "Please LOGIN first\n"}},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."), notLogged, S("  status: no data.")},
       {{"workspace", "status", "--json"}}},
      {"refresh_token_mixed_case",
       {{"workspace status", "no ToKeN stored"}},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."), notLogged, S("  status: no data.")},
       {{"workspace", "status", "--json"}}},
      {"refresh_no_workspace",
       {{"workspace status", "fatal: not a workspace\n"}},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."), noWorkspace, S("  status: no data.")},
       {{"workspace", "status", "--json"}}},
      {"refresh_brace_order_reversed",
       {{"workspace status", "} nothing {"}},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."), noWorkspace, S("  status: no data.")},
       {{"workspace", "status", "--json"}}},
      // A block that is not one JSON value never reaches a script.
      {"refresh_invalid_block_is_no_block",
       {{"workspace status", "{x} please login"}},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."), notLogged, S("  status: no data.")},
       {{"workspace", "status", "--json"}}},
      {"refresh_injection_not_run",
       {{"workspace status", "{\"a\":1}); injected(); ({\"b\":2}"}},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."), noWorkspace, S("  status: no data.")},
       {{"workspace", "status", "--json"}}},
      {"refresh_injection_cut_to_object",
       {{"workspace status", "{\"nodes\":[]}); injected(); ({"}},
       [](auto& f) { f.RefreshStatus(""); },
       RefreshAfter("  workspace status --json ..."),
       {{"workspace", "status", "--json"}}},
      {"refresh_option_id_refused",
       {kEmptyGraph},
       [](auto& f) { f.RefreshStatus("--output=/tmp/x"); },
       {S("  workspace status not run: the workspace id --output=/tmp/x starts with \"-\"")},
       {}},
      {"refresh_quoted_option_id_refused",
       {kEmptyGraph},
       [](auto& f) { f.RefreshStatus("-x y"); },
       {S("  workspace status not run: the workspace id -x y starts with \"-\"")},
       {}},
      {"refresh_tool_missing",
       {},
       [](auto& f) { f.RefreshStatus(""); },
       {S("  workspace status --json ..."),
        Banner(kTool + " not found", "Place " + kTool + " in the same folder as the app.", false),
        S("  CLI not found.")},
       {},
       true},

      // LoadWorkspaces and its sweep
      {"list_and_sweep",
       {{"workspace list", "{\"workspaces\":[{\"id\":\"a\"},\"str\",{\"name\":\"x\"},{\"id\":\"b\"},{\"id\":\"c\"}]}"},
        {"workspace status a ", "{\"nodes\":[{\"missing\":false,\"dirty\":false},{}]}"},
        {"workspace status b ", "x {\"nodes\":[{\"missing\":true,\"dirty\":true}]} y"},
        {"workspace status c ", "{\"nodes\":[{\"missing\":true},{}]}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {Parsed("window.loadWorkspaces", "{\"workspaces\":[{\"id\":\"a\"},\"str\",{\"name\":\"x\"},{\"id\":\"b\"},{\"id\":\"c\"}]}"),
        J("window.setWorkspaceDot(\"a\",\"clean\");window.setWorkspaceDot(\"b\",\"missing\");"
          "window.setWorkspaceDot(\"c\",\"dirty\");")},
       {{"workspace", "list", "--json"},
        {"workspace", "status", "a", "--json"},
        {"workspace", "status", "b", "--json"},
        {"workspace", "status", "c", "--json"}}},
      {"list_empty_no_sweep",
       {{"workspace list", "{\"workspaces\":[]}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {Parsed("window.loadWorkspaces", "{\"workspaces\":[]}")},
       {{"workspace", "list", "--json"}}},
      {"list_without_array_still_shown",
       {{"workspace list", "{\"workspaces\":{}}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {Parsed("window.loadWorkspaces", "{\"workspaces\":{}}")},
       {{"workspace", "list", "--json"}}},
      {"list_invalid_block_nothing",
       {{"workspace list", "{\"workspaces\":[{\"id\":\"a\"}]} and {oops}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {},
       {{"workspace", "list", "--json"}}},
      {"list_no_output_nothing", {}, [](auto& f) { f.LoadWorkspaces(); }, {}, {{"workspace", "list", "--json"}}},
      {"list_tool_missing_nothing", {}, [](auto& f) { f.LoadWorkspaces(); }, {}, {}, true},
      {"sweep_duplicates_and_escapes",
       {{"workspace list", "{\"workspaces\":[{\"id\":\"q\\\"b\\\\s\"},{\"id\":\"q\\\"b\\\\s\"},{\"id\":\"my ws\"}]}"},
        {"workspace status", "{\"nodes\":[{\"dirty\":\"1\"}]}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {Parsed("window.loadWorkspaces", "{\"workspaces\":[{\"id\":\"q\\\"b\\\\s\"},{\"id\":\"q\\\"b\\\\s\"},{\"id\":\"my ws\"}]}"),
        J("window.setWorkspaceDot(\"q\\\"b\\\\s\",\"dirty\");window.setWorkspaceDot(\"q\\\"b\\\\s\",\"dirty\");"
          "window.setWorkspaceDot(\"my ws\",\"dirty\");")},
       {{"workspace", "list", "--json"},
        {"workspace", "status", "q\"b\\s", "--json"},
        {"workspace", "status", "q\"b\\s", "--json"},
        {"workspace", "status", "my ws", "--json"}}},
      {"sweep_skips_option_ids",
       {{"workspace list", "{\"workspaces\":[{\"id\":\"-a\"},{\"id\":\"b\"},{\"id\":\"--c d\"}]}"},
        {"workspace status", "{\"nodes\":[{}]}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {Parsed("window.loadWorkspaces", "{\"workspaces\":[{\"id\":\"-a\"},{\"id\":\"b\"},{\"id\":\"--c d\"}]}"),
        J("window.setWorkspaceDot(\"b\",\"clean\");"),
        S("  status sweep skipped workspace ids that start with \"-\": -a, --c d")},
       {{"workspace", "list", "--json"}, {"workspace", "status", "b", "--json"}}},
      {"sweep_only_option_ids_still_says_so",
       {{"workspace list", "{\"workspaces\":[{\"id\":\"-a\"}]}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {Parsed("window.loadWorkspaces", "{\"workspaces\":[{\"id\":\"-a\"}]}"),
        S("  status sweep skipped workspace ids that start with \"-\": -a")},
       {{"workspace", "list", "--json"}}},
      {"sweep_without_states_no_script",
       {{"workspace list", "{\"workspaces\":[{\"id\":\"a\"},{\"id\":\"b\"},{\"id\":\"c\"}]}"},
        {"workspace status a ", "{\"nodes\":[]}"},
        {"workspace status b ", "{\"nodes\":[{}]} {\"nodes\":[{}]}"},
        {"workspace status c ", "{\"nodes\":[1,\"x\"]}"}},
       [](auto& f) { f.LoadWorkspaces(); },
       {Parsed("window.loadWorkspaces", "{\"workspaces\":[{\"id\":\"a\"},{\"id\":\"b\"},{\"id\":\"c\"}]}")},
       {{"workspace", "list", "--json"},
        {"workspace", "status", "a", "--json"},
        {"workspace", "status", "b", "--json"},
        {"workspace", "status", "c", "--json"}}},

      // DoLogin
      {"login_ok",
       {{"login", "LOGIN SUCCESSFUL\n"}, kNoList, kEmptyGraph},
       [](auto& f) { f.DoLogin("skm_secret token"); },
       Concat({S("  skelmar login ..."), kHide, S("  login ok.")}, RefreshAfter("  workspace status --json ...")),
       {{"login", "--token", "skm_secret token"}, {"workspace", "list", "--json"}, {"workspace", "status", "--json"}},
       false,
       true},
      {"login_rejected",
       {{"login", "Login rejected: bad credentials\n"}},
       [](auto& f) { f.DoLogin("skm_secret"); },
       {S("  skelmar login ..."), failedLogin},
       {{"login", "--token", "skm_secret"}},
       false,
       true},
      {"login_empty_token",
       {{"login", "nope"}},
       [](auto& f) { f.DoLogin(""); },
       {S("  skelmar login ..."), failedLogin},
       {{"login", "--token"}}},
      {"login_tool_missing",
       {},
       [](auto& f) { f.DoLogin("skm_secret"); },
       {S("  skelmar login ..."), failedLogin},
       {},
       true},

      // CloneWorkspace
      {"clone_summary",
       {{"workspace clone", "Cloning\n[1/2] a\n  [2/2] b  \n  Summary: cloned 2  \nSummary: done\n"}, kNoList,
        kEmptyGraph},
       [](auto& f) { f.CloneWorkspace("ws-1"); },
       Concat({S("  cloning workspace ws-1 ..."), S("  cloning: [2/2] b"), S("  Summary: done")},
              RefreshAfter("  workspace status ws-1 --json ...")),
       {{"workspace", "clone", "ws-1"}, {"workspace", "list", "--json"}, {"workspace", "status", "ws-1", "--json"}}},
      {"clone_no_summary_empty_id",
       {{"workspace clone", "summary: lower case is not one\n"}, kNoList, kEmptyGraph},
       [](auto& f) { f.CloneWorkspace(""); },
       Concat({S("  cloning workspace  ..."), S("  clone complete")}, RefreshAfter("  workspace status --json ...")),
       {{"workspace", "clone"}, {"workspace", "list", "--json"}, {"workspace", "status", "--json"}}},
      {"clone_id_with_blank",
       {kNoList, kEmptyGraph},
       [](auto& f) { f.CloneWorkspace("my ws"); },
       Concat({S("  cloning workspace my ws ..."), S("  clone complete")},
              RefreshAfter("  workspace status \"my ws\" --json ...")),
       {{"workspace", "clone", "my ws"}, {"workspace", "list", "--json"}, {"workspace", "status", "my ws", "--json"}}},
      {"clone_option_id_refused",
       {kNoList, kEmptyGraph},
       [](auto& f) { f.CloneWorkspace("-c"); },
       {S("  clone not run: the workspace id -c starts with \"-\"")},
       {}},
      {"clone_tool_missing",
       {},
       [](auto& f) { f.CloneWorkspace("ws-1"); },
       {S("  cloning workspace ws-1 ..."), S("  clone failed (logged in? git on PATH?)")},
       {},
       true},

      // PullWorkspace and CommitWorkspace
      {"pull_summary",
       {{"workspace update", "x\n\t Summary: 3 updated  \r\nSummary:z\r"}, kEmptyGraph},
       [](auto& f) { f.PullWorkspace(); },
       Concat({S("  skelmar workspace update (pull --ff-only) ..."), S("  Summary:z")},
              RefreshAfter("  workspace status --json ...")),
       {{"workspace", "update"}, {"workspace", "status", "--json"}}},
      {"pull_default",
       {{"workspace update", "Already up to date.\nSUMMARY: no\n"}, kEmptyGraph},
       [](auto& f) { f.PullWorkspace(); },
       Concat({S("  skelmar workspace update (pull --ff-only) ..."), S("  pull complete")},
              RefreshAfter("  workspace status --json ...")),
       {{"workspace", "update"}, {"workspace", "status", "--json"}}},
      {"pull_tool_missing",
       {},
       [](auto& f) { f.PullWorkspace(); },
       {S("  skelmar workspace update (pull --ff-only) ..."), S("  pull failed (logged in? git on PATH?)")},
       {},
       true},
      {"commit_message_kept_exact",
       {{"workspace commit", "a\rSummary: one\rSummary: two\r"}, kEmptyGraph},
       [](auto& f) { f.CommitWorkspace("fix \"quoted\" thing\nsecond line \\"); },
       Concat({S("  skelmar workspace commit ..."), S("  Summary: two")},
              RefreshAfter("  workspace status --json ...")),
       {{"workspace", "commit", "-m", "fix \"quoted\" thing\nsecond line \\"}, {"workspace", "status", "--json"}}},
      {"commit_empty_message",
       {kEmptyGraph},
       [](auto& f) { f.CommitWorkspace(""); },
       Concat({S("  skelmar workspace commit ..."), S("  commit complete")},
              RefreshAfter("  workspace status --json ...")),
       {{"workspace", "commit", "-m", ""}, {"workspace", "status", "--json"}}},
      // A zero byte would have cut the message: the tool does not run.
      {"commit_zero_byte_not_started",
       {kEmptyGraph},
       [](auto& f) { f.CommitWorkspace(std::string("fix") + '\0' + " the rest"); },
       {S("  skelmar workspace commit ..."), S("  commit failed (git identity configured? logged in?)")},
       {}},
      {"commit_tool_missing",
       {},
       [](auto& f) { f.CommitWorkspace("m"); },
       {S("  skelmar workspace commit ..."), S("  commit failed (git identity configured? logged in?)")},
       {},
       true},

      // ShowDiff
      {"diff_loaded",
       {{"workspace diff", "diff of 2 files\n{\"files\":[\"a\"]}\nend"}},
       [](auto& f) { f.ShowDiff(); },
       {S("  skelmar workspace diff --json ..."), Parsed("window.loadDiff", "{\"files\":[\"a\"]}"), S("  diff loaded.")},
       {{"workspace", "diff", "--json"}}},
      {"diff_reversed_braces",
       {{"workspace diff", "} {"}},
       [](auto& f) { f.ShowDiff(); },
       {S("  skelmar workspace diff --json ..."), diffNone},
       {{"workspace", "diff", "--json"}}},
      {"diff_injection_not_run",
       {{"workspace diff", "{\"files\":[]}); injected(); ({\"x\":1}"}},
       [](auto& f) { f.ShowDiff(); },
       {S("  skelmar workspace diff --json ..."), diffNone},
       {{"workspace", "diff", "--json"}}},
      {"diff_tool_missing",
       {},
       [](auto& f) { f.ShowDiff(); },
       {S("  skelmar workspace diff --json ..."), diffNone},
       {},
       true},

      // RunNodeAction
      {"node_action_first_line",
       {{"workspace build", "\n\r\n  first line  \nsecond\n"}},
       [](auto& f) { f.RunNodeAction("build", "n1"); },
       {S("  running: skelmar workspace build ..."), S("  build(n1)  ->    first line  "),
        P("{\"type\":\"result\",\"node\":\"n1\",\"action\":\"build\",\"ok\":true}")},
       {{"workspace", "build"}}},
      {"node_action_no_output",
       {{"workspace", "\r\n\n"}},
       [](auto& f) { f.RunNodeAction("Pull-All-Nodes", ""); },
       {S("  running: skelmar workspace Pull-All-Nodes ..."), S("  Pull-All-Nodes()  ->  (no output)"),
        P("{\"type\":\"result\",\"node\":\"\",\"action\":\"Pull-All-Nodes\",\"ok\":true}")},
       {{"workspace", "Pull-All-Nodes"}}},
      {"node_action_escapes",
       {{"workspace", "ok"}},
       [](auto& f) { f.RunNodeAction("two \"words\\", "n\"1\\\t"); },
       {S("  running: skelmar workspace two \"words\\ ..."), S("  two \"words\\(n\"1\\\t)  ->  ok"),
        P("{\"type\":\"result\",\"node\":\"n\\\"1\\\\\\t\",\"action\":\"two \\\"words\\\\\",\"ok\":true}")},
       {{"workspace", "two \"words\\"}}},
      {"node_action_empty_name",
       {{"workspace", "done"}},
       [](auto& f) { f.RunNodeAction("", "n"); },
       {S("  running: skelmar workspace  ..."), S("  (n)  ->  done"),
        P("{\"type\":\"result\",\"node\":\"n\",\"action\":\"\",\"ok\":true}")},
       {{"workspace"}}},
      {"node_action_tool_missing",
       {},
       [](auto& f) { f.RunNodeAction("build", "n1"); },
       {S("  running: skelmar workspace build ..."), S("  " + kTool + " not found next to the app"),
        P("{\"type\":\"result\",\"node\":\"n1\",\"action\":\"build\",\"ok\":false}")},
       {},
       true},
      // A name that the tool would read as an option is refused: no tool.
      {"node_action_option_refused",
       {{"workspace", "ran"}},
       [](auto& f) { f.RunNodeAction("--upload-pack=touch x", "n1"); },
       {S("  --upload-pack=touch x(n1)  ->  not run: an action name must not start with \"-\""),
        P("{\"type\":\"result\",\"node\":\"n1\",\"action\":\"--upload-pack=touch x\",\"ok\":false}")},
       {}},
      {"node_action_single_dash_refused",
       {{"workspace", "ran"}},
       [](auto& f) { f.RunNodeAction("-", ""); },
       {S("  -()  ->  not run: an action name must not start with \"-\""),
        P("{\"type\":\"result\",\"node\":\"\",\"action\":\"-\",\"ok\":false}")},
       {}},
      {"node_action_inner_dash_runs",
       {{"workspace", "ran"}},
       [](auto& f) { f.RunNodeAction("run-tests", "n1"); },
       {S("  running: skelmar workspace run-tests ..."), S("  run-tests(n1)  ->  ran"),
        P("{\"type\":\"result\",\"node\":\"n1\",\"action\":\"run-tests\",\"ok\":true}")},
       {{"workspace", "run-tests"}}},
      // A zero byte: the runner starts nothing, and the page still hears back.
      {"node_action_zero_byte_not_started",
       {{"workspace", "ran"}},
       [](auto& f) { f.RunNodeAction(std::string("build") + '\0' + " --force", "n1"); },
       {S(std::string("  running: skelmar workspace build") + '\0' + " --force ..."),
        S("  " + kTool + " not found next to the app"),
        P("{\"type\":\"result\",\"node\":\"n1\",\"action\":\"build\\u0000 --force\",\"ok\":false}")},
       {}},
  };
}

// Each TCase from Cases() runs as its own instance of the test below, named by its Name.
class OperationTest : public ::testing::TestWithParam<TCase> {};

TEST_P(OperationTest, StartToolCallsAndCompletion) {
  const TCase& c = GetParam();
  // The first option gives the frame a runner; StartNothing passes false and then finds Cli()
  // null. The second option makes the tool missing.
  TFrameHarness h(c.Rules, testing::THarnessOptions{true, c.ToolMissing});
  // Events logged while the harness set itself up are left out. Only those from Start on are
  // compared with c.Events.
  const std::size_t mark = h.Log.Events.size();
  c.Start(*h.Frame);
  // The log is read only once the workers and their queued completions are done, so the
  // follow-ups' events and calls are counted too.
  h.Settle();
  // The iterator offset must be a signed difference, hence the cast of the size_t mark.
  const std::vector<std::string> events(h.Log.Events.begin() + static_cast<long>(mark), h.Log.Events.end());
  EXPECT_EQ(events, c.Events);

  // Each recorded call keeps its arguments, which are collected for the comparison, and its
  // working folder, which must be the workspace folder.
  auto calls = h.Calls();
  std::vector<Args> args;
  for (const auto& call : calls) {
    args.push_back(call.Args);
    EXPECT_PRED2(testing::SamePath, call.Cwd, testing::WorkspaceFolder());
  }
  auto expected = c.Calls;
  // Follow-ups run side by side, so call order is not fixed. Sorting both lists compares them as
  // multisets; for example, login_ok's list and status calls may come in either order.
  std::sort(args.begin(), args.end());
  std::sort(expected.begin(), expected.end());
  // A plain boolean check keeps gtest from printing the argument lists. The scan below covers
  // every logged event, including those before mark.
  if (c.Secret) {
    EXPECT_TRUE(args == expected) << "tool calls differ (not printed: they hold a token)";
    for (const std::string& e : h.Log.Events) {
      EXPECT_EQ(e.find("secret"), std::string::npos) << "the token reached the window";
    }
  } else {
    // Without a token, a mismatch prints both sorted lists in full.
    EXPECT_EQ(args, expected);
  }
}

// The name generator uses each row's Name. gtest requires these to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, OperationTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Without a runner nothing starts: no thread, no tool, no status text; a node
// action alone says that the tool is not there, and answers the page.
TEST(OperationsWithoutRunner, StartNothing) {
  // No runner at all: the frame's Cli() stays null, as checked at the end.
  TFrameHarness h({}, testing::THarnessOptions{false});
  const std::size_t mark = h.Log.Events.size();
  TBrenwickFrame& f = *h.Frame;
  f.RefreshStatus("");
  f.RefreshStatus("ws");
  f.LoadWorkspaces();
  // SweepStatus is called directly here with two ids, not through LoadWorkspaces.
  f.SweepStatus({"a", "b"});
  f.DoLogin("skm_x");
  f.CloneWorkspace("ws");
  f.PullWorkspace();
  f.CommitWorkspace("m");
  f.ShowDiff();
  // None of the nine calls above logs an event. For DoLogin, the check on the runner returns
  // before its start text.
  EXPECT_EQ(h.Log.Events.size(), mark);
  // RunNodeAction is the exception: without a runner it sets the not-found text and posts "ok"
  // false at once, on this thread, with no worker.
  f.RunNodeAction("build", "n");
  EXPECT_EQ(h.WorkersInFlight(), 0);
  // Settle then has nothing left to run. The two expected events are the ones written before it.
  h.Settle();
  EXPECT_EQ(std::vector<std::string>(h.Log.Events.begin() + static_cast<long>(mark), h.Log.Events.end()),
            (std::vector<std::string>{S("  " + kTool + " not found next to the app"),
                                      P("{\"type\":\"result\",\"node\":\"n\",\"action\":\"build\",\"ok\":false}")}));
  EXPECT_TRUE(h.Calls().empty());
  EXPECT_EQ(f.Cli(), nullptr);
}

// The rule answers every status call with one empty node, which the sweep shows as "clean".
TEST(SweepStatus, EmptyListStartsNothing) {
  TFrameHarness h(std::vector<TScenarioRule>{{"workspace status", "{\"nodes\":[{}]}"}});
  h.Frame->SweepStatus({});
  // An empty id list returns without starting a worker.
  EXPECT_EQ(h.WorkersInFlight(), 0);
  h.Frame->SweepStatus({"x"});
  h.Settle();
  // The sweep's single script is the last event, one setWorkspaceDot call for "x".
  EXPECT_EQ(h.Log.Events.back(), J("window.setWorkspaceDot(\"x\",\"clean\");"));
}

// The JSON reader takes "\udc00" for an id, which is no valid UTF-8. The
// sweep's one script must still be valid UTF-8 (WebKit refuses a script that
// is not, and every dot with it): that id's dot carries U+FFFD, and every
// other dot arrives.
TEST(SweepStatus, AnIdThatIsNoTextKeepsTheOtherDots) {
  const std::string list = R"({"workspaces":[{"id":"a"},{"id":"\udc00"},{"id":"b"}]})";
  TFrameHarness h(std::vector<TScenarioRule>{{"workspace list", list}, {"workspace status", "{\"nodes\":[{}]}"}});
  h.Frame->LoadWorkspaces();
  h.Settle();
  // r holds the UTF-8 bytes of U+FFFD. The expected dot for the bad id is three of them in a row,
  // while "a" and "b" pass unchanged.
  const std::string r = "\xEF\xBF\xBD";
  // With returns the matching events with their prefix taken off. The list script comes first and
  // the one sweep script after it.
  EXPECT_EQ(h.Log.With("script:"),
            (std::vector<std::string>{
                "window.loadWorkspaces(JSON.parse(\"{\\\"workspaces\\\":[{\\\"id\\\":\\\"a\\\"},"
                "{\\\"id\\\":\\\"\\\\udc00\\\"},{\\\"id\\\":\\\"b\\\"}]}\"))",
                "window.setWorkspaceDot(\"a\",\"clean\");window.setWorkspaceDot(\"" + r + r + r +
                    "\",\"clean\");window.setWorkspaceDot(\"b\",\"clean\");"}));
}

// A node action whose completion finds no web view sets its status but posts
// nothing.
TEST(RunNodeAction, NoWebViewNoPost) {
  // The rule answers any workspace command with "line", so the action's status reads "act(n)  ->
  // line".
  TFrameHarness h(std::vector<TScenarioRule>{{"workspace", "line"}});
  // The harness's browser is told it has no web view before the action starts.
  h.Browser.WebView = false;
  h.Frame->RunNodeAction("act", "n");
  h.Settle();
  EXPECT_EQ(h.Log.LastStatus(), "  act(n)  ->  line");
  // The status is still set from the tool's first line, but no result message is posted.
  EXPECT_EQ(h.Log.Count("post:"), 0u);
}

}  // namespace
}  // namespace brenwick
