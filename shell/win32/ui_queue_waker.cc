#include "shell/win32/ui_queue_waker.h"

namespace brenwick {

void WakeUiQueueThrough(TUiQueue& queue, HWND window) {
  // One message per batch (the queue calls the waker only when no wake-up is
  // pending), so the thread's message queue cannot fill up with them. A post
  // fails only when the window is gone, and then nothing is left to run.
  queue.SetWaker([window] { PostMessageW(window, kRunUiQueueMessage, 0, 0); });
}

bool RunUiQueueOnWake(TUiQueue& queue, UINT message) {
  if (message != kRunUiQueueMessage) return false;
  queue.RunPending();
  return true;
}

}  // namespace brenwick
