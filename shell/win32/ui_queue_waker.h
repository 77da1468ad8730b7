// The UI queue on the Windows message loop: queuing posts one private
// message per batch to the main window, whose window procedure then runs the
// batch. Never run inline, never sent: the worker that queues never waits for
// the window.
#pragma once

#include <windows.h>

#include "operations/ui_queue.h"

namespace brenwick {

// Private to the main window's class.
inline constexpr UINT kRunUiQueueMessage = WM_APP + 1;

// From now on a batch queued to `queue` posts kRunUiQueueMessage to `window`.
void WakeUiQueueThrough(TUiQueue& queue, HWND window);

// For the window procedure: runs the queued batch when `message` is the
// wake-up. True when it was.
bool RunUiQueueOnWake(TUiQueue& queue, UINT message);

}  // namespace brenwick
