// The status line: one line of lime text on near-black along the bottom.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "view/browser_control.h"

namespace brenwick {

class TGtkStatusLine final : public IStatusLine {
 public:
  // Name of the test-only readout: when this environment variable names a
  // file, every text set is appended to it as one line. End-to-end tests use
  // it to read the status line; a normal run never sets it.
  static constexpr const char* kTestReadoutVariable = "SKELMAR_IDE_TEST_STATUS_FILE";

  TGtkStatusLine();
  TGtkStatusLine(const TGtkStatusLine&) = delete;
  TGtkStatusLine& operator=(const TGtkStatusLine&) = delete;

  // The widget to pack: 28 pixels high, as wide as its parent.
  GtkWidget* Widget() const { return FBox; }

  void SetText(const std::string& text) override;

 private:
  GtkWidget* FBox;
  GtkWidget* FLabel;
  std::string FReadout;
};

}  // namespace brenwick
