// The window's error box on GTK: a modal message dialog over the main window.
#pragma once

#include <gtk/gtk.h>

#include "operations/error_box.h"

namespace brenwick {

class TGtkErrorBox final : public IErrorBox {
 public:
  // The window the box stands over; it must outlive the box's use.
  explicit TGtkErrorBox(GtkWindow* parent) : FParent(parent) {}

  // Runs the dialog's own main loop (gtk_dialog_run) until the user closes
  // it; the UI queue's batches keep running from that loop meanwhile.
  void ShowError(const std::string& AMessage) override;

 private:
  GtkWindow* const FParent;
};

}  // namespace brenwick
