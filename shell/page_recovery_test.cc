/*
 * Replays timed sequences of deaths, hang reports and completed navigations through a fresh
 * TPageRecovery per case. Each answer is compared with the expected one, and at the end HasGivenUp
 * is compared with whether any answer was a refusal.
 */
#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace brenwick {
namespace {

using std::chrono::seconds;
using Step = TPageRecovery::THangStep;

// What happens to the page, and what the policy answers.
enum class TEvent { Death, Hang, Loaded };
// Refuse stands for both a false ShouldReload and THangStep::GiveUp, so deaths and hangs share one
// table.
enum class TAnswer { Reload, Refuse, Wait, Nothing };

TAnswer AnswerOf(Step step) {
  switch (step) {
    case Step::Wait:
      return TAnswer::Wait;
    case Step::Reload:
      return TAnswer::Reload;
    case Step::GiveUp:
      return TAnswer::Refuse;
    case Step::Nothing:
      break;
  }
  return TAnswer::Nothing;
}

constexpr TEvent D = TEvent::Death, H = TEvent::Hang, L = TEvent::Loaded;
constexpr TAnswer R = TAnswer::Reload, X = TAnswer::Refuse, W = TAnswer::Wait, N = TAnswer::Nothing;

// In "hangs and deaths share the limit", the death at 0 s and the hang reloads at 2 s and 5 s use
// all three reloads, so the report at 8 s gets Refuse, the one at 9 s Nothing, and the death at 10
// s Refuse.
TEST(PageRecovery, ReloadsAtMostThreeTimesInAnyMinuteAndOnceAHang) {
  struct Event {
    int at;  // seconds after the first event
    TEvent what;
    TAnswer answer;  // for a page that completed a navigation: Nothing
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  } cases[] = {
      {"three quick deaths are reloaded, the fourth is not", {{0, D, R}, {1, D, R}, {2, D, R}, {3, D, X}}},
      {"spread over more than a minute, every death is reloaded",
       {{0, D, R}, {30, D, R}, {59, D, R}, {60, D, R}, {90, D, R}, {119, D, R}, {120, D, R}}},
      {"the window slides: the fourth within 60 s of the first is refused",
       {{0, D, R}, {40, D, R}, {50, D, R}, {59, D, X}}},
      {"once refused, never again, however long after", {{0, D, R}, {1, D, R}, {2, D, R}, {3, D, X}, {3600, D, X}}},
      {"a hang reported every 5 s costs one reload", {{0, H, W}, {5, H, R}, {10, H, N}, {15, H, N}, {20, H, N}}},
      {"the reloaded page that hangs again is a new hang",
       {{0, H, W}, {5, H, R}, {10, H, N}, {12, L, N}, {20, H, W}, {25, H, R}, {30, H, N}}},
      {"a page that answered after one report waits afresh", {{0, H, W}, {40, H, W}, {45, H, R}}},
      {"hangs and deaths share the limit",
       {{0, D, R}, {1, H, W}, {2, H, R}, {3, L, N}, {4, H, W}, {5, H, R}, {6, L, N}, {7, H, W}, {8, H, X},
        {9, H, N}, {10, D, X}}},
      {"a page that keeps hanging at load is given up",
       {{0, H, W}, {5, H, R}, {6, L, N}, {7, H, W}, {12, H, R}, {13, L, N}, {14, H, W}, {19, H, R}, {20, L, N},
        {21, H, W}, {26, H, X}, {27, L, N}, {28, H, N}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPageRecovery recovery;
    // A default time_point is the clock's epoch; only differences matter, so event times are
    // offsets from it.
    const TPageRecovery::Clock::time_point start{};
    bool refused = false;
    for (const Event& e : c.events) {
      const auto now = start + seconds(e.at);
      TAnswer answer = TAnswer::Nothing;
      // Exactly one branch runs per event, and a Loaded event leaves the answer at Nothing.
      if (e.what == D) answer = recovery.ShouldReload(now) ? R : X;
      if (e.what == H) answer = AnswerOf(recovery.PageUnresponsive(now));
      if (e.what == L) recovery.NavigationCompleted();
      EXPECT_EQ(answer, e.answer) << "event at " << e.at << " s";
      refused = refused || answer == X;
    }
    EXPECT_EQ(recovery.HasGivenUp(), refused);
  }
}

}  // namespace
}  // namespace brenwick
