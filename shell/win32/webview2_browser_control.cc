#include "shell/win32/webview2_browser_control.h"

#include <shellapi.h>

#include <utility>

#include "shell/navigation_lock.h"
#include "shell/standalone_context.h"
#include "shell/win32/com_handler.h"
#include "shell/win32/file_address.h"
#include "shell/win32/web_message.h"
#include "text/wide.h"

namespace brenwick {

namespace {

#ifdef NDEBUG
constexpr BOOL kDevToolsEnabled = FALSE;
#else
constexpr BOOL kDevToolsEnabled = TRUE;
#endif

void OpenInSystemBrowser(const std::string& address) {
  ShellExecuteW(nullptr, L"open", ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

using TSelf = std::weak_ptr<TWebView2BrowserControl*>;

}  // namespace

template <class THandler, class TMethod>
TComPtr<THandler> TWebView2BrowserControl::EventHandler(TMethod method) {
  // A view dropped after its browser process died, or closed, may still
  // report; only the current one is heard.
  return MakeHandler<THandler>(
      [self = TSelf(FSelf), generation = FGeneration, method](ICoreWebView2*, auto* args) -> HRESULT {
        const auto alive = self.lock();
        if (!alive || !*alive) return S_OK;
        TWebView2BrowserControl& control = **alive;
        if (control.FClosed || control.FGeneration != generation || !control.FView) return S_OK;
        return (control.*method)(args);
      });
}

TWebView2BrowserControl::TWebView2BrowserControl(HWND parent, TUiQueue& queue, TSeams seams)
    : FSelf(std::make_shared<TWebView2BrowserControl*>(this)),
      FParent(parent),
      FQueue(queue),
      FSeams(std::move(seams)) {
  if (!FSeams.CreateEnvironment) FSeams.CreateEnvironment = LoaderEnvironmentFactory(ToWide(ProgramFolder()));
  if (!FSeams.OpenExternal) FSeams.OpenExternal = OpenInSystemBrowser;
}

TWebView2BrowserControl::~TWebView2BrowserControl() {
  Close();
  FSelf.reset();
}

void TWebView2BrowserControl::SetBounds(const RECT& bounds) {
  FBounds = bounds;
  if (FController) FController->put_Bounds(bounds);
}

void TWebView2BrowserControl::SetVisible(bool visible) {
  FVisible = visible;
  if (FController) FController->put_IsVisible(visible ? TRUE : FALSE);
}

void TWebView2BrowserControl::ParentMoved() {
  if (FController) FController->NotifyParentWindowPositionChanged();
}

bool TWebView2BrowserControl::TakeFocus() {
  return FController && SUCCEEDED(FController->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
}

void TWebView2BrowserControl::Close() {
  FClosed = true;
  ++FGeneration;
  DropBrowser();
}

void TWebView2BrowserControl::SetUserDataFolder(const std::string& folder) {
  if (!FCreating && !FView) FDataFolder = ToWide(folder);
}

void TWebView2BrowserControl::Navigate(const std::string& address) {
  if (FClosed || FFailed || address.empty()) return;
  if (address != FPageAddress) {
    FPageAddress = address;
    FReportedAddress.clear();
  }
  if (FView) {
    FAwaitingOwnNavigation = FReportedAddress.empty();
    FView->Navigate(ToWide(address).c_str());
  } else if (!FCreating) {
    StartCreation();
  }
}

const std::string& TWebView2BrowserControl::PageAddress() const {
  return FReportedAddress.empty() ? FPageAddress : FReportedAddress;
}

void TWebView2BrowserControl::ExecuteScript(const std::string& script) {
  if (!ShowsThePage()) return;
  // The frame reads no script results: a handler that ignores them.
  FView->ExecuteScript(ToWide(script).c_str(),
                       MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; })
                           .Get());
}

bool TWebView2BrowserControl::HasWebView() const { return static_cast<bool>(FView); }

void TWebView2BrowserControl::PostWebMessageAsString(const std::string& message) {
  if (!ShowsThePage()) return;
  FView->PostWebMessageAsString(ToWide(message).c_str());
}

void TWebView2BrowserControl::StartCreation() {
  FCreating = true;
  const unsigned generation = ++FGeneration;
  const TSelf self = FSelf;
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [self, generation](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        const auto alive = self.lock();
        return alive && *alive ? (*alive)->EnvironmentCreated(generation, result, environment) : S_OK;
      });
  if (const auto failure = FSeams.CreateEnvironment(FDataFolder, done.Get())) Fail(*failure);
}

HRESULT TWebView2BrowserControl::EnvironmentCreated(unsigned generation, HRESULT result,
                                                    ICoreWebView2Environment* environment) {
  if (generation != FGeneration || FClosed || FFailed) return S_OK;
  if (FAILED(result) || !environment) {
    Fail(ClassifyCreationFailure(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  FEnvironment = TComPtr<ICoreWebView2Environment>(environment);
  const TSelf self = FSelf;
  auto done = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [self, generation](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        const auto alive = self.lock();
        return alive && *alive ? (*alive)->ControllerCreated(generation, result, controller) : S_OK;
      });
  const HRESULT started = FEnvironment->CreateCoreWebView2Controller(FParent, done.Get());
  if (FAILED(started)) Fail(ClassifyCreationFailure(started));
  return S_OK;
}

HRESULT TWebView2BrowserControl::ControllerCreated(unsigned generation, HRESULT result,
                                                   ICoreWebView2Controller* controller) {
  if (generation != FGeneration || FClosed || FFailed) return S_OK;
  if (FAILED(result) || !controller) {
    Fail(ClassifyCreationFailure(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  FController = TComPtr<ICoreWebView2Controller>(controller);
  const HRESULT got = FController->get_CoreWebView2(FView.Receive());
  if (FAILED(got) || !FView) {
    Fail(ClassifyCreationFailure(FAILED(got) ? got : E_POINTER));
    return S_OK;
  }
  FCreating = false;
  SetUpView();
  FController->put_Bounds(FBounds);
  FController->put_IsVisible(FVisible ? TRUE : FALSE);
  // The window got the focus before the browser existed, so it could not
  // hand it on then: the page takes it now, ready for keys and screen readers.
  if (GetActiveWindow() == GetAncestor(FParent, GA_ROOT)) TakeFocus();
  // A new view has shown nothing yet: the first navigation it reports is this one.
  FReportedAddress.clear();
  FAwaitingOwnNavigation = true;
  FView->Navigate(ToWide(FPageAddress).c_str());
  return S_OK;
}

void TWebView2BrowserControl::SetUpView() {
  // Black until the page paints, like the window around it.
  if (const auto controller2 = QueryAs<ICoreWebView2Controller2>(FController.Get())) {
    controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0, 0, 0});
  }

  // Settings in the safe form: the page reaches the host only by web
  // messages; no host objects, no browser menus, script dialogs (the page
  // uses none), status bubbles, keys (reload, zoom, developer tools, find),
  // developer tools or remembered form entries (the sign-in token is typed
  // into the page).
  TComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(FView->get_Settings(settings.Receive())) && settings) {
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(kDevToolsEnabled);
    if (const auto settings3 = QueryAs<ICoreWebView2Settings3>(settings.Get())) {
      settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
    if (const auto settings4 = QueryAs<ICoreWebView2Settings4>(settings.Get())) {
      settings4->put_IsGeneralAutofillEnabled(FALSE);
      settings4->put_IsPasswordAutosaveEnabled(FALSE);
    }
  }

  EventRegistrationToken token;
  FView->add_WebMessageReceived(
      EventHandler<ICoreWebView2WebMessageReceivedEventHandler>(&TWebView2BrowserControl::WebMessageReceived).Get(),
      &token);
  const auto navigation =
      EventHandler<ICoreWebView2NavigationStartingEventHandler>(&TWebView2BrowserControl::NavigationStarting);
  FView->add_NavigationStarting(navigation.Get(), &token);
  FView->add_FrameNavigationStarting(
      EventHandler<ICoreWebView2NavigationStartingEventHandler>(&TWebView2BrowserControl::FrameNavigationStarting)
          .Get(),
      &token);
  FView->add_NewWindowRequested(
      EventHandler<ICoreWebView2NewWindowRequestedEventHandler>(&TWebView2BrowserControl::NewWindowRequested).Get(),
      &token);
  FView->add_PermissionRequested(
      EventHandler<ICoreWebView2PermissionRequestedEventHandler>(&TWebView2BrowserControl::PermissionRequested).Get(),
      &token);
  FView->add_ProcessFailed(
      EventHandler<ICoreWebView2ProcessFailedEventHandler>(&TWebView2BrowserControl::ProcessFailed).Get(), &token);
  FView->add_NavigationCompleted(
      EventHandler<ICoreWebView2NavigationCompletedEventHandler>(&TWebView2BrowserControl::NavigationCompleted).Get(),
      &token);
  if (const auto view4 = QueryAs<ICoreWebView2_4>(FView.Get())) {
    view4->add_DownloadStarting(
        EventHandler<ICoreWebView2DownloadStartingEventHandler>(&TWebView2BrowserControl::DownloadStarting).Get(),
        &token);
  }
}

void TWebView2BrowserControl::Fail(const TBrowserFailure& failure) {
  if (FFailed) return;
  FFailed = true;
  FCreating = false;
  DropBrowser();
  if (FOnFailure) FOnFailure(failure);
}

void TWebView2BrowserControl::DropBrowser() {
  if (FController) FController->Close();
  FView.Reset();
  FController.Reset();
  FEnvironment.Reset();
}

bool TWebView2BrowserControl::ShowsThePage() const {
  if (!FView) return false;
  LPWSTR source = nullptr;
  const HRESULT result = FView->get_Source(&source);
  return IsPageAddress(PageAddress(), TakeCoString(result, source));
}

void TWebView2BrowserControl::Notice(const std::string& text) {
  if (FOnNotice) FOnNotice(text);
}

HRESULT TWebView2BrowserControl::WebMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Only the page itself talks to the host: a document at any other address
  // (one the navigation lock let through by mistake, a frame) is not heard.
  LPWSTR source = nullptr;
  HRESULT result = args->get_Source(&source);
  if (!IsPageAddress(PageAddress(), TakeCoString(result, source))) return S_OK;
  // The JSON form, which keeps every character of a string; the string form
  // would end at a U+0000.
  LPWSTR json = nullptr;
  result = args->get_WebMessageAsJson(&json);
  bool got = false;
  const std::wstring text = TakeCoWideString(result, json, &got);
  if (FOnMessage) FOnMessage(got ? MessageFromJson(text) : std::nullopt);
  return S_OK;
}

HRESULT TWebView2BrowserControl::NavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  return LockNavigation(args, true);
}

HRESULT TWebView2BrowserControl::FrameNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  return LockNavigation(args, false);
}

HRESULT TWebView2BrowserControl::LockNavigation(ICoreWebView2NavigationStartingEventArgs* args, bool topLevel) {
  LPWSTR uri = nullptr;
  const HRESULT result = args->get_Uri(&uri);
  const std::string address = TakeCoString(result, uri);
  if (topLevel && std::exchange(FAwaitingOwnNavigation, false) && IsFileAddress(address)) {
    // The host's own navigation, the first thing this view opens: the browser
    // may have rewritten the file address (127.1 written out, escapes undone),
    // and from now on the page is known by the browser's form, the one it
    // reports for the page's messages and source. Only when it still names
    // the page's file: a rewrite that names another (a host of localhost
    // dropped turns the share \\localhost\share into \share on the current
    // drive) would load whatever lies there, with the bridge to the host.
    if (NamesTheSameFile(FPageAddress, address)) {
      FReportedAddress = address;
      return S_OK;
    }
    args->put_Cancel(TRUE);
    Fail({TBrowserFault::PageUnaddressable, S_OK});
    return S_OK;
  }
  if (IsPageAddress(PageAddress(), address)) return S_OK;
  args->put_Cancel(TRUE);
  // A web link the user followed opens where web pages belong.
  BOOL byUser = FALSE;
  if (SUCCEEDED(args->get_IsUserInitiated(&byUser)) && byUser && IsWebAddress(address)) OpenLater(address);
  return S_OK;
}

HRESULT TWebView2BrowserControl::NavigationCompleted(ICoreWebView2NavigationCompletedEventArgs*) {
  // Whether it loaded or not, the page's process answered: a hang is over.
  FRecovery.NavigationCompleted();
  return S_OK;
}

HRESULT TWebView2BrowserControl::NewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Handled without a new window: the page gets none.
  args->put_Handled(TRUE);
  LPWSTR uri = nullptr;
  const HRESULT result = args->get_Uri(&uri);
  const std::string address = TakeCoString(result, uri);
  BOOL byUser = FALSE;
  if (SUCCEEDED(args->get_IsUserInitiated(&byUser)) && byUser && IsWebAddress(address)) OpenLater(address);
  return S_OK;
}

void TWebView2BrowserControl::OpenLater(const std::string& address) {
  // The system may show a dialog or pump messages while it opens the link,
  // which the browser does not allow inside its callbacks: from the window's
  // message loop instead.
  const TSelf self = FSelf;
  FQueue.Queue([self, address] {
    const auto alive = self.lock();
    if (alive && *alive && !(*alive)->FClosed) (*alive)->FSeams.OpenExternal(address);
  });
}

HRESULT TWebView2BrowserControl::PermissionRequested(ICoreWebView2PermissionRequestedEventArgs* args) {
  args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
  return S_OK;
}

HRESULT TWebView2BrowserControl::DownloadStarting(ICoreWebView2DownloadStartingEventArgs* args) {
  args->put_Cancel(TRUE);
  args->put_Handled(TRUE);
  return S_OK;
}

HRESULT TWebView2BrowserControl::ProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  // The page dies with its render process, and everything with the browser
  // process; a render process that stops responding leaves a frozen page
  // (the browser reports it again every few seconds while it lasts, until
  // the page next completes a navigation). Other processes (GPU, utilities,
  // frames the page does not have) are restarted by the browser itself.
  const bool browserExited = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  const bool hung = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
  if (!browserExited && !hung && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
  if (FRecovery.HasGivenUp()) return S_OK;
  bool reload = false;
  if (hung) {
    // One hang is one episode, reloaded once (see TPageRecovery).
    switch (FRecovery.PageUnresponsive(TPageRecovery::Clock::now())) {
      case TPageRecovery::THangStep::Wait:
        Notice(TPageRecovery::kWaitingText);
        return S_OK;
      case TPageRecovery::THangStep::Nothing:
        return S_OK;
      case TPageRecovery::THangStep::Reload:
        reload = true;
        break;
      case TPageRecovery::THangStep::GiveUp:
        break;
    }
  } else {
    reload = FRecovery.ShouldReload(TPageRecovery::Clock::now());
  }
  // The reason, where the runtime gives one (ICoreWebView2ProcessFailedEventArgs2).
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  if (const auto args2 = QueryAs<ICoreWebView2ProcessFailedEventArgs2>(args)) {
    if (FAILED(args2->get_Reason(&reason))) reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  }
  Notice(!reload ? TPageRecovery::kGivenUpText
         : hung  ? TPageRecovery::kNotRespondingText
         : reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY ? TPageRecovery::kOutOfMemoryText
                                                                       : TPageRecovery::kReloadingText);
  if (!reload) return S_OK;
  // Not inside the browser's own callback: from the window's message loop.
  const TSelf self = FSelf;
  FQueue.Queue([self, browserExited] {
    if (const auto alive = self.lock(); alive && *alive) (*alive)->Recover(browserExited);
  });
  return S_OK;
}

void TWebView2BrowserControl::Recover(bool browserExited) {
  if (FClosed || FFailed) return;
  if (!browserExited) {
    // The page's own address, not whatever the view showed last (a hung
    // page is left behind the same way).
    if (FView) FView->Navigate(ToWide(FPageAddress).c_str());
    return;
  }
  // A dead browser process takes its controller with it: start over.
  DropBrowser();
  if (!FCreating) StartCreation();
}

}  // namespace brenwick
