#include "shell/gtk/host_form.h"

#include <optional>
#include <string>

#include "operations/ui_queue.h"
#include "shell/gtk/page_address.h"
#include "shell/standalone_context.h"

namespace brenwick {

THostForm::THostForm() {
  // Closing drops every completion still queued or queued later; running
  // workers and their tools are left to end with the process.
  FWindow.OnClose([] { TUiQueue::Process().Shutdown(); });
  FormCreate();
}

void THostForm::FormCreate() {
  const std::string pagePath = ProgramFolder() + kPageFileName;

  FView = std::make_unique<TBrenwickFrame>(FWindow.Browser(), FWindow.StatusLine(),
                                           TUiQueue::Process());
  TBrenwickFrame& view = *FView;
  FWindow.Browser().OnMessage(
      [&view](const std::optional<std::string>& message) { view.EdgeWebMessageReceived(message); });
  FWindow.Browser().OnNotice([&view](const std::string& text) { view.SetStatus(text); });

  const std::string workspace = CurrentFolder();
  const std::string address = FileAddress(pagePath);
  FView->SetContext(std::make_shared<TStandaloneContext>(workspace, address));
  FView->Activate();
}

}  // namespace brenwick
