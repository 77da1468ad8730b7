// The main window: the browser above the status line, styled black.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/gtk/gtk_status_line.h"
#include "shell/gtk/webkit_browser_control.h"
#include "shell/window_look.h"

namespace brenwick {

class THostWindow {
 public:
  THostWindow();
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;

  GtkWindow* Window() const { return GTK_WINDOW(FWindow); }
  TWebKitBrowserControl& Browser() { return FBrowser; }
  TGtkStatusLine& StatusLine() { return FStatusLine; }

  // Runs when the user closes the window, just before the main loop ends.
  void OnClose(std::function<void()> handler) { FOnClose = std::move(handler); }

  // Shows the window. Closing it hides it and ends the main loop at once; it
  // waits for nothing.
  void Show();

 private:
  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer);

  GtkWidget* const FWindow;
  GtkWidget* const FLayout;
  GtkWidget* const FBrowserArea;
  TWebKitBrowserControl FBrowser;
  TGtkStatusLine FStatusLine;
  std::function<void()> FOnClose;
};

}  // namespace brenwick
