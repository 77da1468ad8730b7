// The main window of the stand-alone host: the workspace view with its page
// and status line, set up for the program's own folder and the current
// directory.
#pragma once

#include <memory>

#include "shell/gtk/host_window.h"
#include "view/brenwick_frame.h"

namespace brenwick {

class THostForm {
 public:
  // Creates the window; its creation handler FormCreate runs inside, before
  // the window is shown.
  THostForm();
  THostForm(const THostForm&) = delete;
  THostForm& operator=(const THostForm&) = delete;

  void Show() { FWindow.Show(); }

 private:
  void FormCreate();

  THostWindow FWindow;
  std::unique_ptr<TBrenwickFrame> FView;
};

}  // namespace brenwick
