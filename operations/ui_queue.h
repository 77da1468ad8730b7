// The one process-wide first-in-first-out queue of procedures to the
// user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "operations/error_box.h"

namespace brenwick {

class TUiQueue {
 public:
  using Entry = std::function<void()>;

  // The process's queue. It is never destroyed, so a detached worker that is
  // still running at exit can always reach it.
  static TUiQueue& Process();

  TUiQueue() = default;
  TUiQueue(const TUiQueue&) = delete;
  TUiQueue& operator=(const TUiQueue&) = delete;

  // Any thread: appends `entry` and returns at once; never runs it inline.
  // Dropped after Shutdown.
  void Queue(Entry entry);

  // Called, from the queuing thread, once per batch: when an entry arrives and
  // no wake-up is pending since the last RunPending took its batch. The GTK
  // layer schedules one default-priority main-loop source from it.
  void SetWaker(std::function<void()> waker);

  // Where a failure raised by an entry is shown (besides standard error);
  // none: it is only written there.
  void SetErrorBox(std::shared_ptr<IErrorBox> box);

  // User-interface thread: runs every entry queued before the call, in order;
  // entries queued meanwhile wait for the next call. Returns how many ran.
  // The order holds whatever an entry does: an entry (or the error box) that
  // runs a message loop, which calls RunPending again, runs the older entries
  // still waiting in this call before any newer one. A failure raised by an
  // entry is written to standard error and shown in the error box; the
  // entries after it still run.
  std::size_t RunPending();

  // Nothing more runs; queued and later entries are dropped.
  void Shutdown();
  bool IsShutDown() const;

  // Any thread: how many entries wait to run (for tests that must see a
  // completion queued before they go on).
  std::size_t Waiting() const;

 private:
  struct TItem {
    std::uint64_t Number;  // in the order of queuing
    Entry Run;
  };

  // Takes the oldest entry when it was queued before `end`; none when the
  // queue is shut down.
  bool TakeBefore(std::uint64_t end, Entry& entry);
  void ReportFailure(const std::string& message);

  mutable std::mutex FLock;
  // Entries wait here until they run, also during a run: a nested run takes
  // them from the front in the same order, so none overtakes an older one.
  std::deque<TItem> FEntries;
  std::uint64_t FQueued = 0;
  std::shared_ptr<IErrorBox> FErrorBox;
  std::function<void()> FWaker;
  bool FWakePending = false;
  bool FShutDown = false;
};

}  // namespace brenwick
