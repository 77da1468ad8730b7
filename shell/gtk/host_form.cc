#include "shell/gtk/host_form.h"

#include <memory>
#include <optional>
#include <string>

#include "operations/ui_queue.h"
#include "shell/gtk/gtk_error_box.h"
#include "shell/gtk/page_address.h"
#include "shell/host_start.h"

namespace brenwick {

THostForm::THostForm() {
  // Closing drops every completion still queued or queued later; running
  // workers and their tools are left to end with the process.
  FWindow.OnClose([] { TUiQueue::Process().Shutdown(); });
  // A completion that fails says so over this window.
  TUiQueue::Process().SetErrorBox(std::make_shared<TGtkErrorBox>(FWindow.Window()));
  FormCreate();
}

void THostForm::FormCreate() {
  THostStart start;
  start.FileAddress = FileAddress;
  TWebKitBrowserControl& browser = FWindow.Browser();
  start.Connect = [&browser](TBrenwickFrame& view) {
    browser.OnMessage([&view](const std::optional<std::string>& message) { view.EdgeWebMessageReceived(message); });
    browser.OnNotice([&view](const std::string& text) { view.SetStatus(text); });
  };
  FView = StartHostView(browser, FWindow.StatusLine(), start);
}

}  // namespace brenwick
