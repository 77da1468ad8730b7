// The main window: the browser above the status line, styled black.
#pragma once

#include <gtk/gtk.h>

#include "shell/gtk_status_line.h"
#include "shell/webkit_browser_control.h"

namespace brenwick {

inline constexpr const char* kWindowCaption = "Skelmar IDE (POC) - standalone host";

class THostWindow {
 public:
  THostWindow();
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;

  GtkWindow* Window() const { return GTK_WINDOW(FWindow); }
  TWebKitBrowserControl& Browser() { return FBrowser; }
  TGtkStatusLine& StatusLine() { return FStatusLine; }

  // Shows the window. Closing it shuts the process's UI queue down, so no
  // completion runs any more, and ends the main loop without waiting for
  // anything else.
  void Show();

 private:
  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer);

  GtkWidget* const FWindow;
  GtkWidget* const FLayout;
  GtkWidget* const FBrowserArea;
  TWebKitBrowserControl FBrowser;
  TGtkStatusLine FStatusLine;
};

}  // namespace brenwick
