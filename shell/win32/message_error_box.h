// The window's error box on Windows: a modal message box over the main
// window, and the same text on the debug output (a GUI program has no
// standard error to read).
#pragma once

#include <windows.h>

#include "operations/error_box.h"

namespace brenwick {

class TMessageErrorBox final : public IErrorBox {
 public:
  explicit TMessageErrorBox(HWND owner) : FOwner(owner) {}

  // MessageBoxW runs its own message loop until the user presses OK; the
  // main window's UI-queue wake-ups are dispatched from it meanwhile.
  void ShowError(const std::string& AMessage) override;

 private:
  const HWND FOwner;
};

}  // namespace brenwick
