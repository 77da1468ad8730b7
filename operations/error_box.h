// Where the UI queue shows a failure that one of its entries raised: the
// window's error box. The frame's shell provides it (a GTK message dialog, a
// Windows message box); the core knows only this.
#pragma once

#include <string>

namespace brenwick {

class IErrorBox {
 public:
  virtual ~IErrorBox() = default;
  // On the user-interface thread, from inside TUiQueue::RunPending. Shows
  // `AMessage` (UTF-8) and returns once the user has dismissed it. It may run
  // a message loop of its own meanwhile, which may run the queue again.
  virtual void ShowError(const std::string& AMessage) = 0;
};

}  // namespace brenwick
