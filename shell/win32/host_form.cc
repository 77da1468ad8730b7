#include "shell/win32/host_form.h"

#include <memory>
#include <optional>
#include <string>

#include "shell/host_start.h"
#include "shell/system_error.h"
#include "shell/win32/file_address.h"
#include "shell/win32/message_error_box.h"
#include "shell/window_look.h"
#include "text/wide.h"

namespace brenwick {

THostForm::THostForm(HINSTANCE instance, TUiQueue& queue, TSeams seams)
    : FQueue(queue), FWindow(instance, queue, std::move(seams.Browser)) {
  // Closing drops every completion still queued or queued later; running
  // workers and their tools are left to end with the process.
  FWindow.OnClose([this] { FQueue.Shutdown(); });
  if (!FWindow.Handle()) return;
  // A completion that fails says so over this window.
  FQueue.SetErrorBox(std::make_shared<TMessageErrorBox>(FWindow.Handle()));
  FormCreate(std::move(seams));
}

void THostForm::FormCreate(TSeams seams) {
  THostStart start;
  // The page's path is remembered, to say which folder no address can name:
  // now, when there is no address for it (a share the address cannot name),
  // or later, when the browser opens the address as another file.
  auto pagePath = std::make_shared<std::string>();
  bool unaddressable = false;
  start.FileAddress = [pagePath, &unaddressable,
                       toAddress = seams.FileAddress ? seams.FileAddress : FileAddress](const std::string& path) {
    *pagePath = path;
    std::string address = toAddress(path);
    unaddressable = address.empty();
    return address;
  };
  start.Hooks = std::move(seams.Frame);
  THostWindow& window = FWindow;
  start.Connect = [&window, pagePath](TBrenwickFrame& view) {
    TWebView2BrowserControl& browser = window.Browser();
    browser.OnMessage([&view](const std::optional<std::string>& message) { view.EdgeWebMessageReceived(message); });
    browser.OnNotice([&view](const std::string& text) { view.SetStatus(text); });
    // Without a browser there is no page and so no command: the page area
    // says why and what to do, the status line says it briefly.
    browser.OnFailure([&window, &view, pagePath](const TBrowserFailure& failure) {
      const TBrowserFailureText text = failure.Fault == TBrowserFault::PageUnaddressable
                                           ? DescribeUnaddressablePage(*pagePath)
                                           : DescribeBrowserFailure(failure);
      window.ShowPageMessage(text.Page);
      view.SetStatus(text.Status);
    });
  };
  FView = StartHostView(FWindow.Browser(), FWindow.StatusLine(), start, FQueue);
  // The browser was asked to open no address and so was not made.
  if (unaddressable) {
    const TBrowserFailureText text = DescribeUnaddressablePage(*pagePath);
    FWindow.ShowPageMessage(text.Page);
    FView->SetStatus(text.Status);
  }
}

int RunHostProgram(HINSTANCE instance, int showCommand, TUiQueue& queue, THostForm::TSeams seams) {
  auto form = std::make_unique<THostForm>(instance, queue, std::move(seams));
  if (!form->Window().Handle()) {
    // Without its window the program can do nothing, and nobody would see
    // it running: it says why and ends.
    const DWORD error = form->Window().CreationError();
    form.reset();
    std::string reason = error ? SystemErrorText(error) : "";
    if (reason.empty()) reason = "Windows gave no reason";
    const std::string text =
        "Skelmar IDE cannot open its window.\n\n" + reason + " (error " + std::to_string(error) + ").";
    MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(kWindowCaption).c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
  // Never destroyed: workers still running when the window closes may read
  // the frame's runner, and nothing waits for them. The process ends with
  // them when the program returns.
  form.release()->Show(showCommand);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace brenwick
