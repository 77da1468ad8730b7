/*
 * Runs git as a child process and reads back what it says about a clone. RunGit is the one launch
 * point: it sets the working folder, turns off terminal prompts, adds extra config through
 * GIT_CONFIG_* environment entries, and either captures stdout and stderr or lets them pass
 * through, returning a GitResult. ReadOnlyGitConfig builds the config that read-only callers hand
 * to RunGit. ReadNodeState combines that config with porcelain v2 status, parsed through
 * NulFields, which also splits the -z output of other callers. IsClone and HeadCommit are small
 * probes that callers use before and after other git runs.
 */
#include "tools/skelmar/git.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

#include "tools/skelmar/user_files.h"

namespace brenwick::tool {
namespace {

// A null GBytes, meaning the stream was not captured, gives an empty string.
std::string BytesToString(GBytes* bytes) {
  if (!bytes) return {};
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  return std::string(static_cast<const char*>(data), size);
}

}  // namespace

// If git never started, returns the launch error. Otherwise it returns the last non-blank line of
// stderr with trailing whitespace trimmed: "fatal: a\nfatal: b\n" gives "fatal: b". An all-blank
// stderr gives a line with the exit status.
std::string GitResult::LastErrorLine() const {
  if (!started) return error;
  size_t end = err.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "git exited with status " + std::to_string(exit_code);
  size_t start = err.find_last_of("\r\n", end);
  start = start == std::string::npos ? 0 : start + 1;
  return err.substr(start, end + 1 - start);
}

GitResult RunGit(const std::string& folder, const std::vector<std::string>& args, GitOutput output,
                 const std::string* input, const GitConfig& config) {
  GitResult result;
  // "git" is looked up through the PATH of the child's environment.
  int flags = G_SUBPROCESS_FLAGS_SEARCH_PATH_FROM_ENVP;
  if (output == GitOutput::kCapture) flags |= G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE;
  if (input) flags |= G_SUBPROCESS_FLAGS_STDIN_PIPE;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(flags));
  g_subprocess_launcher_set_cwd(launcher, folder.c_str());
  // With this set, git fails instead of waiting at a terminal for credentials.
  g_subprocess_launcher_setenv(launcher, "GIT_TERMINAL_PROMPT", "0", TRUE);
  if (!config.empty()) {
    // After any entries the environment already gives git.
    const char* given = g_getenv("GIT_CONFIG_COUNT");
    // For example, if the environment already holds GIT_CONFIG_COUNT=2, the new entries start at
    // index 2 and the count becomes 2 plus config.size(). A count that is missing, cannot be
    // parsed or is negative starts at 0.
    const long first = given ? std::strtol(given, nullptr, 10) : 0;
    long n = first > 0 ? first : 0;
    for (const auto& [name, value] : config) {
      const std::string index = std::to_string(n++);
      g_subprocess_launcher_setenv(launcher, ("GIT_CONFIG_KEY_" + index).c_str(), name.c_str(), TRUE);
      g_subprocess_launcher_setenv(launcher, ("GIT_CONFIG_VALUE_" + index).c_str(), value.c_str(), TRUE);
    }
    g_subprocess_launcher_setenv(launcher, "GIT_CONFIG_COUNT", std::to_string(n).c_str(), TRUE);
  }

  std::vector<const gchar*> argv;
  argv.push_back("git");
  for (const std::string& a : args) argv.push_back(a.c_str());
  // spawnv needs a null-terminated array. The pointers point into args, which outlives the call.
  argv.push_back(nullptr);

  // Our own lines must reach the stream before anything git writes.
  std::fflush(stdout);
  std::fflush(stderr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  if (!process) {
    // started stays false, so LastErrorLine returns this message.
    result.error = std::string("cannot run git: ") + error->message;
    g_error_free(error);
    return result;
  }
  result.started = true;

  GBytes* stdin_bytes = input ? g_bytes_new(input->data(), input->size()) : nullptr;
  GBytes* stdout_bytes = nullptr;
  GBytes* stderr_bytes = nullptr;
  // When any pipe exists, communicate writes stdin and drains both outputs until git exits.
  // Otherwise git already writes to the terminal, and only waiting is needed.
  bool communicated = output == GitOutput::kCapture || input
                          ? g_subprocess_communicate(process, stdin_bytes, nullptr, &stdout_bytes, &stderr_bytes, &error)
                          : g_subprocess_wait(process, nullptr, &error);
  // GLib's message goes into err, then the child is killed and reaped so that it does not outlive
  // the call.
  if (!communicated) {
    result.err = error->message;
    g_error_free(error);
    g_subprocess_force_exit(process);
    g_subprocess_wait(process, nullptr, nullptr);
  }
  result.out = BytesToString(stdout_bytes);
  result.err += BytesToString(stderr_bytes);
  // exit_code is set only after a normal exit; a child ended by a signal keeps the default.
  if (g_subprocess_get_if_exited(process)) result.exit_code = g_subprocess_get_exit_status(process);
  if (stdin_bytes) g_bytes_unref(stdin_bytes);
  if (stdout_bytes) g_bytes_unref(stdout_bytes);
  if (stderr_bytes) g_bytes_unref(stderr_bytes);
  g_object_unref(process);
  return result;
}

// Always turns off fsmonitor. For each filter driver set in a scope other than system or global,
// it adds empty clean, smudge and process commands and sets required to false, each driver only
// once. For example, "filter.lfs.clean" gives last 10 and driver "lfs". If no filter is
// configured, git config exits nonzero with no output and only the fsmonitor entry remains.
GitConfig ReadOnlyGitConfig(const std::string& path) {
  GitConfig config = {{"core.fsmonitor", "false"}};
  // "SCOPE\0NAME\0" per entry; included files report the scope of the file
  // that includes them.
  GitResult r = RunGit(path, {"config", "--show-scope", "--null", "--name-only", "--get-regexp", "^filter\\."},
                       GitOutput::kCapture);
  const std::vector<std::string> fields = NulFields(r.out);
  std::vector<std::string> drivers;
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string& scope = fields[i];
    const std::string& name = fields[i + 1];  // filter.DRIVER.KEY; DRIVER may hold dots
    if (scope == "system" || scope == "global") continue;
    const size_t last = name.rfind('.');
    // 7 is the length of "filter.". A name with no key after the driver, such as "filter.clean",
    // is skipped.
    if (last == std::string::npos || last <= 7) continue;
    const std::string driver = name.substr(7, last - 7);
    bool known = false;
    for (const std::string& d : drivers) known = known || d == driver;
    if (!known) drivers.push_back(driver);
  }
  for (const std::string& driver : drivers) {
    for (const char* key : {"clean", "smudge", "process"}) config.push_back({"filter." + driver + "." + key, ""});
    config.push_back({"filter." + driver + ".required", "false"});
  }
  return config;
}

// G_FILE_TEST_EXISTS accepts .git as either a file or a folder.
bool IsClone(const std::string& path) { return g_file_test(JoinPath(path, ".git").c_str(), G_FILE_TEST_EXISTS); }

// Returns an empty string when there is no commit yet or git fails. -q keeps rev-parse quiet in
// that case.
std::string HeadCommit(const std::string& path) {
  GitResult r = RunGit(path, {"rev-parse", "--verify", "-q", "HEAD"}, GitOutput::kCapture);
  if (!r.ok()) return {};
  size_t end = r.out.find_first_of("\r\n");
  return r.out.substr(0, end);
}

// Splits output on NUL bytes. A trailing NUL does not add an empty field, but two NULs in a row
// do: "a\0b\0" gives {"a","b"} and "a\0\0b" gives {"a","","b"}.
std::vector<std::string> NulFields(const std::string& out) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\0', pos);
    if (end == std::string::npos) end = out.size();
    fields.push_back(out.substr(pos, end - pos));
    pos = end + 1;
  }
  return fields;
}

// A folder that is not a clone returns the default state. Otherwise it reads branch and
// ahead/behind headers from porcelain v2 status, and any other entry marks the clone dirty.
NodeState ReadNodeState(const std::string& path) {
  NodeState state;
  if (!IsClone(path)) return state;
  state.missing = false;
  // Status is read while other commands may be working in the same clone;
  // without optional locks it never takes the index lock from them.
  GitResult r = RunGit(path,
                       {"--no-optional-locks", "status", "--porcelain=v2", "--branch", "-z",
                        "--ignore-submodules=dirty"},
                       GitOutput::kCapture, nullptr, ReadOnlyGitConfig(path));
  if (!r.ok()) {
    state.error = r.LastErrorLine();
    return state;
  }
  for (const std::string& entry : NulFields(r.out)) {
    if (entry.empty()) continue;
    if (entry.starts_with("# branch.head ")) {
      // 14 is the length of "# branch.head ". A detached HEAD is reported as "HEAD".
      state.branch = entry.substr(14);
      if (state.branch == "(detached)") state.branch = "HEAD";
    } else if (entry.starts_with("# branch.ab ")) {
      // "# branch.ab +2 -1" gives ahead 2 and behind 1. Without an upstream this header is absent
      // and both counts keep their defaults.
      std::sscanf(entry.c_str() + 12, "+%d -%d", &state.ahead, &state.behind);
    } else if (entry[0] != '#') {
      state.dirty = true;
    }
  }
  return state;
}

}  // namespace brenwick::tool
