// Start-up of the window: the time from exec to the first tool call
// ("workspace list --json", which the page's "ready" starts) and the peak
// resident memory of the host process, against a minimal WebKitGTK window
// that loads the same page and answers "ready" the same way. Both run in
// turn in the same run, on the same display, with the same private XDG
// folders. Without $DISPLAY it starts its own Xvfb.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

// Reads the same monotonic clock the probe stamps into its log, in nanoseconds, so a start time
// taken here and the probe's stamp can be subtracted directly.
long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Starts argv[0] by its path, with no search of PATH, in `cwd` with exactly `env` as its
// environment, and sends its standard output and error to /dev/null. Returns -1 when posix_spawn
// fails.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& cwd, const std::vector<std::string>& env) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The start of the first "workspace list --json" call in the probe's log, or 0.
long long FirstListCall(const fs::path& log) {
  // Log lines read "ARGS<tab>NANOSECONDS". The tab in the prefix makes the match exact, so a call
  // with more arguments after --json does not count. A missing log reads as no lines and gives 0.
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("workspace list --json\t", 0) == 0) return std::stoll(line.substr(line.find('\t') + 1));
  }
  return 0;
}

// Reads the VmHWM line of /proc/PID/status. stol skips the spaces after the key and stops at "
// kB". The process must not be reaped yet, or the file is gone and 0 comes back.
long PeakRssKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

struct Sample {
  double StartupMs = 0;
  long PeakKib = 0;
};

// `env` is taken by value, so adding the log variable leaves the caller's list unchanged. The old
// log is removed first so that the last run's line is not read again. The clock starts before the
// spawn, so start-up includes it. The log is polled every 2 ms for up to 60 s; a call stamped
// 850,000,000 ns after `start` gives 850 ms.
bool RunOnce(const std::vector<std::string>& argv, const fs::path& cwd, std::vector<std::string> env,
             const fs::path& log, Sample& out) {
  fs::remove(log);
  env.push_back("SKELMAR_BENCH_PROBE_LOG=" + log.string());
  const long long start = NowNs();
  const pid_t pid = Spawn(argv, cwd, env);
  if (pid < 0) return false;
  long long called = 0;
  while (!called && NowNs() - start < 60'000'000'000LL) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    called = FirstListCall(log);
  }
  // The page keeps settling for a moment after "ready"; take the peak then.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // Taken before the kill and waitpid below, while /proc/PID still exists.
  out.PeakKib = PeakRssKib(pid);
  // With no call seen, both the result and StartupMs stay false and 0, but the window is still
  // stopped and reaped.
  out.StartupMs = called ? (called - start) / 1e6 : 0;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return called != 0;
}

// Sorts a copy and takes the element at size/2. With kRounds = 5 that is index 2, the exact
// middle.
template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// With -displayfd, Xvfb writes its display number and a newline to the given descriptor once it
// accepts clients, so the read below also waits for it to be ready. The pipe is not close-on-exec,
// so Xvfb inherits the write end. If the spawn fails, the parent's close leaves the pipe empty,
// the read ends at once, and the result is empty.
std::string StartXvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         "1280x800x24", "-nolisten", "tcp"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  pid = Spawn(argv, "/", env);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

}  // namespace

int main() {
  const fs::path root = [] {
    std::string dir = (fs::temp_directory_path() / "skelmar-bench-window-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, so each run gets its own.
    return fs::path(mkdtemp(dir.data()));
  }();
  const fs::path app = root / "app", workspace = root / "workspace";
  fs::create_directories(app);
  fs::create_directories(workspace);
  fs::copy_file(SKELMAR_IDE_PATH, app / "skelmar-ide");
  fs::copy_file(SKELMAR_PAGE_PATH, app / "workspace-graph.html");
  // The probe is copied under the tool's file name next to the host, so the host starts the probe
  // in place of the tool.
  fs::copy_file(SKELMAR_PROBE_PATH, app / "skelmar");

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.rfind("XDG_", 0) != 0 && var.rfind("DISPLAY=", 0) != 0) env.push_back(var);
  }
  for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    const fs::path dir = root / "xdg" / name;
    fs::create_directories(dir);
    // Mode 0700, which XDG_RUNTIME_DIR requires of its owner's folder.
    fs::permissions(dir, fs::perms::owner_all);
    env.push_back(std::string(name) + "=" + dir.string());
  }
  env.push_back("GSETTINGS_BACKEND=memory");
  env.push_back("NO_AT_BRIDGE=1");

  pid_t xvfb = -1;
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  if (display.empty()) display = StartXvfb(xvfb);
  if (display.empty()) {
    std::fprintf(stderr, "bench_window: no display\n");
    return 1;
  }
  env.push_back("DISPLAY=" + display);

  const std::vector<std::string> host = {(app / "skelmar-ide").string()};
  const std::vector<std::string> baseline = {SKELMAR_BASELINE_PATH, (app / "workspace-graph.html").string(),
                                             (app / "skelmar").string()};
  std::vector<double> hostMs, baseMs;
  std::vector<long> hostKib, baseKib;
  bool ok = true;
  // Each round runs the host, then the baseline. Both share one log path, which RunOnce clears.
  // The loop stops at the first window that never calls.
  for (int round = -1; round < kRounds && ok; ++round) {  // round -1 warms the caches up
    Sample h, b;
    ok = RunOnce(host, workspace, env, root / "probe.log", h) &&
         RunOnce(baseline, workspace, env, root / "probe.log", b);
    if (round < 0) continue;
    hostMs.push_back(h.StartupMs);
    baseMs.push_back(b.StartupMs);
    hostKib.push_back(h.PeakKib);
    baseKib.push_back(b.PeakKib);
  }
  // Only an Xvfb started here is stopped.
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  fs::remove_all(root);
  if (!ok) {
    std::fprintf(stderr, "bench_window: a window never made its first tool call\n");
    return 1;
  }
  const double hMs = Median(hostMs), bMs = Median(baseMs);
  const long hKib = Median(hostKib), bKib = Median(baseKib);
  std::printf("startup_host_ms: %.0f\n", hMs);
  std::printf("startup_baseline_ms: %.0f\n", bMs);
  std::printf("startup_ratio: %.2f\n", hMs / bMs);
  std::printf("startup_memory_host_kib: %ld\n", hKib);
  std::printf("startup_memory_baseline_kib: %ld\n", bKib);
  std::printf("startup_memory_ratio: %.2f\n", static_cast<double>(hKib) / static_cast<double>(bKib));
  return 0;
}
