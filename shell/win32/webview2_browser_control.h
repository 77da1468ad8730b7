// The browser control over Microsoft Edge WebView2: one controller and web
// view in the main window's page area, created asynchronously on the first
// Navigate; the bridge to the page; the navigation lock; and recovery when
// the browser's processes die. Runs on the window's thread, which must be a
// COM single-threaded apartment.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "operations/ui_queue.h"
#include "shell/page_recovery.h"
#include "shell/win32/browser_failure.h"
#include "shell/win32/com_support.h"
#include "shell/win32/webview2_loader.h"
#include "view/browser_control.h"

namespace brenwick {

class TWebView2BrowserControl final : public IBrowserControl {
 public:
  // A message the page posted: its text, or nullopt when it was not a string.
  using MessageHandler = std::function<void(const std::optional<std::string>&)>;
  // A note for the status line, such as the page's process having died.
  using NoticeHandler = std::function<void(const std::string&)>;
  // The browser cannot be created; nothing more is tried.
  using FailureHandler = std::function<void(const TBrowserFailure&)>;
  // Opens an http or https address in the system's browser. Called from the
  // window's message loop, never inside one of the browser's own callbacks:
  // the system may show a dialog or pump messages meanwhile.
  using ExternalOpener = std::function<void(const std::string& address)>;

  // Seams for the tests; empty members take the program's own: the loader
  // next to the program, and the shell's default browser.
  struct TSeams {
    TEnvironmentFactory CreateEnvironment;
    ExternalOpener OpenExternal;
  };

  // The browser appears inside `parent`, at the bounds given by SetBounds.
  // Work that must not run inside the browser's own callbacks (reloading
  // after a process died, opening a web link) goes through `queue`.
  TWebView2BrowserControl(HWND parent, TUiQueue& queue, TSeams seams = {});
  ~TWebView2BrowserControl() override;
  TWebView2BrowserControl(const TWebView2BrowserControl&) = delete;
  TWebView2BrowserControl& operator=(const TWebView2BrowserControl&) = delete;

  void OnMessage(MessageHandler handler) { FOnMessage = std::move(handler); }
  void OnNotice(NoticeHandler handler) { FOnNotice = std::move(handler); }
  void OnFailure(FailureHandler handler) { FOnFailure = std::move(handler); }

  // The window's side: where the browser lies in the parent's client area,
  // whether it is shown (not while the window is minimised), that the parent
  // moved, and that the parent got the keyboard focus or was activated.
  // TakeFocus gives the focus to the page and tells whether it could; the
  // browser, once made while its window is active, takes it by itself.
  void SetBounds(const RECT& bounds);
  void SetVisible(bool visible);
  void ParentMoved();
  bool TakeFocus();
  // Closes the browser for good; from then on nothing arrives and every call
  // does nothing.
  void Close();

  // Ignored once the browser exists: the folder applies for its whole life.
  void SetUserDataFolder(const std::string& folder) override;
  // The first call starts creating the browser, which opens the address once
  // it is ready. The address becomes the only one the browser may open
  // (fragment aside), in the form the browser reports for that first opening
  // (it may rewrite a file address: 127.1 written out, escapes) when that
  // form names the same file (NamesTheSameFile). When it names another, the
  // browser is dropped and the failure is TBrowserFault::PageUnaddressable.
  // An empty address opens nothing and makes no browser.
  void Navigate(const std::string& address) override;
  // Both run only while the browser shows the page itself; otherwise, and
  // before the browser exists, they do nothing. The UTF-8 text becomes
  // UTF-16 at the call.
  void ExecuteScript(const std::string& script) override;
  bool HasWebView() const override;
  void PostWebMessageAsString(const std::string& message) override;

 private:
  void StartCreation();
  void Recover(bool browserExited);
  void OpenLater(const std::string& address);
  // The address the page is known by: the browser's own form of it once the
  // browser reported opening it.
  const std::string& PageAddress() const;
  // A handler of the current view's event that calls `method` while this
  // control exists and still shows that view.
  template <class THandler, class TMethod>
  TComPtr<THandler> EventHandler(TMethod method);
  HRESULT EnvironmentCreated(unsigned generation, HRESULT result, ICoreWebView2Environment* environment);
  HRESULT ControllerCreated(unsigned generation, HRESULT result, ICoreWebView2Controller* controller);
  void SetUpView();
  void Fail(const TBrowserFailure& failure);
  void DropBrowser();
  bool ShowsThePage() const;
  void Notice(const std::string& text);

  HRESULT WebMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT NavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT FrameNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT LockNavigation(ICoreWebView2NavigationStartingEventArgs* args, bool topLevel);
  HRESULT NavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT NewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT PermissionRequested(ICoreWebView2PermissionRequestedEventArgs* args);
  HRESULT DownloadStarting(ICoreWebView2DownloadStartingEventArgs* args);
  HRESULT ProcessFailed(ICoreWebView2ProcessFailedEventArgs* args);

  // Handlers that the browser may still call after this object is gone (or
  // after a browser was dropped) reach it through this and find it empty.
  std::shared_ptr<TWebView2BrowserControl*> FSelf;
  const HWND FParent;
  TUiQueue& FQueue;
  TSeams FSeams;
  std::wstring FDataFolder;
  // The address the host asked for, and the browser's form of it.
  std::string FPageAddress;
  std::string FReportedAddress;
  // Set from the host's Navigate until the browser reports that navigation.
  bool FAwaitingOwnNavigation = false;
  // Counts creations; a completion of an earlier one is ignored.
  unsigned FGeneration = 0;
  bool FCreating = false;
  bool FFailed = false;
  bool FClosed = false;
  RECT FBounds = {0, 0, 0, 0};
  bool FVisible = true;
  TComPtr<ICoreWebView2Environment> FEnvironment;
  TComPtr<ICoreWebView2Controller> FController;
  TComPtr<ICoreWebView2> FView;
  TPageRecovery FRecovery;
  MessageHandler FOnMessage;
  NoticeHandler FOnNotice;
  FailureHandler FOnFailure;
};

}  // namespace brenwick
