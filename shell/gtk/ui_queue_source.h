// Runs the process's UI queue from the GLib main loop.
#pragma once

#include "operations/ui_queue.h"

namespace brenwick {

// Makes every batch queued to `queue` run on the thread of the default main
// context: one default-priority source per batch, which runs the whole batch
// in order. Only this one mechanism is used, so entries keep their order.
void RunUiQueueFromMainLoop(TUiQueue& queue);

}  // namespace brenwick
