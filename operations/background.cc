// The two steps every operation shares: starting its worker and queuing its
// completion to the user-interface thread.
#include <system_error>
#include <thread>
#include <utility>

#include "operations/captures.h"

namespace brenwick {

void StartWorker(const TFrameLink& ALink, std::function<void()> ABody) {
  auto guarded = [body = std::move(ABody)]() noexcept {
    try {
      body();
    } catch (...) {
      // The worker ends without a completion; its start text stays.
    }
  };
  if (ALink.StartWorker) {
    ALink.StartWorker(std::move(guarded));
    return;
  }
  try {
    std::thread(std::move(guarded)).detach();
  } catch (const std::system_error&) {
    // No thread: no worker runs and no completion comes.
  }
}

void QueueToFrame(const TFrameLink& ALink, std::function<void(TBrenwickFrame&)> AApply) {
  ALink.Queue->Queue([frame = ALink.Frame, apply = std::move(AApply)] {
    // Runs on the user-interface thread, where the frame is also destroyed,
    // so the frame cannot go away while `apply` runs.
    if (const auto alive = frame.lock()) apply(**alive);
  });
}

}  // namespace brenwick
