// demo-portal DIR: a portal with real git repositories, for the demo and the
// end-to-end tests. Everything it writes stays inside DIR.
//
//   DIR/workspaces.json, DIR/tokens.json
//   DIR/repos/WORKSPACE/NODE.git   bare repositories, branch main
//
// Node URLs are relative to DIR, so the portal may be moved as a whole. The
// history is written with git fast-import under fixed demo authors and dates:
// two git runs per repository, and no dependence on the user's git identity.
// The access token is printed once, as "token: skm_...", and kept only hashed.
#include <glib.h>
#include <sys/random.h>

#include <string>
#include <vector>

#include "tools/skelmar/commands.h"
#include "tools/skelmar/git.h"
#include "tools/skelmar/output.h"
#include "tools/skelmar/portal.h"
#include "tools/skelmar/user_files.h"
#include "tools/skelmar/workspace_here.h"

namespace brenwick::tool {
namespace {

// One demo repository. depends_on holds ids of other nodes in the same workspace and is written
// both into workspaces.json and into the README.
struct DemoNode {
  const char* id;
  const char* name;
  const char* source;  // the main source file of the repository
  std::vector<const char*> depends_on;
};

struct DemoWorkspace {
  const char* id;
  const char* name;
  std::vector<DemoNode> nodes;
};

// Built once, on the first call, and returned by reference. MakeDemoPortal and WorkspacesJson both
// walk it in the same order, which is what keeps urls[w][n] paired with the right node.
const std::vector<DemoWorkspace>& DemoWorkspaces() {
  static const std::vector<DemoWorkspace> workspaces = {
      {"checkout",
       "Checkout platform",
       {
           {"core-lib", "Core library", "src/money.cc", {}},
           {"auth-service", "Auth service", "cmd/auth/main.go", {"core-lib"}},
           {"payments-api", "Payments API", "payments/api.py", {"core-lib", "auth-service"}},
           {"notifications", "Notifications", "src/mailer.ts", {"core-lib"}},
           {"storefront-web", "Storefront web", "src/App.tsx", {"payments-api", "auth-service"}},
           {"deploy-config", "Deploy config", "k8s/checkout.yaml", {"storefront-web", "payments-api", "notifications"}},
       }},
      {"docs-site",
       "Documentation site",
       {
           {"site-generator", "Site generator", "generator/build.py", {}},
           {"docs-content", "Docs content", "content/getting-started.md", {"site-generator"}},
       }},
      {"data-platform",
       "Data platform",
       {
           {"schema-registry", "Schema registry", "registry/server.go", {}},
           {"ingest-gateway", "Ingest gateway", "gateway/main.go", {"schema-registry"}},
           {"stream-processor", "Stream processor", "src/pipeline.rs", {"ingest-gateway", "schema-registry"}},
           {"batch-scheduler", "Batch scheduler", "scheduler/jobs.py", {}},
           {"warehouse-loader", "Warehouse loader", "loader/load.py", {"stream-processor", "batch-scheduler"}},
           {"feature-store", "Feature store", "features/store.py", {"warehouse-loader"}},
           {"ml-training", "ML training", "training/train.py", {"feature-store", "batch-scheduler"}},
           {"query-service", "Query service", "src/query.rs", {"warehouse-loader"}},
           {"dashboard-ui", "Dashboard UI", "src/Dashboard.tsx", {"query-service"}},
           {"metrics-exporter", "Metrics exporter", "exporter/main.go", {}},
           {"alerting", "Alerting", "rules/alerts.yaml", {"metrics-exporter", "stream-processor"}},
           {"infra-terraform", "Infrastructure", "terraform/main.tf", {}},
       }},
  };
  return workspaces;
}

// History picks author (serial + n) % 4, so the authors rotate across commits and across
// repositories.
constexpr const char* kAuthors[] = {
    "Ada Moreno <ada.moreno@demo.skelmar.invalid>",
    "Jonas Berg <jonas.berg@demo.skelmar.invalid>",
    "Priya Natarajan <priya.natarajan@demo.skelmar.invalid>",
    "Tomás Ruiz <tomas.ruiz@demo.skelmar.invalid>",
};
constexpr long kFirstCommitTime = 1764547200;  // 2025-12-01 00:00 UTC

// Appends a fast-import "data" command with an exact byte count, so the contents may hold any
// bytes, including newlines. For example, "hi" becomes "data 2\nhi\n".
void AppendData(std::string* stream, const std::string& data) {
  *stream += "data " + std::to_string(data.size()) + "\n" + data + "\n";
}

// A fast-import stream of a few commits on refs/heads/main.
std::string History(const DemoWorkspace& workspace, const DemoNode& node, int serial) {
  // One commit that writes one file with its whole new contents.
  struct Change {
    const char* message;
    std::string path;
    std::string contents;
  };
  std::string id = node.id, name = node.name;
  std::string readme = "# " + name + "\n\nPart of the " + std::string(workspace.name) + " workspace.\n";
  std::string deps;
  // For example, depends_on {"core-lib", "auth-service"} gives "- core-lib\n- auth-service\n".
  for (const char* d : node.depends_on) deps += std::string("- ") + d + "\n";
  // Four commits: the README, the source file, the README again with dependencies and build steps,
  // then the source file again. Each one replaces the whole file.
  const std::vector<Change> changes = {
      {"Initial import", "README.md", readme},
      {"Add the first version of the service", node.source,
       "// " + name + ": first working version.\n// TODO: configuration from the environment.\n"},
      {"Document dependencies and how to build", "README.md",
       readme + "\n## Depends on\n\n" + (deps.empty() ? "Nothing else in this workspace.\n" : deps) +
           "\n## Build\n\n    make build\n"},
      {"Read configuration from the environment", node.source,
       "// " + name + ": first working version.\n// Configuration comes from " + id + "_CONFIG.\n"},
  };
  std::string stream;
  int n = 0;
  for (const Change& change : changes) {
    // For example, serial 5 and n 2 pick kAuthors[3] and the time kFirstCommitTime + 36000 +
    // 172800. Each repository therefore starts two hours after the one before it, and its commits
    // are one day apart.
    const char* author = kAuthors[(serial + n) % 4];
    std::string when = std::to_string(kFirstCommitTime + serial * 7200L + n * 86400L) + " +0000";
    // No "from" line is written. Each commit to refs/heads/main in the same stream builds on the
    // one before it, so the four commits form one linear history.
    stream += "commit refs/heads/main\n";
    stream += std::string("author ") + author + " " + when + "\n";
    stream += std::string("committer ") + author + " " + when + "\n";
    AppendData(&stream, std::string(change.message) + "\n");
    // Mode 100644 makes a regular file; with "inline", its data command must come right after this
    // line.
    stream += "M 100644 inline " + change.path + "\n";
    AppendData(&stream, change.contents);
    ++n;
  }
  return stream;
}

// Creates DIR/repos/WORKSPACE, makes a bare repository on branch main there, and feeds it the
// history through fast-import's standard input. On success it returns the URL relative to the
// portal folder; on failure it sets error to git's last error line.
bool MakeRepository(const std::string& portal_folder, const DemoWorkspace& workspace, const DemoNode& node,
                    int serial, std::string* relative_path, std::string* error) {
  std::string parent = JoinPath(JoinPath(portal_folder, "repos"), workspace.id);
  std::string bare = JoinPath(parent, std::string(node.id) + ".git");
  if (g_mkdir_with_parents(parent.c_str(), 0755) != 0) {
    *error = "cannot create " + parent;
    return false;
  }
  GitResult init = RunGit(parent, {"init", "--quiet", "--bare", "--initial-branch=main", bare}, GitOutput::kCapture);
  if (!init.ok()) {
    *error = "git init failed: " + init.LastErrorLine();
    return false;
  }
  std::string stream = History(workspace, node, serial);
  // The stream pointer makes RunGit open a stdin pipe and write the whole stream to git.
  GitResult import = RunGit(bare, {"fast-import", "--quiet"}, GitOutput::kCapture, &stream);
  if (!import.ok()) {
    *error = "git fast-import failed: " + import.LastErrorLine();
    return false;
  }
  *relative_path = std::string("repos/") + workspace.id + "/" + node.id + ".git";
  return true;
}

// "skm_" and 32 letters or digits from the system's random source.
bool NewToken(std::string* token) {
  // 62 characters, matching the b % 62 below.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  *token = std::string(kTokenPrefix);
  // Each round draws 64 bytes and some are rejected, so a round may not finish the token and the
  // loop keeps going until the body has its full length.
  while (token->size() < kTokenPrefix.size() + kTokenBodyLength) {
    unsigned char bytes[64];
    // A short read or an error fails the whole token; a shorter token is never produced.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
    for (unsigned char b : bytes) {
      // 248 = 4 * 62: dropping the bytes above keeps every letter equally likely.
      if (b < 248 && token->size() < kTokenPrefix.size() + kTokenBodyLength) token->push_back(kAlphabet[b % 62]);
    }
  }
  return true;
}

// urls is indexed [workspace][node] in DemoWorkspaces order. Every node gets the actions fetch and
// log, and the document ends with a newline.
std::string WorkspacesJson(const std::vector<std::vector<std::string>>& urls) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("workspaces");
  writer.StartArray();
  size_t w = 0;
  for (const DemoWorkspace& workspace : DemoWorkspaces()) {
    writer.StartObject();
    writer.Key("id");
    writer.String(workspace.id);
    writer.Key("name");
    writer.String(workspace.name);
    writer.Key("nodes");
    writer.StartArray();
    size_t n = 0;
    for (const DemoNode& node : workspace.nodes) {
      writer.StartObject();
      writer.Key("id");
      writer.String(node.id);
      writer.Key("name");
      writer.String(node.name);
      writer.Key("url");
      WriteString(writer, urls[w][n++]);
      writer.Key("depends_on");
      writer.StartArray();
      for (const char* d : node.depends_on) writer.String(d);
      writer.EndArray();
      writer.Key("actions");
      writer.StartArray();
      writer.String("fetch");
      writer.String("log");
      writer.EndArray();
      writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    ++w;
  }
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Writes one token labelled "demo" that stores only HashToken(token), with kReadScope, which Login
// requires, plus workspace:write.
std::string TokensJson(const std::string& token) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("tokens");
  writer.StartArray();
  writer.StartObject();
  writer.Key("label");
  writer.String("demo");
  writer.Key("sha256");
  WriteString(writer, HashToken(token));
  writer.Key("scopes");
  writer.StartArray();
  writer.String(std::string(kReadScope).c_str());
  writer.String("workspace:write");
  writer.EndArray();
  writer.EndObject();
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace

// Creates DIR, refuses if it already holds any portal file, builds every repository, writes the
// two JSON files, and only then prints the token.
int MakeDemoPortal(const Args& args) {
  if (args.size() != 1 || args[0].empty()) {
    PrintError("usage: skelmar demo-portal DIR");
    return kExitUsage;
  }
  if (g_mkdir_with_parents(args[0].c_str(), 0755) != 0) {
    PrintError("cannot create " + Plain(args[0]));
    return kExitFailed;
  }
  std::string folder = CanonicalPath(args[0]);
  // Any one of the three names stops the run, including a repos folder left behind by an earlier
  // run that failed partway.
  for (const char* taken : {"workspaces.json", "tokens.json", "repos"}) {
    if (g_file_test(JoinPath(folder, taken).c_str(), G_FILE_TEST_EXISTS)) {
      PrintError(Plain(folder) + " already holds a portal (" + taken + "); choose an empty folder");
      return kExitFailed;
    }
  }

  std::vector<std::vector<std::string>> urls;
  // serial runs across all workspaces. It gives each repository its own timestamps and, after the
  // loops, equals the node count printed below.
  int serial = 0;
  std::string error;
  for (const DemoWorkspace& workspace : DemoWorkspaces()) {
    urls.emplace_back();
    for (const DemoNode& node : workspace.nodes) {
      std::string url;
      // A failure stops at that repository. The repositories already made stay under DIR/repos, so
      // a rerun on the same DIR is refused by the check above.
      if (!MakeRepository(folder, workspace, node, serial++, &url, &error)) {
        PrintError(Plain(error));
        return kExitFailed;
      }
      urls.back().push_back(url);
    }
  }

  std::string token;
  if (!NewToken(&token)) {
    PrintError("no random numbers from the system");
    return kExitFailed;
  }
  // The token file goes last: a portal without it cannot be signed in to.
  if (!WriteWholeFile(JoinPath(folder, "workspaces.json"), WorkspacesJson(urls), 0644, &error) ||
      !WriteWholeFile(JoinPath(folder, "tokens.json"), TokensJson(token), 0644, &error)) {
    PrintError(Plain(error));
    return kExitFailed;
  }
  PrintLine("Demo portal created in " + Plain(folder) + ": " + std::to_string(DemoWorkspaces().size()) +
            " workspaces, " + std::to_string(serial) + " nodes.");
  // The only place the plain token appears; tokens.json keeps only its hash.
  PrintLine("token: " + token);
  PrintLine("The token is shown only this once. Sign in with: skelmar login --token TOKEN");
  PrintLine("(with SKELMAR_PORTAL set to the folder above)");
  return kExitOk;
}

}  // namespace brenwick::tool
