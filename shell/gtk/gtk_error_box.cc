/*
 * Shows one message in a modal error dialog over the parent window, blocking in gtk_dialog_run
 * until the user closes it.
 */
#include "shell/gtk/gtk_error_box.h"

#include "shell/window_look.h"

namespace brenwick {

void TGtkErrorBox::ShowError(const std::string& AMessage) {
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  // The "%s" format keeps any '%' in the message literal.
  GtkWidget* dialog =
      gtk_message_dialog_new(FParent, flags, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", AMessage.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kWindowCaption);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace brenwick
