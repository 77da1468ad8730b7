#include "shell/gtk/gtk_status_line.h"

#include "shell/status_readout.h"
#include "shell/window_look.h"

namespace brenwick {

TGtkStatusLine::TGtkStatusLine()
    : FBox(gtk_event_box_new()), FLabel(gtk_label_new("  ready")) {
  // The event box paints its own background (the CSS of host_window.cc).
  gtk_widget_set_name(FBox, "status-line");
  gtk_widget_set_size_request(FBox, -1, kStatusLineHeight);
  gtk_label_set_xalign(GTK_LABEL(FLabel), 0.0f);
  gtk_label_set_yalign(GTK_LABEL(FLabel), 0.5f);
  gtk_label_set_single_line_mode(GTK_LABEL(FLabel), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(FLabel), PANGO_ELLIPSIZE_END);
  gtk_container_add(GTK_CONTAINER(FBox), FLabel);
}

void TGtkStatusLine::SetText(const std::string& text) {
  // GTK shows only valid UTF-8; the tool's output may hold other bytes.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  gtk_label_set_text(GTK_LABEL(FLabel), valid);
  g_free(valid);
  TStatusReadout::ForProcess(TStatusReadout::kVariable).Append(text);  // test-only
}

}  // namespace brenwick
