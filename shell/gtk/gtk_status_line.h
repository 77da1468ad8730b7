// The status line: one line of lime text on near-black along the bottom.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "view/browser_control.h"

namespace brenwick {

class TGtkStatusLine final : public IStatusLine {
 public:
  TGtkStatusLine();
  TGtkStatusLine(const TGtkStatusLine&) = delete;
  TGtkStatusLine& operator=(const TGtkStatusLine&) = delete;

  // The widget to pack: 28 pixels high, as wide as its parent.
  GtkWidget* Widget() const { return FBox; }

  void SetText(const std::string& text) override;

 private:
  GtkWidget* FBox;
  GtkWidget* FLabel;
};

}  // namespace brenwick
