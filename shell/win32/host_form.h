// The main window of the stand-alone host on Windows: the workspace view with
// its page and status line, set up for the program's own folder and the
// current directory.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "operations/ui_queue.h"
#include "shell/win32/host_window.h"
#include "view/brenwick_frame.h"

namespace brenwick {

class THostForm {
 public:
  // Seams for the tests; empty for the program.
  struct TSeams {
    TWebView2BrowserControl::TSeams Browser;
    TBrenwickFrame::THooks Frame;
    // How the page's path becomes its address; empty: FileAddress.
    std::function<std::string(const std::string&)> FileAddress;
  };

  // Creates the window; its creation handler FormCreate runs inside, before
  // the window is shown. When the window cannot be made, nothing else is
  // made: Window().Handle() is null, and there is no View().
  explicit THostForm(HINSTANCE instance, TUiQueue& queue = TUiQueue::Process(), TSeams seams = {});
  THostForm(const THostForm&) = delete;
  THostForm& operator=(const THostForm&) = delete;

  void Show(int showCommand) { FWindow.Show(showCommand); }
  THostWindow& Window() { return FWindow; }
  TBrenwickFrame& View() { return *FView; }

 private:
  void FormCreate(TSeams seams);

  TUiQueue& FQueue;
  THostWindow FWindow;
  std::unique_ptr<TBrenwickFrame> FView;
};

// The program: makes the form, shows it and runs the message loop until the
// window closes; returns the process's exit code, 0. When the window cannot
// be made, a message box says so with the system's reason and error code,
// and the program ends at once with exit code 1.
int RunHostProgram(HINSTANCE instance, int showCommand, TUiQueue& queue = TUiQueue::Process(),
                   THostForm::TSeams seams = {});

}  // namespace brenwick
