// skelmar-ide.exe: one window with the workspace page above a status line.
// Reads no options, no configuration: the page and the tool lie next to the
// program, the workspace is the current directory.
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include "operations/ui_queue.h"
#include "shell/win32/host_form.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  // Sharp text on every monitor, whatever its scale.
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  // The current directory is the user's workspace: no library is ever taken
  // from there.
  SetDllDirectoryW(L"");
  // WebView2 wants a single-threaded apartment on the window's thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  // Never destroyed: workers still running when the window closes may read
  // the frame's runner, and nothing waits for them. The process ends with
  // them when wWinMain returns.
  auto* form = new brenwick::THostForm(instance, brenwick::TUiQueue::Process());
  form->Show(showCommand);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
