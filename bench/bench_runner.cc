// Benchmark group "runner": the runner against the bare system calls it is
// built on, measured in the same run with the same tool.
//
//   spawn_overhead_ratio  time of a Run call of a tool that prints one line,
//                         over a bare posix_spawn + read + waitpid of the same
//                         tool: medians of 500 sequential calls each
//                         (goal: <= 1.15)
//   throughput_ratio      Run's throughput for 256 MiB of text, over a bare
//                         read loop of the same pipe into nothing (goal: >= 0.8)
//   throughput_ratio_to_store  the same against a bare loop that appends to
//                         a string: where fresh memory is slow to touch (page
//                         faults in a virtual machine), storing 256 MiB costs
//                         far more than piping it, and this shows what is left
//                         for the runner's own work
//   peak_memory_ratio     the peak resident size of a process that made that
//                         Run call, over the output size (goal: <= 2.5), also
//                         shown for an output just above a power of two
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "cli/cli_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kTool = SKELMAR_TESTTOOL_PATH;
constexpr int kSpawnCalls = 500;
constexpr long kOutputMiB = 256;
constexpr int kThroughputRounds = 3;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The baseline: what any runner has to do at least. Hands every piece read to
// `consume`; returns the bytes read.
template <typename Consume>
std::size_t BareRun(const std::string& step, Consume consume) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  char* argv[] = {const_cast<char*>(kTool.c_str()), const_cast<char*>(step.c_str()), nullptr};
  pid_t pid;
  if (::posix_spawn(&pid, kTool.c_str(), &actions, nullptr, argv, environ) != 0) std::abort();
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  static char buffer[64 * 1024];
  std::size_t total = 0;
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
    consume(buffer, static_cast<std::size_t>(n));
    total += n;
  }
  ::close(ends[0]);
  ::waitpid(pid, nullptr, 0);
  return total;
}

std::size_t BareRun(const std::string& step) {
  return BareRun(step, [](const char*, std::size_t) {});
}

// The bare loop that keeps the output in a string, without decoding: the
// cost of holding the output in memory at all, which no runner avoids.
std::size_t StoreRun(const std::string& step) {
  std::string output;
  BareRun(step, [&](const char* piece, std::size_t n) { output.append(piece, n); });
  return output.size();
}

std::size_t RunnerRun(const std::string& step) {
  brenwick::TCliRunner runner(kTool, ".");
  std::string output;
  if (!runner.Run(step, output)) std::abort();
  return output.size();
}

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

struct TMeasure {
  double Seconds;
  std::size_t Bytes;
  long PeakKiB;
};

// Runs `work` in a forked child so that its peak resident size is its own.
template <typename Work>
TMeasure InChild(Work work) {
  int ends[2];
  if (::pipe(ends) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak from the current size
    const auto start = Clock::now();
    TMeasure m{0, work(), 0};
    m.Seconds = Seconds(start);
    m.PeakKiB = StatusKiB("VmHWM:");
    if (::write(ends[1], &m, sizeof m) != sizeof m) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(ends[1]);
  TMeasure m{};
  if (::read(ends[0], &m, sizeof m) != sizeof m) std::abort();
  ::close(ends[0]);
  ::waitpid(pid, nullptr, 0);
  return m;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void SpawnOverhead() {
  const std::string step = "line:hello";
  for (int i = 0; i < 20; ++i) {
    BareRun(step);
    RunnerRun(step);
  }
  // Alternating call by call spreads the noise of a shared machine evenly;
  // the ratio is taken of the medians, which a neighbour's burst of work
  // does not move, and the means are shown beside them.
  std::vector<double> bare;
  std::vector<double> run;
  for (int i = 0; i < kSpawnCalls; ++i) {
    auto start = Clock::now();
    BareRun(step);
    bare.push_back(Seconds(start));
    start = Clock::now();
    RunnerRun(step);
    run.push_back(Seconds(start));
  }
  const double bareMean = std::accumulate(bare.begin(), bare.end(), 0.0) / kSpawnCalls;
  const double runMean = std::accumulate(run.begin(), run.end(), 0.0) / kSpawnCalls;
  std::printf("spawn_calls: %d\n", kSpawnCalls);
  std::printf("spawn_bare_median_us: %.1f\n", Median(bare) * 1e6);
  std::printf("spawn_run_median_us: %.1f\n", Median(run) * 1e6);
  std::printf("spawn_bare_mean_us: %.1f\n", bareMean * 1e6);
  std::printf("spawn_run_mean_us: %.1f\n", runMean * 1e6);
  std::printf("spawn_overhead_ratio_of_means: %.3f\n", runMean / bareMean);
  std::printf("spawn_overhead_ratio: %.3f\n", Median(run) / Median(bare));
}

void Throughput() {
  const std::string step = "big:" + std::to_string(kOutputMiB);
  const double mib = static_cast<double>(kOutputMiB);
  // The best of a few rounds each: the machine's noise only ever slows down.
  TMeasure bare{1e9, 0, 0};
  TMeasure store{1e9, 0, 0};
  TMeasure run{1e9, 0, 0};
  for (int i = 0; i < kThroughputRounds; ++i) {
    const TMeasure b = InChild([&] { return BareRun(step); });
    const TMeasure s = InChild([&] { return StoreRun(step); });
    const TMeasure r = InChild([&] { return RunnerRun(step); });
    const std::size_t size = static_cast<std::size_t>(kOutputMiB) << 20;
    if (b.Bytes != size || s.Bytes != size || r.Bytes != size) std::abort();
    if (b.Seconds < bare.Seconds) bare = b;
    if (s.Seconds < store.Seconds) store = s;
    if (r.Seconds < run.Seconds) run = r;
    run.PeakKiB = std::max(run.PeakKiB, r.PeakKiB);
    bare.PeakKiB = std::max(bare.PeakKiB, b.PeakKiB);
  }
  std::printf("throughput_output_mib: %ld\n", kOutputMiB);
  std::printf("throughput_bare_mib_per_s: %.0f\n", mib / bare.Seconds);
  std::printf("throughput_store_mib_per_s: %.0f\n", mib / store.Seconds);
  std::printf("throughput_run_mib_per_s: %.0f\n", mib / run.Seconds);
  std::printf("throughput_ratio: %.3f\n", bare.Seconds / run.Seconds);
  std::printf("throughput_ratio_to_store: %.3f\n", store.Seconds / run.Seconds);
  std::printf("peak_rss_bare_mib: %.1f\n", bare.PeakKiB / 1024.0);
  std::printf("peak_rss_run_mib: %.1f\n", run.PeakKiB / 1024.0);
  std::printf("peak_memory_ratio: %.3f\n", run.PeakKiB / 1024.0 / mib);

  // 256 MiB is a power of two, which the string's doubling growth meets
  // exactly; just above one, the copy made while growing counts as well.
  const long oddMiB = 129;
  const TMeasure odd = InChild([&] { return RunnerRun("big:" + std::to_string(oddMiB)); });
  std::printf("peak_rss_run_%ldmib_mib: %.1f\n", oddMiB, odd.PeakKiB / 1024.0);
  std::printf("peak_memory_ratio_%ldmib: %.3f\n", oddMiB, odd.PeakKiB / 1024.0 / oddMiB);
}

}  // namespace

int main() {
  SpawnOverhead();
  Throughput();
  return 0;
}
