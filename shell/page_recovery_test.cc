#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace brenwick {
namespace {

using std::chrono::seconds;

TEST(PageRecovery, ReloadsAtMostThreeTimesInAnyMinute) {
  // Seconds after the first death, and whether that death gets a reload.
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> deaths;
  } cases[] = {
      {"three quick deaths are reloaded, the fourth is not", {{0, true}, {1, true}, {2, true}, {3, false}}},
      {"spread over more than a minute, every death is reloaded",
       {{0, true}, {30, true}, {59, true}, {60, true}, {90, true}, {119, true}, {120, true}}},
      {"the window slides: the fourth within 60 s of the first is refused",
       {{0, true}, {40, true}, {50, true}, {59, false}}},
      {"once refused, never again, however long after", {{0, true}, {1, true}, {2, true}, {3, false}, {3600, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPageRecovery recovery;
    const TPageRecovery::Clock::time_point start{};
    for (const auto& [at, reload] : c.deaths) {
      EXPECT_EQ(recovery.ShouldReload(start + seconds(at)), reload) << "death at " << at << " s";
    }
    EXPECT_EQ(recovery.HasGivenUp(), !c.deaths.back().second);
  }
}

}  // namespace
}  // namespace brenwick
