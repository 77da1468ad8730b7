// skelmar-ide: one window with the workspace page above a status line. Reads
// no options, no configuration: the page and the tool lie next to the
// program, the workspace is the current directory.
#include <gtk/gtk.h>

#include "cli/output_keeper.h"
#include "operations/ui_queue.h"
#include "shell/gtk/host_form.h"
#include "shell/gtk/ui_queue_source.h"
#include "shell/status_readout.h"

int main() {
  // Before any thread starts: the test-only readouts' variables leave the
  // environment, so the tool never sees them.
  brenwick::TStatusReadout::Take(brenwick::TStatusReadout::kVariable);
  brenwick::TStatusReadout::Take(brenwick::TStatusReadout::kWorkspaceVariable);
  // No argv: not even GTK's own options are read.
  gtk_init(nullptr, nullptr);
  brenwick::RunUiQueueFromMainLoop(brenwick::TUiQueue::Process());

  // Never destroyed: workers still running when the window closes may read
  // the frame's runner, and nothing waits for them. The process ends with
  // them when main returns.
  auto* form = new brenwick::THostForm();
  form->Show();
  gtk_main();
  // Tools still running go on without the program: their output is read to
  // its end by a process of its own, so no write of theirs meets a pipe
  // without a reader.
  brenwick::HandOverOutputsAtExit();
  return 0;
}
