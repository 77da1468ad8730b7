/*
 * Keeps the reload limit as a sliding window of reload times, and each hang as a three-state
 * episode whose second report spends one of those reloads.
 */
#include "shell/page_recovery.h"

namespace brenwick {

bool TPageRecovery::ShouldReload(Clock::time_point now) {
  if (FGivenUp) return false;
  while (!FReloads.empty() && now - FReloads.front() >= kWindow) FReloads.pop_front();
  if (static_cast<int>(FReloads.size()) >= kMaxReloads) {
    FGivenUp = true;
    FReloads.clear();
    return false;
  }
  FReloads.push_back(now);
  return true;
}

TPageRecovery::THangStep TPageRecovery::PageUnresponsive(Clock::time_point now) {
  if (FGivenUp) return THangStep::Nothing;
  switch (FHang) {
    case THang::Reloaded:
      return THangStep::Nothing;
    case THang::Waiting:
      if (now - FLastHangReport < kHangGap) {
        FHang = THang::Reloaded;
        return ShouldReload(now) ? THangStep::Reload : THangStep::GiveUp;
      }
      break;
    case THang::None:
      break;
  }
  FHang = THang::Waiting;
  FLastHangReport = now;
  return THangStep::Wait;
}

void TPageRecovery::NavigationCompleted() { FHang = THang::None; }

}  // namespace brenwick
