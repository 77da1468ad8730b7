#include "shell/gtk/ui_queue_source.h"

#include <glib.h>

namespace brenwick {

namespace {

gboolean RunBatch(gpointer queue) {
  static_cast<TUiQueue*>(queue)->RunPending();
  return G_SOURCE_REMOVE;
}

}  // namespace

void RunUiQueueFromMainLoop(TUiQueue& queue) {
  // g_idle_add_full attaches to the default context from any thread and
  // wakes it; at default priority the batch is not starved by redraws.
  queue.SetWaker([&queue] { g_idle_add_full(G_PRIORITY_DEFAULT, RunBatch, &queue, nullptr); });
}

}  // namespace brenwick
