#include "operations/ui_queue.h"

#include <utility>

namespace brenwick {

TUiQueue& TUiQueue::Process() {
  // Leaked on purpose: detached workers may still queue while the process
  // exits, after static destructors would have run.
  static TUiQueue* queue = new TUiQueue;
  return *queue;
}

void TUiQueue::Queue(Entry entry) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FShutDown) return;
    FEntries.push_back(std::move(entry));
    if (!FWakePending && FWaker) {
      FWakePending = true;
      wake = FWaker;
    }
  }
  // Outside the lock: a waker may take its own locks (the main loop's).
  if (wake) wake();
}

void TUiQueue::SetWaker(std::function<void()> waker) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FWaker = std::move(waker);
    // Entries queued before a waker existed must not wait for the next one.
    if (FWaker && !FShutDown && !FEntries.empty() && !FWakePending) {
      FWakePending = true;
      wake = FWaker;
    }
  }
  if (wake) wake();
}

std::size_t TUiQueue::RunPending() {
  std::deque<Entry> batch;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FShutDown) return 0;
    batch.swap(FEntries);
    FWakePending = false;
  }
  std::size_t ran = 0;
  while (!batch.empty()) {
    if (IsShutDown()) break;  // an entry may shut the queue down
    Entry entry = std::move(batch.front());
    batch.pop_front();
    try {
      entry();
    } catch (...) {
      // One failing completion must not keep the later ones from running;
      // there is nowhere to report it.
    }
    ++ran;
  }
  return ran;
}

void TUiQueue::Shutdown() {
  std::deque<Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FShutDown = true;
    dropped.swap(FEntries);
    FWaker = nullptr;
  }
  // `dropped` releases its captures here, outside the lock.
}

bool TUiQueue::IsShutDown() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FShutDown;
}

}  // namespace brenwick
