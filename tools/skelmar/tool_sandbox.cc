/*
 * Builds a throwaway test world under a fresh temporary folder and runs the skelmar tool and git
 * as child processes inside it. The constructor creates the root and its home and XDG subfolders,
 * then stores a filtered copy of the parent environment in env_. Run hands env_ to every child,
 * and Tool and Git only put their program in front of the arguments before calling Run. Failures
 * are reported as non-fatal gtest failures, so a test keeps running with empty or default results.
 * The destructor deletes the whole root.
 */
#include "tools/skelmar/tool_sandbox.h"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brenwick::tool::testing {
namespace {

// g_dir_make_tmp swaps the XXXXXX for a unique suffix and creates the folder; on failure the test
// is marked failed and the fixed path "/nonexistent" is returned instead of aborting.
std::string MakeTempRoot() {
  GError* error = nullptr;
  gchar* dir = g_dir_make_tmp("skelmar-tool-XXXXXX", &error);
  if (!dir) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return "/nonexistent";
  }
  std::string result(dir);
  g_free(dir);
  return result;
}

}  // namespace

ToolSandbox::ToolSandbox(const std::string& portal) : root_(MakeTempRoot()) {
  // An empty argument gives root_/portal, which is not created here.
  portal_ = portal.empty() ? root_ + "/portal" : portal;
  // The return values are ignored, so a missing subfolder only shows up when a child uses it.
  for (const char* sub : {"home", "config", "state", "data", "cache"}) g_mkdir((root_ + "/" + sub).c_str(), 0700);
  gchar** env = g_get_environ();
  // The child must see only the sandbox: no user or system git settings, no
  // git variables of whatever started the test, and a fixed identity.
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG", "GIT_CONFIG_PARAMETERS"})
    env = g_environ_unsetenv(env, name);
  const std::pair<const char*, std::string> settings[] = {
      {"HOME", root_ + "/home"},
      {"XDG_CONFIG_HOME", root_ + "/config"},
      {"XDG_STATE_HOME", root_ + "/state"},
      {"XDG_DATA_HOME", root_ + "/data"},
      {"XDG_CACHE_HOME", root_ + "/cache"},
      {"SKELMAR_PORTAL", portal_},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_AUTHOR_NAME", "Test Author"},
      {"GIT_AUTHOR_EMAIL", "author@test.invalid"},
      {"GIT_COMMITTER_NAME", "Test Committer"},
      {"GIT_COMMITTER_EMAIL", "committer@test.invalid"},
      {"LC_ALL", "C"},
  };
  for (const auto& [name, value] : settings) env = g_environ_setenv(env, name, value.c_str(), TRUE);
  // env_ keeps owned copies of each NAME=value string, because g_strfreev frees the glib array on
  // the next line.
  for (gchar** e = env; *e; ++e) env_.emplace_back(*e);
  g_strfreev(env);
}

ToolSandbox::~ToolSandbox() { RemoveTree(root_); }

std::string ToolSandbox::MakeFolder(const std::string& name) const {
  std::string path = root_ + "/" + name;
  EXPECT_EQ(g_mkdir_with_parents(path.c_str(), 0755), 0) << path;
  return path;
}

// Standard error is merged into the standard output pipe, so output holds both in the order the
// child wrote them; exit_code stays -1 when the child cannot start or does not exit normally, for
// example when a signal kills it.
RunResult ToolSandbox::Run(const std::string& folder, const std::vector<std::string>& argv) const {
  RunResult result;
  GSubprocessLauncher* launcher =
      g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                              G_SUBPROCESS_FLAGS_STDERR_MERGE));
  std::vector<const gchar*> env;
  for (const std::string& e : env_) env.push_back(e.c_str());
  env.push_back(nullptr);
  // The pointer array borrows from env_ and replaces the child's whole environment rather than
  // adding to it.
  g_subprocess_launcher_set_environ(launcher, const_cast<gchar**>(env.data()));
  g_subprocess_launcher_set_cwd(launcher, folder.c_str());
  std::vector<const gchar*> args;
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, args.data(), &error);
  g_object_unref(launcher);
  if (!process) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
    g_error_free(error);
    return result;
  }
  GBytes* out = nullptr;
  // Communicate reads the pipe to its end and waits for the child, so the exit status below is
  // available.
  if (g_subprocess_communicate(process, nullptr, nullptr, &out, nullptr, &error)) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(out, &size));
    // An empty output may come back with null data, and the guard keeps assign valid.
    result.output.assign(data ? data : "", size);
    g_bytes_unref(out);
  } else {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  if (g_subprocess_get_if_exited(process)) result.exit_code = g_subprocess_get_exit_status(process);
  g_object_unref(process);
  return result;
}

RunResult ToolSandbox::Tool(const std::string& folder, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{SKELMAR_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(folder, argv);
}

std::string ToolSandbox::Git(const std::string& folder, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = Run(folder, argv);
  // args must not be empty, since the message reads args[0].
  EXPECT_EQ(r.exit_code, 0) << "git " << args[0] << " in " << folder << ":\n" << r.output;
  return r.output;
}

// The last line that starts with "token: " wins, and substr(7) drops that seven-character prefix,
// so "token: abc" gives "abc"; the failure messages leave the output out.
std::string TokenOf(const RunResult& demo_portal) {
  std::string token;
  std::istringstream lines(demo_portal.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("token: ")) token = line.substr(7);
  }
  EXPECT_EQ(demo_portal.exit_code, 0) << "demo-portal failed";
  EXPECT_FALSE(token.empty()) << "demo-portal printed no token line";
  return token;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

void RemoveTree(const std::string& path) {
  // Paths shorter than five characters, such as "" or "/", are skipped.
  if (path.size() < 5) return;
  // "--" stops rm from reading a path that begins with '-' as an option; rm is found on PATH, and
  // its output and status are ignored.
  const gchar* argv[] = {"rm", "-rf", "--", path.c_str(), nullptr};
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr);
}

}  // namespace brenwick::tool::testing
