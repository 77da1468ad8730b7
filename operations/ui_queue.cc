#include "operations/ui_queue.h"

#include <cstdio>
#include <exception>
#include <optional>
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
    FEntries.push_back({FQueued++, std::move(entry)});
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

void TUiQueue::SetErrorBox(std::shared_ptr<IErrorBox> box) {
  std::lock_guard<std::mutex> lock(FLock);
  FErrorBox = std::move(box);
}

std::size_t TUiQueue::RunPending() {
  std::uint64_t end;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FShutDown) return 0;
    end = FQueued;
    // Entries queued from now on need another run, so they wake one.
    FWakePending = false;
  }
  std::size_t ran = 0;
  Entry entry;
  // One entry at a time from the shared front: an entry that runs the queue
  // again (a message loop of the system's, the error box's) finds the older
  // entries of this run still there, and runs them first.
  while (TakeBefore(end, entry)) {
    std::optional<std::string> failure;
    try {
      entry();
    } catch (const std::exception& e) {
      failure = *e.what() ? e.what() : "a failure without a message";
    } catch (...) {
      failure = "an unknown failure";
    }
    entry = nullptr;  // its captures go before the next entry runs
    ++ran;
    // One failing completion must not keep the later ones from running.
    if (failure) ReportFailure(*failure);
  }
  return ran;
}

bool TUiQueue::TakeBefore(std::uint64_t end, Entry& entry) {
  std::lock_guard<std::mutex> lock(FLock);
  // An entry may have shut the queue down.
  if (FShutDown || FEntries.empty() || FEntries.front().Number >= end) return false;
  entry = std::move(FEntries.front().Run);
  FEntries.pop_front();
  return true;
}

void TUiQueue::ReportFailure(const std::string& message) {
  std::fprintf(stderr, "skelmar-ide: a completion failed: %s\n", message.c_str());
  std::fflush(stderr);
  std::shared_ptr<IErrorBox> box;
  {
    std::lock_guard<std::mutex> lock(FLock);
    box = FErrorBox;
  }
  if (!box) return;
  try {
    box->ShowError(message);
  } catch (...) {
    // The box itself failed: standard error has the message already.
  }
}

void TUiQueue::Shutdown() {
  std::deque<TItem> dropped;
  std::shared_ptr<IErrorBox> box;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FShutDown = true;
    dropped.swap(FEntries);
    FWaker = nullptr;
    box.swap(FErrorBox);
  }
  // `dropped` releases its captures here, and the box its window, outside
  // the lock.
}

bool TUiQueue::IsShutDown() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FShutDown;
}

std::size_t TUiQueue::Waiting() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FEntries.size();
}

}  // namespace brenwick
