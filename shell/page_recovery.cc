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

}  // namespace brenwick
