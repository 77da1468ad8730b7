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
  FormCreate(std::move(seams));
}

void THostForm::FormCreate(TSeams seams) {
  THostStart start;
  // A page path with no address the browser can open (a share the address
  // cannot name) is remembered, to say so instead of opening nothing.
  std::optional<std::string> unaddressable;
  start.FileAddress = [&unaddressable, toAddress = seams.FileAddress ? seams.FileAddress : FileAddress](
                          const std::string& path) {
    std::string address = toAddress(path);
    if (address.empty()) unaddressable = path;
    return address;
  };
  start.Hooks = std::move(seams.Frame);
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
  // The browser was asked to open no address and so was not made.
  if (unaddressable) {
    const TBrowserFailureText text = DescribeUnaddressablePage(*unaddressable);
    FWindow.ShowPageMessage(text.Page);
    FView->SetStatus(text.Status);
  }
}

}  // namespace brenwick
