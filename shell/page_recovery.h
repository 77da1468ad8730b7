// What a window does when the process that renders the page dies (or, where
// the browser tells, stops responding): it loads the page's own address
// again, but at most three times within any minute. A page that keeps killing
// or hanging its process (a crash or a loop in what it renders, memory it
// cannot get) would otherwise be restarted for ever, burning the machine and
// flashing the window. Both platform windows use this one policy, so the
// user reads the same texts everywhere.
#pragma once

#include <chrono>
#include <deque>
#include <string>

namespace brenwick {

class TPageRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kMaxReloads = 3;
  static constexpr Clock::duration kWindow = std::chrono::minutes(1);

  // Status texts.
  static constexpr const char* kReloadingText = "  the page's process ended; reloading the page";
  static constexpr const char* kOutOfMemoryText = "  the page ran out of memory; reloading it";
  static constexpr const char* kNotRespondingText = "  the page stopped responding; reloading it";
  static constexpr const char* kGivenUpText =
      "  the page keeps failing; it was not reloaded again (restart the program)";

  // Called once per death of the page's process, at `now`. True: reload the
  // page now. False: the limit is reached; from then on every call is false,
  // since a page that failed this often is not worth another try.
  bool ShouldReload(Clock::time_point now);

  bool HasGivenUp() const { return FGivenUp; }

 private:
  std::deque<Clock::time_point> FReloads;  // those within the last minute
  bool FGivenUp = false;
};

}  // namespace brenwick
