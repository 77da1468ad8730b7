// What a window does when the process that renders the page dies (or, where
// the browser tells, stops responding): it loads the page's own address
// again, but at most three times within any minute. A page that keeps killing
// or hanging its process (a crash or a loop in what it renders, memory it
// cannot get) would otherwise be restarted for ever, burning the machine and
// flashing the window. Both platform windows use this one policy, so the
// user reads the same texts everywhere.
//
// A hang is one episode, however often the browser reports it (WebView2 says
// it again every few seconds while it lasts): it ends when the page next
// completes a navigation. Its first report only waits: a busy machine or a
// long script (laying out a large graph) raises it too, and a reload would
// throw away the page's state for a page that was about to answer. A second
// report of the same episode reloads the page, once; later reports of that
// episode do nothing. A truly hung page so costs a few seconds more and one
// reload, not all three.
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
  static constexpr const char* kWaitingText = "  the page is not responding; waiting for it";
  static constexpr const char* kGivenUpText =
      "  the page keeps failing; it was not reloaded again (restart the program)";

  // Called once per death of the page's process, at `now`. True: reload the
  // page now. False: the limit is reached; from then on every call is false,
  // since a page that failed this often is not worth another try.
  bool ShouldReload(Clock::time_point now);

  // What to do about one report that the page's process stopped responding.
  enum class THangStep {
    Wait,     // the first report of a hang: say so, reload nothing yet
    Reload,   // the second: reload the page now (counted like a death)
    Nothing,  // the hang was reloaded already, or the limit was reached before
    GiveUp,   // the limit is reached now
  };
  // A report at `now`. A report kHangGap or more after the one before, while
  // the episode still waits, starts the wait afresh: the page answered in
  // between, since a lasting hang is reported far more often.
  THangStep PageUnresponsive(Clock::time_point now);
  static constexpr Clock::duration kHangGap = std::chrono::seconds(30);

  // The page completed a navigation (loaded, or failed to): a hang is over.
  void NavigationCompleted();

  bool HasGivenUp() const { return FGivenUp; }

 private:
  enum class THang { None, Waiting, Reloaded };

  std::deque<Clock::time_point> FReloads;  // those within the last minute
  bool FGivenUp = false;
  THang FHang = THang::None;
  Clock::time_point FLastHangReport;
};

}  // namespace brenwick
