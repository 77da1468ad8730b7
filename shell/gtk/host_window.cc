#include "shell/gtk/host_window.h"

namespace brenwick {

namespace {

// Fonts fall back to the system's sans-serif and monospace faces where the
// named ones are not installed.
constexpr const char* kStyle = R"CSS(
window#host-window {
  background-color: #000000;
  font-family: "Segoe UI", sans-serif;
  font-size: 12px;
}
#status-line {
  background-color: #121212;
  border: none;
  padding: 0;
}
#status-line label {
  color: #00ff00;
  font-family: "Consolas", monospace;
  font-size: 12px;
  padding: 0;
}
)CSS";

void ApplyStyle() {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

THostWindow::THostWindow()
    : FWindow(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      FLayout(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      FBrowserArea(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      FBrowser(FBrowserArea) {
  ApplyStyle();
  gtk_widget_set_name(FWindow, "host-window");
  gtk_window_set_title(GTK_WINDOW(FWindow), kWindowCaption);
  // The icon installed with the desktop entry, looked up in the icon theme;
  // from the build folder there is none, and the window simply has no icon.
  gtk_window_set_icon_name(GTK_WINDOW(FWindow), SKELMAR_APP_ID);
  gtk_window_set_default_size(GTK_WINDOW(FWindow), kClientWidth, kClientHeight);
  // GTK turns the size request of the window into the window manager's
  // minimum-size hint.
  gtk_widget_set_size_request(FWindow, kMinWindowWidth, kMinWindowHeight);
  gtk_window_set_position(GTK_WINDOW(FWindow), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(FWindow), TRUE);

  gtk_box_pack_start(GTK_BOX(FLayout), FBrowserArea, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(FLayout), FStatusLine.Widget(), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(FWindow), FLayout);

  g_signal_connect(FWindow, "delete-event", G_CALLBACK(OnDeleteEvent), this);
}

void THostWindow::Show() { gtk_widget_show_all(FWindow); }

gboolean THostWindow::OnDeleteEvent(GtkWidget* window, GdkEvent*, gpointer self) {
  if (auto& handler = static_cast<THostWindow*>(self)->FOnClose) handler();
  gtk_widget_hide(window);
  gtk_main_quit();
  return TRUE;
}

}  // namespace brenwick
