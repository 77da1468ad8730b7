// The built skelmar tool against real git, in temporary folders, with a
// portal made by its own demo-portal command. Output is read the way the
// host reads it: one stream, output lines, the JSON block, words folded.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "cli/quote.h"
#include "text/text.h"
#include "tools/skelmar/tool_sandbox.h"
#include "view/json_block.h"

namespace brenwick::tool::testing {
namespace {

// The host cuts JSON from the first brace to the last, so a plain line holding any brace would be
// taken for JSON. Tests use this to check that error and hint output stays brace-free.
bool HasBrace(const std::string& text) { return text.find_first_of("{}") != std::string::npos; }

// The last line that begins, after blanks, with "Summary:", trimmed.
std::string SummaryLine(const std::string& output) {
  // Only the last match is kept, so when several lines start with "Summary:" only the final one is
  // compared.
  std::string summary;
  for (std::string_view line : OutputLines(output)) {
    if (TrimLeft(line).starts_with("Summary:")) summary = std::string(Trim(line));
  }
  return summary;
}

// Lines starting with "[" are the tool's per-node counters, such as "[1/6] cloning core-lib ...",
// trimmed of surrounding blanks.
std::vector<std::string> ProgressLines(const std::string& output) {
  std::vector<std::string> lines;
  for (std::string_view line : OutputLines(output)) {
    if (TrimLeft(line).starts_with("[")) lines.emplace_back(Trim(line));
  }
  return lines;
}

// The JSON block must be exactly one JSON object, as the host's readers require.
void ParseBlock(const std::string& output, rapidjson::Document* doc) {
  // The ASSERT macros return only from this void helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  std::string_view block = ExtractJsonBlock(output);
  ASSERT_FALSE(block.empty()) << output;
  doc->Parse(block.data(), block.size());
  ASSERT_FALSE(doc->HasParseError()) << "not one JSON value:\n" << output;
  ASSERT_TRUE(doc->IsObject()) << output;
}

const rapidjson::Value* NodeById(const rapidjson::Value& nodes, const std::string& id) {
  for (const rapidjson::Value& node : nodes.GetArray()) {
    // Assumes every node carries a string "id", and returns the first node that matches or null.
    if (node["id"].GetString() == id) return &node;
  }
  return nullptr;
}

std::string Canonical(const std::string& path) {
  // realpath resolves symbolic links, so folder paths compare equal to the ones the tool reports.
  // When it fails, the path is kept unchanged.
  char* resolved = realpath(path.c_str(), nullptr);
  std::string result = resolved ? resolved : path;
  free(resolved);
  return result;
}

// The message of a commit object, exactly as stored.
std::string StoredMessage(const ToolSandbox& box, const std::string& repo) {
  // A commit object is its headers, a blank line, then the message. Everything after the first
  // "\n\n" is the message, or "" when there is no blank line.
  std::string object = box.Git(repo, {"cat-file", "commit", "HEAD"});
  size_t body = object.find("\n\n");
  return body == std::string::npos ? std::string() : object.substr(body + 2);
}

class SkelmarToolTest : public ::testing::Test {
 protected:
  // One demo portal for the suite: making it is the slowest step. Tests that
  // push to its repositories compare only against clones of their own.
  static void SetUpTestSuite() {
    // The demo portal is made once and shared by every test; each test's own sandbox is then
    // pointed at this portal folder.
    portal_box_ = new ToolSandbox();
    demo_ = new RunResult(portal_box_->Tool(portal_box_->root(), {"demo-portal", portal_box_->portal()}));
    // TokenOf takes the printed token from the demo-portal output. It is held only in memory and
    // is never put into an assertion message.
    token_ = new std::string(TokenOf(*demo_));
  }
  static void TearDownTestSuite() {
    delete token_;
    delete demo_;
    delete portal_box_;
  }

  void SignIn() {
    // Fails the test when the login output lacks "successful", checked with words folded as the
    // host checks them.
    RunResult r = box_.Tool(box_.root(), {"login", "--token", *token_});
    ASSERT_TRUE(ContainsFolded(r.output, "successful")) << r.output;
  }

  // Signs in and clones `workspace` into a new folder; returns the folder.
  std::string CloneInto(const std::string& workspace) {
    SignIn();
    // The folder is made canonical because the tool's summary line and status paths are compared
    // against it character for character.
    std::string folder = Canonical(box_.MakeFolder("ws-" + workspace));
    RunResult r = box_.Tool(folder, {"workspace", "clone", workspace});
    // EXPECT is used rather than ASSERT, since an ASSERT cannot return from a function that
    // returns a value.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return folder;
  }

  static ToolSandbox* portal_box_;  // the sandbox in which only demo-portal ran
  static RunResult* demo_;          // its output, which holds the token: never shown
  static std::string* token_;
  // A fresh sandbox per test, pointed at the shared portal, keeps sessions and clones from
  // carrying over between tests.
  ToolSandbox box_{portal_box_->portal()};
};

ToolSandbox* SkelmarToolTest::portal_box_ = nullptr;
RunResult* SkelmarToolTest::demo_ = nullptr;
std::string* SkelmarToolTest::token_ = nullptr;

TEST_F(SkelmarToolTest, LoginAcceptsOnlyThePortalsToken) {
  const std::string& token = *token_;
  std::string changed = token;
  // Turning the last character into a different letter ('a' becomes 'b', anything else becomes
  // 'a') gives a well-formed token one byte away from the real one.
  changed.back() = changed.back() == 'a' ? 'b' : 'a';
  // Each candidate fails a different check: an unknown hash, a one-byte change, 37 bytes, a prefix
  // in capitals, 35 bytes, and empty.
  const std::vector<std::pair<const char*, std::string>> rejected = {
      {"unknown, well-formed", "skm_" + std::string(32, 'A')},
      {"one letter changed", changed},
      {"trailing blank", token + " "},
      {"prefix in capitals", "SKM_" + token.substr(4)},
      {"too short", token.substr(0, token.size() - 1)},
      {"empty", ""},
  };
  for (const auto& [what, candidate] : rejected) {
    RunResult r = box_.Tool(box_.root(), {"login", "--token", candidate});
    EXPECT_FALSE(ContainsFolded(r.output, "successful")) << what;
    EXPECT_NE(r.exit_code, 0) << what;
    // Only the 32-character body is searched, so the check also catches the token echoed with a
    // changed prefix.
    EXPECT_EQ(r.output.find(token.substr(4)), std::string::npos) << what << ": output repeats the token";
    // A rejected login must leave no session file behind.
    EXPECT_FALSE(g_file_test((box_.ConfigFolder() + "/skelmar/session.json").c_str(), G_FILE_TEST_EXISTS)) << what;
  }

  RunResult r = box_.Tool(box_.root(), {"login", "--token", token});
  EXPECT_TRUE(ContainsFolded(r.output, "successful"));
  EXPECT_EQ(r.exit_code, 0);
  // A successful login must not print the token back either.
  EXPECT_EQ(r.output.find(token), std::string::npos) << "output repeats the token";

  std::string session = box_.ConfigFolder() + "/skelmar/session.json";
  struct stat file_info {}, folder_info {};
  ASSERT_EQ(stat(session.c_str(), &file_info), 0);
  ASSERT_EQ(stat((box_.ConfigFolder() + "/skelmar").c_str(), &folder_info), 0);
  EXPECT_EQ(file_info.st_mode & 0777, 0600u);
  EXPECT_EQ(folder_info.st_mode & 0777, 0700u);
  // Only the hash is stored, so the token body must not appear anywhere in the session file.
  EXPECT_EQ(ReadFile(session).find(token.substr(4)), std::string::npos) << "session keeps the token in the clear";

  EXPECT_EQ(box_.Tool(box_.root(), {"logout"}).exit_code, 0);
  // After logout, a command that needs the portal answers with the login hint again.
  EXPECT_TRUE(ContainsFolded(box_.Tool(box_.root(), {"workspace", "list", "--json"}).output, "login"));
}

TEST_F(SkelmarToolTest, ListAndStatusAskForLoginWithoutASession) {
  // An empty folder holds no workspace, yet list and both forms of status must still ask for login
  // first, in a line without braces, and fail.
  std::string folder = box_.MakeFolder("empty");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"workspace", "list", "--json"},
           {"workspace", "status", "--json"},
           {"workspace", "status", "checkout", "--json"}}) {
    RunResult r = box_.Tool(folder, args);
    EXPECT_FALSE(HasBrace(r.output)) << args[1] << ": " << r.output;
    EXPECT_TRUE(ContainsFolded(r.output, "login")) << args[1] << ": " << r.output;
    EXPECT_NE(r.exit_code, 0);
  }
}

TEST_F(SkelmarToolTest, ListShowsEveryWorkspaceWithItsNodeCount) {
  SignIn();
  RunResult r = box_.Tool(box_.root(), {"workspace", "list", "--json"});
  EXPECT_EQ(r.exit_code, 0);
  rapidjson::Document doc;
  ASSERT_NO_FATAL_FAILURE(ParseBlock(r.output, &doc));
  std::map<std::string, int> counts;
  for (const rapidjson::Value& w : doc["workspaces"].GetArray()) {
    EXPECT_TRUE(w["name"].IsString());
    counts[w["id"].GetString()] = w["nodes"].GetInt();
  }
  // The demo portal has three workspaces with 6, 2 and 12 nodes. In the list output "nodes" is a
  // count, not an array.
  EXPECT_EQ(counts, (std::map<std::string, int>{{"checkout", 6}, {"docs-site", 2}, {"data-platform", 12}}));
}

// Signed in but outside any workspace folder, every command must fail without mentioning login or
// token, since naming the login command is what makes the host offer its sign-in field.
TEST_F(SkelmarToolTest, CommandsOutsideAWorkspaceNameNeitherLoginNorToken) {
  SignIn();
  std::string folder = box_.MakeFolder("not-a-workspace");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"workspace", "status", "--json"},
           {"workspace", "diff", "--json"},
           {"workspace", "update"},
           {"workspace", "commit", "-m", "message"},
           {"workspace", "fetch"}}) {
    RunResult r = box_.Tool(folder, args);
    EXPECT_FALSE(HasBrace(r.output)) << args[1] << ": " << r.output;
    EXPECT_FALSE(ContainsFolded(r.output, "login")) << args[1] << ": " << r.output;
    EXPECT_FALSE(ContainsFolded(r.output, "token")) << args[1] << ": " << r.output;
    EXPECT_NE(r.exit_code, 0) << args[1];
  }
}

TEST_F(SkelmarToolTest, CloneReportsProgressAndTheNodesAppear) {
  SignIn();
  // Before cloning, status by id still lists all six nodes, each one marked missing.
  RunResult before = box_.Tool(box_.root(), {"workspace", "status", "checkout", "--json"});
  rapidjson::Document doc;
  ASSERT_NO_FATAL_FAILURE(ParseBlock(before.output, &doc));
  ASSERT_EQ(doc["nodes"].Size(), 6u);
  for (const rapidjson::Value& node : doc["nodes"].GetArray()) EXPECT_TRUE(node["missing"].GetBool());

  std::string folder = Canonical(box_.MakeFolder("checkout"));
  RunResult r = box_.Tool(folder, {"workspace", "clone", "checkout"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // One counter per node, in exactly this order, with the total of 6 in each.
  EXPECT_EQ(ProgressLines(r.output),
            (std::vector<std::string>{"[1/6] cloning core-lib ...", "[2/6] cloning auth-service ...",
                                      "[3/6] cloning payments-api ...", "[4/6] cloning notifications ...",
                                      "[5/6] cloning storefront-web ...", "[6/6] cloning deploy-config ..."}));
  // git's own progress comes through, its steps ending in lone carriage returns.
  size_t cr = r.output.find('\r');
  ASSERT_NE(cr, std::string::npos) << r.output;
  // A carriage return not followed by a line feed shows that git's own progress output came
  // through as git wrote it.
  EXPECT_NE(r.output[cr + 1], '\n');
  EXPECT_EQ(SummaryLine(r.output), "Summary: cloned 6 nodes into " + folder);

  // Both ways of asking see the clone: the folder itself, and the id from anywhere.
  for (const auto& [where, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {folder, {"workspace", "status", "--json"}},
           {box_.root(), {"workspace", "status", "checkout", "--json"}}}) {
    // Status works both from inside the cloned folder with no id and from the sandbox root with
    // the id.
    RunResult status = box_.Tool(where, args);
    ASSERT_NO_FATAL_FAILURE(ParseBlock(status.output, &doc));
    EXPECT_EQ(std::string(doc["workspace"]["id"].GetString()), "checkout");
    for (const rapidjson::Value& node : doc["nodes"].GetArray()) {
      std::string id = node["id"].GetString();
      EXPECT_FALSE(node["missing"].GetBool()) << id;
      EXPECT_FALSE(node["dirty"].GetBool()) << id;
      EXPECT_EQ(std::string(node["branch"].GetString()), "main") << id;
      EXPECT_EQ(std::string(node["path"].GetString()), folder + "/" + id);
      // ahead plus behind equal to 0 means each fresh clone matches its upstream.
      EXPECT_EQ(node["ahead"].GetInt() + node["behind"].GetInt(), 0) << id;
      EXPECT_GE(node["actions"].Size(), 2u) << id;
    }
    const rapidjson::Value* payments = NodeById(doc["nodes"], "payments-api");
    ASSERT_NE(payments, nullptr);
    // deps is checked in order, core-lib first and then auth-service.
    ASSERT_EQ((*payments)["deps"].Size(), 2u);
    EXPECT_EQ(std::string((*payments)["deps"][0].GetString()), "core-lib");
    EXPECT_EQ(std::string((*payments)["deps"][1].GetString()), "auth-service");
  }

  struct Case {
    std::vector<std::string> args;
    std::string summary;
  };
  // Cloning again into the same folder reports all 6 nodes already there. Another id, an unknown
  // id or no id at all clone nothing, each with its own reason in the summary.
  for (const Case& c : std::vector<Case>{
           {{"workspace", "clone", "checkout"}, "Summary: cloned 0 nodes into " + folder + ", 6 already there"},
           {{"workspace", "clone", "docs-site"},
            "Summary: nothing cloned: this folder already holds the workspace checkout"},
           {{"workspace", "clone", "no-such-id"}, "Summary: nothing cloned: the portal has no workspace no-such-id"},
           {{"workspace", "clone"}, "Summary: nothing cloned: give one workspace id"}}) {
    EXPECT_EQ(SummaryLine(box_.Tool(folder, c.args).output), c.summary);
  }
}

TEST_F(SkelmarToolTest, CommitKeepsHostileMessagesWholeThenTheNodeIsClean) {
  // docs-site has two nodes, so each commit below touches docs-content and reports site-generator
  // as without changes.
  std::string folder = CloneInto("docs-site");
  std::string repo = folder + "/docs-content";
  WriteFile(repo + "/README.md", "# Docs content\n\nRewritten.\n");

  rapidjson::Document doc;
  ASSERT_NO_FATAL_FAILURE(ParseBlock(box_.Tool(folder, {"workspace", "status", "--json"}).output, &doc));
  EXPECT_TRUE((*NodeById(doc["nodes"], "docs-content"))["dirty"].GetBool());
  EXPECT_FALSE((*NodeById(doc["nodes"], "site-generator"))["dirty"].GetBool());

  // The messages carry quotes, trailing backslashes, a tab, blank lines, a line starting with "#",
  // blanks at both ends and a bare pair of quotes; each must be stored unchanged.
  const std::vector<std::string> messages = {
      "Fix \"quoted\" words and a trailing backslash\\",
      "Subject line\n\nBody with  two blanks,\ta tab\n# a line that looks like a comment\n\n\nends in \\\\",
      "  blanks around  ",
      "\"\"",
  };
  int n = 0;
  for (const std::string& message : messages) {
    // After the first commit the tree is clean, so each later round writes change.txt with new
    // content to give the commit something to record.
    if (n > 0) WriteFile(repo + "/change.txt", "change " + std::to_string(n) + "\n");
    ++n;
    // The way the host passes the message: quoted into an argument text, split again.
    std::vector<std::string> argv = SplitArguments("workspace commit -m " + QuoteArgument(message, true));
    ASSERT_EQ(argv.size(), 4u);
    RunResult r = box_.Tool(folder, argv);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(SummaryLine(r.output), "Summary: committed 1 node, 1 without changes") << r.output;
    // git ends a message with one line break; nothing else changes.
    EXPECT_EQ(StoredMessage(box_, repo), message + "\n");
  }

  ASSERT_NO_FATAL_FAILURE(ParseBlock(box_.Tool(folder, {"workspace", "status", "--json"}).output, &doc));
  for (const rapidjson::Value& node : doc["nodes"].GetArray()) EXPECT_FALSE(node["dirty"].GetBool());
  // Four commits were made and none pushed, so docs-content is 4 ahead of its upstream.
  EXPECT_EQ((*NodeById(doc["nodes"], "docs-content"))["ahead"].GetInt(), 4);
}

TEST_F(SkelmarToolTest, DiffIsOneJsonDocumentNamingTheChangedFiles) {
  std::string folder = CloneInto("docs-site");
  // Braces in the file content and in a file name must stay inside JSON strings without upsetting
  // the host's brace-based cut.
  WriteFile(folder + "/docs-content/README.md", "# Docs content\n\nA line with {braces} and \"quotes\".\n");
  ASSERT_EQ(g_mkdir((folder + "/docs-content/notes").c_str(), 0755), 0);
  WriteFile(folder + "/docs-content/notes/todo {draft}.md", "draft\n");
  // One modified, one untracked and one deleted file across both nodes make the three entries
  // expected below.
  ASSERT_EQ(g_remove((folder + "/site-generator/generator/build.py").c_str()), 0);

  RunResult r = box_.Tool(folder, {"workspace", "diff", "--json"});
  EXPECT_EQ(r.exit_code, 0);
  // The trimmed output must equal the block, so no text may come before or after the document.
  EXPECT_EQ(ExtractJsonBlock(r.output), Trim(r.output)) << "text around the JSON document";
  rapidjson::Document doc;
  ASSERT_NO_FATAL_FAILURE(ParseBlock(r.output, &doc));

  std::map<std::string, std::pair<std::string, std::string>> files;  // node/path -> status, patch
  for (const rapidjson::Value& node : doc["nodes"].GetArray()) {
    for (const rapidjson::Value& f : node["files"].GetArray()) {
      files[std::string(node["id"].GetString()) + "/" + f["path"].GetString()] = {f["status"].GetString(),
                                                                                  f["patch"].GetString()};
    }
  }
  ASSERT_EQ(files.size(), 3u) << r.output;
  EXPECT_EQ(files["docs-content/README.md"].first, "modified");
  EXPECT_NE(files["docs-content/README.md"].second.find("+A line with {braces} and \"quotes\"."), std::string::npos);
  EXPECT_EQ(files["docs-content/notes/todo {draft}.md"].first, "untracked");
  EXPECT_NE(files["docs-content/notes/todo {draft}.md"].second.find("+draft"), std::string::npos);
  EXPECT_EQ(files["site-generator/generator/build.py"].first, "deleted");
}

// A file's patch is cut at 1 MiB, marked "truncated": at a line end where
// the patch has lines, else before the character that the limit would split.
TEST_F(SkelmarToolTest, DiffCutsAPatchAtOneMebibyte) {
  // 1 << 20 is 1048576 bytes, the most a single patch may hold.
  constexpr size_t kLimit = 1 << 20;
  std::string folder = CloneInto("docs-site");
  const std::string repo = folder + "/docs-content";
  std::string lines;
  // The log grows to 1.5 MiB of short lines, so its patch must be cut at a line end.
  for (int i = 0; lines.size() < kLimit * 3 / 2; ++i) lines += "line " + std::to_string(i) + " of a large log\n";
  WriteFile(repo + "/lines.log", lines);
  // Three-byte characters without a line break, behind headers of three
  // lengths: the limit falls inside a character in at least two of them.
  std::string euros;
  while (euros.size() < kLimit + 4096) euros += "\xE2\x82\xAC";
  // Names of 2, 3 and 4 characters shift each header by one byte, so the limit lands at different
  // offsets inside the three-byte euro signs of the three files.
  for (const char* name : {"e1", "e12", "e123"}) WriteFile(repo + "/" + name, euros);
  // 4096 bytes under the limit leaves room for the diff headers and the "+" prefix, so this patch
  // stays whole.
  WriteFile(repo + "/small.txt", std::string(kLimit - 4096, 's'));

  RunResult r = box_.Tool(folder, {"workspace", "diff", "--json"});
  EXPECT_EQ(r.exit_code, 0);
  rapidjson::Document doc;
  ASSERT_NO_FATAL_FAILURE(ParseBlock(r.output, &doc));
  std::map<std::string, const rapidjson::Value*> files;
  for (const rapidjson::Value& node : doc["nodes"].GetArray()) {
    for (const rapidjson::Value& f : node["files"].GetArray()) files[f["path"].GetString()] = &f;
  }
  // Five untracked files in docs-content: lines.log, e1, e12, e123 and small.txt.
  ASSERT_EQ(files.size(), 5u) << "files: " << doc["nodes"].Size();
  for (const auto& [path, file] : files) {
    const std::string patch((*file)["patch"].GetString(), (*file)["patch"].GetStringLength());
    EXPECT_LE(patch.size(), kLimit) << path;
    if (path == "small.txt") {
      EXPECT_FALSE(file->HasMember("truncated")) << "a patch under the limit has no marker";
      EXPECT_NE(patch.find(std::string(1000, 's')), std::string::npos);
      continue;
    }
    ASSERT_TRUE(file->HasMember("truncated")) << path;
    EXPECT_TRUE((*file)["truncated"].IsBool() && (*file)["truncated"].GetBool()) << path;
    if (path == "lines.log") {
      EXPECT_GT(patch.size(), kLimit - 64) << "cut at the last line end before the limit";
      EXPECT_EQ(patch.back(), '\n');
      EXPECT_NE(patch.find("+line 0 of a large log\n"), std::string::npos);
    } else {
      // Cutting before a split character loses at most 2 bytes, so the patch is longer than kLimit
      // - 3 and ends on a whole euro sign.
      EXPECT_GT(patch.size(), kLimit - 3) << path;
      // The replacement character U+FFFD would appear if a split character had been repaired into
      // valid UTF-8.
      EXPECT_EQ(patch.find("\xEF\xBF\xBD"), std::string::npos) << path << ": a character was split";
      EXPECT_EQ(patch.substr(patch.size() - 3), "\xE2\x82\xAC") << path;
    }
  }
}

// A node from an untrusted archive brings its own .git/config. Reading its
// state (status, the sweep, the diff) must run nothing that configuration
// names: not its fsmonitor hook, not the clean command of its filter driver
// (git runs it for every file whose stat data changed, as after unpacking),
// not its textconv command, nor those of a file its configuration includes.
TEST_F(SkelmarToolTest, ReadingANodeRunsNothingItsOwnConfigurationNames) {
  std::string folder = CloneInto("docs-site");
  const std::string repo = folder + "/docs-content";
  const std::string marks = box_.MakeFolder("marks");
  // A command that leaves a file named `name` in `marks` and passes its input on.
  auto mark = [&](const std::string& name) { return "sh -c 'touch " + marks + "/" + name + "; cat' --"; };
  // The fsmonitor hook leaves its mark and then exits with failure.
  box_.Git(repo, {"config", "core.fsmonitor", "touch \"" + marks + "/fsmonitor\"; false"});
  box_.Git(repo, {"config", "filter.evil.clean", mark("clean")});
  box_.Git(repo, {"config", "filter.evil.smudge", "cat"});
  // With required set, git treats a failing clean command as an error rather than skipping the
  // filter.
  box_.Git(repo, {"config", "filter.evil.required", "true"});
  box_.Git(repo, {"config", "diff.evil.textconv", mark("textconv")});
  // The included driver's name holds a dot and an equals sign, so turning it off means passing
  // that name whole, as the GIT_CONFIG_KEY_n route allows.
  WriteFile(repo + "/.git/included.cfg", "[filter \"odd.name=x\"]\n\tclean = \"" + mark("included") + "\"\n");
  box_.Git(repo, {"config", "include.path", "included.cfg"});
  // The attributes file applies the odd-named filter to every file, and the evil filter and diff
  // driver to README.md.
  WriteFile(repo + "/.git/info/attributes", "* filter=odd.name=x\nREADME.md filter=evil diff=evil\n");
  // Every file's stat data changes, as when the folder is unpacked; one
  // file's content changes too, so the diff has a patch to make.
  for (const char* file : {"README.md", "content/getting-started.md"}) {
    const std::string path = repo + "/" + file;
    // Rewriting the same content changes only the stat data; README.md then gains a line so the
    // diff has content to show.
    WriteFile(path, ReadFile(path));
  }
  WriteFile(repo + "/README.md", ReadFile(repo + "/README.md") + "one more line\n");

  rapidjson::Document doc;
  ASSERT_NO_FATAL_FAILURE(ParseBlock(box_.Tool(folder, {"workspace", "status", "--json"}).output, &doc));
  EXPECT_TRUE((*NodeById(doc["nodes"], "docs-content"))["dirty"].GetBool());
  // Status by workspace id from the sandbox root must also succeed against the armed clone.
  EXPECT_TRUE(box_.Tool(box_.root(), {"workspace", "status", "docs-site", "--json"}).exit_code == 0);
  RunResult diff = box_.Tool(folder, {"workspace", "diff", "--json"});
  ASSERT_NO_FATAL_FAILURE(ParseBlock(diff.output, &doc));
  EXPECT_NE(diff.output.find("+one more line"), std::string::npos) << diff.output;
  // None of the four marks may exist after the tool's status runs and its diff.
  EXPECT_FALSE(g_file_test((marks + "/fsmonitor").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(g_file_test((marks + "/clean").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(g_file_test((marks + "/textconv").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(g_file_test((marks + "/included").c_str(), G_FILE_TEST_EXISTS));

  // The fixture is armed: git itself, asked plainly, runs them.
  box_.Git(repo, {"status", "--porcelain"});
  box_.Git(repo, {"diff", "HEAD", "--", "README.md"});
  // Plain git status and diff leave all four marks, which shows the hooks are armed and that their
  // absence above is due to the tool.
  EXPECT_TRUE(g_file_test((marks + "/fsmonitor").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_TRUE(g_file_test((marks + "/clean").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_TRUE(g_file_test((marks + "/textconv").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_TRUE(g_file_test((marks + "/included").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(SkelmarToolTest, NodeActionsSayWhatHappenedOnTheirFirstLine) {
  std::string folder = CloneInto("docs-site");
  struct Case {
    std::string action;
    std::string first_line;
    int exit_code;
  };
  // docs-site has 2 nodes and nothing was pushed after cloning, so fetch finds 0 nodes with new
  // commits.
  for (const Case& c : std::vector<Case>{{"fetch", "fetch: fetched 2 nodes, 0 with new commits", 0},
                                         {"log", "log: the last 5 commits of 2 nodes", 0}}) {
    RunResult r = box_.Tool(folder, {"workspace", c.action});
    EXPECT_EQ(FirstOutputLine(r.output), c.first_line) << r.output;
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
  // The log output must show the demo repositories' "Initial import" commit message.
  EXPECT_NE(box_.Tool(folder, {"workspace", "log"}).output.find("Initial import"), std::string::npos);

  // The unknown actions include a case change, a space, an empty word and quoting characters; each
  // must give exactly one plain line.
  for (const char* unknown : {"deploy", "Fetch", "two words", "", "quote\"and\\backslash"}) {
    RunResult r = box_.Tool(folder, {"workspace", unknown});
    ASSERT_EQ(OutputLines(r.output).size(), 1u) << unknown << ": " << r.output;
    EXPECT_TRUE(ContainsFolded(r.output, "unknown action")) << r.output;
    EXPECT_FALSE(HasBrace(r.output));
    EXPECT_NE(r.exit_code, 0);
  }
}

TEST_F(SkelmarToolTest, BadCommandsAndIdsGivePlainLines) {
  SignIn();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Quotes, braces, tabs and line breaks are placed where the tool echoes its input, and must come
  // back in a line with no braces.
  for (const Case& c : std::vector<Case>{
           {{}, "usage"},
           {{"bogus \"x\" {y}"}, "unknown command"},
           {{"workspace"}, "missing workspace command"},
           {{"workspace", "status", "my \"ws\" {x}\\\nnext line", "--json"}, "unknown workspace"},
           {{"workspace", "clone", "no such\tworkspace"}, "unknown workspace"},
           {{"login"}, "usage"}}) {
    RunResult r = box_.Tool(box_.root(), c.args);
    EXPECT_TRUE(ContainsFolded(r.output, c.says)) << r.output;
    EXPECT_FALSE(HasBrace(r.output)) << r.output;
    EXPECT_NE(r.exit_code, 0);
  }
}

TEST_F(SkelmarToolTest, UpdateFastForwardsBehindNodesAndRefusesADivergedOne) {
  const ToolSandbox& box = box_;
  std::string folder = CloneInto("docs-site");

  // Someone else pushes to both nodes; here, site-generator has a commit of its own.
  std::string others = box.MakeFolder("others");
  for (const char* node : {"docs-content", "site-generator"}) {
    box.Git(others, {"clone", "-q", box.portal() + "/repos/docs-site/" + node + ".git", node});
    WriteFile(others + "/" + node + "/CHANGELOG.md", "pushed from another clone\n");
    box.Git(others + "/" + node, {"add", "CHANGELOG.md"});
    box.Git(others + "/" + node, {"commit", "-q", "-m", "Add a changelog"});
    box.Git(others + "/" + node, {"push", "-q", "origin", "main"});
  }
  // A local commit makes site-generator one ahead and one behind, a divergence that a
  // fast-forward-only pull refuses.
  WriteFile(folder + "/site-generator/local.txt", "local work\n");
  box.Git(folder + "/site-generator", {"add", "local.txt"});
  box.Git(folder + "/site-generator", {"commit", "-q", "-m", "Local work"});

  RunResult fetch = box.Tool(folder, {"workspace", "fetch"});
  EXPECT_EQ(FirstOutputLine(fetch.output), "fetch: fetched 2 nodes, 2 with new commits") << fetch.output;

  RunResult r = box.Tool(folder, {"workspace", "update"});
  // docs-content fast-forwards to the other clone's HEAD, while site-generator is refused and
  // keeps its local commit.
  EXPECT_EQ(SummaryLine(r.output), "Summary: 1 updated, 0 already up to date, 1 refused") << r.output;
  EXPECT_EQ(box.Git(folder + "/docs-content", {"rev-parse", "HEAD"}),
            box.Git(others + "/docs-content", {"rev-parse", "HEAD"}));
  EXPECT_EQ(StoredMessage(box, folder + "/site-generator"), "Local work\n");

  RunResult again = box.Tool(folder, {"workspace", "update"});
  // On a second run, docs-content is already up to date and site-generator is still refused.
  EXPECT_EQ(SummaryLine(again.output), "Summary: 0 updated, 1 already up to date, 1 refused") << again.output;
}

TEST_F(SkelmarToolTest, DemoPortalWritesOnlyIntoItsFolderAndPrintsTheTokenOnce) {
  // Checks the demo-portal run made once for the suite; demo-portal runs again only at the end of
  // this test.
  const ToolSandbox& box = *portal_box_;
  const std::string& folder = box.portal();
  const RunResult& r = *demo_;
  ASSERT_EQ(r.exit_code, 0);
  std::vector<std::string> token_lines;
  for (std::string_view line : OutputLines(r.output)) {
    // Only lines beginning with "token: " count, and exactly one of them must exist.
    if (line.starts_with("token: ")) token_lines.emplace_back(line.substr(7));
  }
  ASSERT_EQ(token_lines.size(), 1u);
  const std::string& token = token_lines[0];
  EXPECT_TRUE(g_regex_match_simple("^skm_[A-Za-z0-9]{32}$", token.c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
      << "the token line does not hold a portal token";
  // Searching again from one past the first match must find no second copy of the token.
  EXPECT_EQ(r.output.find(token, r.output.find(token) + 1), std::string::npos) << "the token is printed twice";
  std::string tokens = ReadFile(folder + "/tokens.json");
  EXPECT_EQ(tokens.find(token.substr(4)), std::string::npos) << "the portal keeps the token in the clear";
  gchar* hash = g_compute_checksum_for_string(G_CHECKSUM_SHA256, token.c_str(), -1);
  // The portal stores the token's SHA-256 hex digest, which must appear in tokens.json.
  EXPECT_NE(tokens.find(hash), std::string::npos);
  g_free(hash);

  // Nothing in the user's folders.
  for (const char* sub : {"home", "config", "state", "data", "cache"}) {
    // Every user folder of the sandbox must still be empty, since demo-portal may write only
    // inside the portal folder.
    GDir* dir = g_dir_open((box.root() + "/" + sub).c_str(), 0, nullptr);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(g_dir_read_name(dir), nullptr) << sub;
    g_dir_close(dir);
  }

  rapidjson::Document doc;
  std::string workspaces = ReadFile(folder + "/workspaces.json");
  doc.Parse(workspaces.data(), workspaces.size());
  ASSERT_FALSE(doc.HasParseError());
  int repositories = 0, with_deps = 0;
  for (const rapidjson::Value& w : doc["workspaces"].GetArray()) {
    for (const rapidjson::Value& node : w["nodes"].GetArray()) {
      std::string url = node["url"].GetString();
      // Node urls must be relative, since CloneSource resolves them against the portal folder.
      ASSERT_FALSE(g_path_is_absolute(url.c_str())) << url;
      std::string count = box.Git(folder + "/" + url, {"rev-list", "--count", "main"});
      EXPECT_GE(std::stoi(count), 3) << url;
      ++repositories;
      if (node["depends_on"].Size() > 0) ++with_deps;
    }
  }
  // 20 repositories across the three workspaces: 6 + 2 + 12.
  EXPECT_EQ(repositories, 20);
  EXPECT_GE(with_deps, 10);

  // A second demo-portal into an existing portal must fail, print no token and leave tokens.json
  // byte for byte unchanged.
  RunResult second = box.Tool(box.root(), {"demo-portal", folder});
  EXPECT_NE(second.exit_code, 0);
  EXPECT_EQ(second.output.find("token: "), std::string::npos);
  EXPECT_EQ(ReadFile(folder + "/tokens.json"), tokens);
}

}  // namespace
}  // namespace brenwick::tool::testing
