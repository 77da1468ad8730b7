// The two steps every operation shares: starting its worker and queuing its
// completion to the user-interface thread; and what becomes of an operation
// whose worker or completion fails.
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "operations/captures.h"

namespace brenwick {

namespace {

std::string FailureText(const std::exception_ptr& AFailure) {
  try {
    std::rethrow_exception(AFailure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown failure";
  }
}

// Runs the report on the frame; a report that fails itself must not hide the
// failure it reports, nor keep the queue from going on.
void Report(const TFailureReport& AReport, TBrenwickFrame& AFrame, const std::string& AReason) noexcept {
  if (!AReport) return;
  try {
    AReport(AFrame, AReason);
  } catch (...) {
  }
}

// Ends the operation of `ALink` with its failure report, queued like a
// completion. Called with the failure being handled.
void QueueFailure(const TFrameLink& ALink) noexcept {
  try {
    const std::string reason = FailureText(std::current_exception());
    ALink.Queue->Queue([frame = ALink.Frame, report = ALink.OnFailure, reason] {
      if (const auto alive = frame.lock()) Report(report, **alive, reason);
    });
  } catch (...) {
    // Not even the report could be queued (no memory left).
  }
}

}  // namespace

TFailureReport StatusFailure(std::string AWhat) {
  return [what = std::move(AWhat)](TBrenwickFrame& AFrame, const std::string& AReason) {
    AFrame.SetStatus("  " + what + " failed: an internal error ended it (" + AReason + ")");
  };
}

void StartWorker(const TFrameLink& ALink, std::function<void()> ABody) {
  // The page and the user would otherwise wait for ever after a failure (a
  // busy button, a start text that stays): the operation ends with its
  // report instead.
  auto guarded = [link = ALink, body = std::move(ABody)]() noexcept {
    try {
      body();
    } catch (...) {
      QueueFailure(link);
    }
  };
  try {
    if (ALink.StartWorker) {
      ALink.StartWorker(std::move(guarded));
    } else {
      std::thread(std::move(guarded)).detach();
    }
  } catch (...) {
    // No thread: no worker runs, and the report is the operation's end.
    QueueFailure(ALink);
  }
}

void QueueToFrame(const TFrameLink& ALink, std::function<void(TBrenwickFrame&)> AApply) {
  ALink.Queue->Queue([frame = ALink.Frame, report = ALink.OnFailure, apply = std::move(AApply)] {
    // Runs on the user-interface thread, where the frame is also destroyed,
    // so the frame cannot go away while `apply` runs.
    const auto alive = frame.lock();
    if (!alive) return;
    try {
      apply(**alive);
    } catch (...) {
      Report(report, **alive, FailureText(std::current_exception()));
      throw;
    }
  });
}

}  // namespace brenwick
