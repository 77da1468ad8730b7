// skelmar-ide.exe: one window with the workspace page above a status line.
// Reads no options, no configuration: the page and the tool lie next to the
// program, the workspace is the current directory.
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include "cli/output_keeper.h"
#include "operations/ui_queue.h"
#include "shell/status_readout.h"
#include "shell/win32/host_form.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  // Before anything else: this may be the reader of the outputs that an
  // ended program handed over, which reads them and ends here.
  brenwick::ServeHandedOverOutputsIfAsked();
  // Before any thread starts: the test-only readouts' variables leave the
  // environment, so the tool never sees them.
  brenwick::TStatusReadout::Take(brenwick::TStatusReadout::kVariable);
  brenwick::TStatusReadout::Take(brenwick::TStatusReadout::kWorkspaceVariable);
  // Sharp text on every monitor, whatever its scale.
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  // The current directory is the user's workspace: no library is ever taken
  // from there.
  SetDllDirectoryW(L"");
  // WebView2 wants a single-threaded apartment on the window's thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  const int status = brenwick::RunHostProgram(instance, showCommand, brenwick::TUiQueue::Process());
  // Tools still running go on without the program: their output is read to
  // its end by a process of its own, so no write of theirs fails for want
  // of a reader or waits for one.
  brenwick::HandOverOutputsAtExit();
  return status;
}
