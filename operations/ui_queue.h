// The one process-wide first-in-first-out queue of procedures to the
// user-interface thread.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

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

  // User-interface thread: runs every entry queued before the call, in order;
  // entries queued meanwhile wait for the next call. Returns how many ran.
  std::size_t RunPending();

  // Nothing more runs; queued and later entries are dropped.
  void Shutdown();
  bool IsShutDown() const;

 private:
  mutable std::mutex FLock;
  std::deque<Entry> FEntries;
  std::function<void()> FWaker;
  bool FWakePending = false;
  bool FShutDown = false;
};

}  // namespace brenwick
