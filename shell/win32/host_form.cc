#include "shell/win32/host_form.h"

#include <optional>
#include <string>

#include "shell/host_start.h"
#include "shell/win32/file_address.h"

namespace brenwick {

THostForm::THostForm(HINSTANCE instance, TUiQueue& queue, TSeams seams)
    : FQueue(queue), FWindow(instance, queue, std::move(seams.Browser)) {
  // Closing drops every completion still queued or queued later; running
  // workers and their tools are left to end with the process.
  FWindow.OnClose([this] { FQueue.Shutdown(); });
  FormCreate(std::move(seams.Frame));
}

void THostForm::FormCreate(TBrenwickFrame::THooks hooks) {
  THostStart start;
  start.FileAddress = FileAddress;
  start.Hooks = std::move(hooks);
  THostWindow& window = FWindow;
  start.Connect = [&window](TBrenwickFrame& view) {
    TWebView2BrowserControl& browser = window.Browser();
    browser.OnMessage([&view](const std::optional<std::string>& message) { view.EdgeWebMessageReceived(message); });
    browser.OnNotice([&view](const std::string& text) { view.SetStatus(text); });
    // Without a browser there is no page and so no command: the page area
    // says why and what to do, the status line says it briefly.
    browser.OnFailure([&window, &view](const TBrowserFailure& failure) {
      const TBrowserFailureText text = DescribeBrowserFailure(failure);
      window.ShowPageMessage(text.Page);
      view.SetStatus(text.Status);
    });
  };
  FView = StartHostView(FWindow.Browser(), FWindow.StatusLine(), start, FQueue);
}

}  // namespace brenwick
