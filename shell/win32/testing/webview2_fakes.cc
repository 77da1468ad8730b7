/*
 * Test doubles for the WebView2 objects the browser control drives, plus a ledger that checks that
 * the CoTaskMem strings the fakes hand out get freed. The ledger allocates each string with
 * CoTaskMemAlloc. While the malloc spy that Start registers is active, the ledger crosses off each
 * string COM frees, and Outstanding counts what is left. TFakeView records navigations, scripts
 * and posts and keeps one handler per event. Its trigger methods build fake event arguments,
 * invoke the kept handler and report what the handler set. TFakeRuntime takes the place of
 * environment creation: CompleteEnvironment and then CompleteController must run in that order to
 * give a controller, as CompleteAll does.
 */
#include "shell/win32/testing/webview2_fakes.h"

#include <algorithm>

namespace brenwick::testing {

namespace {

// Passes every call through unchanged and tells the ledger of each free.
class TFreeSpy final : public IMallocSpy {
 public:
  // Answers only for IUnknown and IMallocSpy, and sets the out pointer to null for any other
  // interface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
      *object = static_cast<IMallocSpy*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives for the whole process: COM may hold it past revocation.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  // Fixed counts, so no Release ever deletes the object.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
  void* STDMETHODCALLTYPE PostAlloc(void* block) override { return block; }
  // Sees each block before it is freed, and the ledger ignores blocks it did not hand out. The
  // block is returned unchanged because PreAlloc added no bytes.
  void* STDMETHODCALLTYPE PreFree(void* block, BOOL) override {
    TCoStringLedger::Instance().Freed(block);
    return block;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  // Keeps the block and the size as asked, so the reallocation goes through untouched.
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** out, BOOL) override {
    *out = block;
    return size;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override { return block; }
  void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int answer) override { return answer; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

TFreeSpy& Spy() {
  // Made once and never deleted, so the spy outlives its revocation.
  static TFreeSpy* spy = new TFreeSpy;
  return *spy;
}

// Keeps only the latest handler for an event, replacing any earlier one, and gives every
// registration the token value 1. A null token pointer is allowed.
template <class I>
HRESULT Keep(TComPtr<I>& slot, I* handler, EventRegistrationToken* token) {
  slot = TComPtr<I>(handler);
  if (token) token->value = 1;
  return S_OK;
}

}  // namespace

// ---- the ledger

TCoStringLedger& TCoStringLedger::Instance() {
  // Never deleted, so frees that the spy reports late in the process still find the ledger.
  static TCoStringLedger* ledger = new TCoStringLedger;
  return *ledger;
}

// Resets the counts for a new test but registers the spy only once. If registration fails,
// FWatching stays false, so Freed is never called and Outstanding never shrinks.
void TCoStringLedger::Start() {
  FHanded = 0;
  FOutstanding.clear();
  if (!FWatching) FWatching = SUCCEEDED(CoRegisterMallocSpy(&Spy()));
}

// Revokes only a spy that Start registered.
void TCoStringLedger::Stop() {
  if (FWatching) CoRevokeMallocSpy();
  FWatching = false;
}

LPWSTR TCoStringLedger::Hand(const std::wstring& text) {
  // Room for the characters and the terminating null: 5 characters take 6 wchar_t, which is 12
  // bytes with the 2-byte wchar_t of Windows.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = L'\0';
  // FHanded counts every string handed out, freed or not, until the next Start.
  ++FHanded;
  FOutstanding.push_back(out);
  return out;
}

std::size_t TCoStringLedger::Outstanding() const { return FOutstanding.size(); }

// Removes only the first matching entry, so an address listed twice needs two frees to leave the
// ledger.
void TCoStringLedger::Freed(void* block) {
  const auto found = std::find(FOutstanding.begin(), FOutstanding.end(), block);
  if (found != FOutstanding.end()) FOutstanding.erase(found);
}

// ---- event arguments

namespace {

LPWSTR Hand(const std::wstring& text) { return TCoStringLedger::Instance().Hand(text); }

// A string as the browser writes it in JSON (as JSON.stringify does): quotes,
// backslashes and control characters escaped, U+0000 among them; everything
// else, lone surrogates too, as it is.
std::wstring JsonOf(const std::wstring& text) {
  std::wstring out = L"\"";
  for (const wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\b': out += L"\\b"; break;
      case L'\f': out += L"\\f"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if (c < 0x20) {
          static constexpr wchar_t kHex[] = L"0123456789abcdef";
          out += L"\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + L"\"";
}

class TFakeWebMessageArgs final : public TFake<TStubICoreWebView2WebMessageReceivedEventArgs> {
 public:
  TFakeWebMessageArgs(std::wstring source, std::optional<std::wstring> text)
      : TFake({&IID_ICoreWebView2WebMessageReceivedEventArgs}), FSource(std::move(source)), FText(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    *value = Hand(FSource);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    // Anything but a string comes as the JSON of that value: an object here.
    *value = Hand(FText ? JsonOf(*FText) : L"{\"action\":\"ready\"}");
    return S_OK;
  }

 private:
  std::wstring FSource;
  std::optional<std::wstring> FText;
};

class TFakeNavigationArgs final : public TFake<TStubICoreWebView2NavigationStartingEventArgs> {
 public:
  TFakeNavigationArgs(std::wstring uri, bool byUser)
      : TFake({&IID_ICoreWebView2NavigationStartingEventArgs}), FUri(std::move(uri)), FByUser(byUser) {}
  // Set by the handler through put_Cancel. StartNavigation reads it after the handler returns.
  bool Cancelled = false;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = Hand(FUri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* byUser) override {
    *byUser = FByUser;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    Cancelled = cancel;
    return S_OK;
  }

 private:
  std::wstring FUri;
  bool FByUser;
};

class TFakeNewWindowArgs final : public TFake<TStubICoreWebView2NewWindowRequestedEventArgs> {
 public:
  TFakeNewWindowArgs(std::wstring uri, bool byUser)
      : TFake({&IID_ICoreWebView2NewWindowRequestedEventArgs}), FUri(std::move(uri)), FByUser(byUser) {}
  bool Handled = false;
  bool GaveWindow = false;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = Hand(FUri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* byUser) override {
    *byUser = FByUser;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    Handled = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    GaveWindow = true;
    return S_OK;
  }

 private:
  std::wstring FUri;
  bool FByUser;
};

class TFakePermissionArgs final : public TFake<TStubICoreWebView2PermissionRequestedEventArgs> {
 public:
  TFakePermissionArgs() : TFake({&IID_ICoreWebView2PermissionRequestedEventArgs}) {}
  // Stays DEFAULT when no handler was added or the handler set nothing.
  COREWEBVIEW2_PERMISSION_STATE State = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    State = state;
    return S_OK;
  }
};

class TFakeDownloadArgs final : public TFake<TStubICoreWebView2DownloadStartingEventArgs> {
 public:
  TFakeDownloadArgs() : TFake({&IID_ICoreWebView2DownloadStartingEventArgs}) {}
  bool Cancelled = false;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    Cancelled = cancel;
    return S_OK;
  }
};

class TFakeProcessFailedArgs final : public TFake<TStubICoreWebView2ProcessFailedEventArgs2> {
 public:
  // Without a reason, the arguments answer only for the first interface, and get_Reason gives
  // UNEXPECTED if it is ever reached.
  TFakeProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind, std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason)
      : TFake(reason ? std::initializer_list<const IID*>{&IID_ICoreWebView2ProcessFailedEventArgs,
                                                          &IID_ICoreWebView2ProcessFailedEventArgs2}
                     : std::initializer_list<const IID*>{&IID_ICoreWebView2ProcessFailedEventArgs}),
        FKind(kind),
        FReason(reason.value_or(COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED)) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = FKind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    *reason = FReason;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND FKind;
  COREWEBVIEW2_PROCESS_FAILED_REASON FReason;
};

}  // namespace

// ---- settings, view, controller, environment

TFakeSettings::TFakeSettings()
    : TFake({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
             &IID_ICoreWebView2Settings4}) {}

TFakeView::TFakeView()
    : TFake({&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4}) {}

// Adds a reference before handing out the pointer, because the caller owns the reference it
// receives.
HRESULT TFakeView::get_Settings(ICoreWebView2Settings** settings) {
  Settings->AddRef();
  *settings = Settings.Get();
  return S_OK;
}

HRESULT TFakeView::get_Source(LPWSTR* uri) {
  *uri = Hand(Source);
  return S_OK;
}

HRESULT TFakeView::Navigate(LPCWSTR uri) {
  Navigations.emplace_back(uri);
  return S_OK;
}

// The completion handler is dropped, so no script result ever comes back.
HRESULT TFakeView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler*) {
  Scripts.emplace_back(script);
  return S_OK;
}

HRESULT TFakeView::PostWebMessageAsString(LPCWSTR message) {
  Posts.emplace_back(message);
  return S_OK;
}

HRESULT TFakeView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                          EventRegistrationToken* token) {
  return Keep(OnWebMessage, handler, token);
}

HRESULT TFakeView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                          EventRegistrationToken* token) {
  return Keep(OnNavigation, handler, token);
}

HRESULT TFakeView::add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                               EventRegistrationToken* token) {
  return Keep(OnFrameNavigation, handler, token);
}

HRESULT TFakeView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                           EventRegistrationToken* token) {
  return Keep(OnNavigationCompleted, handler, token);
}

HRESULT TFakeView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
  return Keep(OnNewWindow, handler, token);
}

HRESULT TFakeView::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                           EventRegistrationToken* token) {
  return Keep(OnPermission, handler, token);
}

HRESULT TFakeView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) {
  return Keep(OnProcessFailed, handler, token);
}

HRESULT TFakeView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
  return Keep(OnDownload, handler, token);
}

// Does nothing when no handler was added; the arguments are released when the call returns.
void TFakeView::PostFromPage(const std::wstring& source, const std::optional<std::wstring>& text) {
  auto args = MakeFake<TFakeWebMessageArgs>(source, text);
  if (OnWebMessage) OnWebMessage->Invoke(this, args.Get());
}

bool TFakeView::StartNavigation(const std::wstring& uri, bool byUser, bool inFrame) {
  auto args = MakeFake<TFakeNavigationArgs>(uri, byUser);
  // Frame navigations go to their own handler, kept apart from top-level ones.
  auto& handler = inFrame ? OnFrameNavigation : OnNavigation;
  if (handler) handler->Invoke(this, args.Get());
  return args->Cancelled;
}

void TFakeView::CompleteNavigation() {
  // The handler is passed null arguments.
  if (OnNavigationCompleted) OnNavigationCompleted->Invoke(this, nullptr);
}

bool TFakeView::RequestNewWindow(const std::wstring& uri, bool byUser) {
  auto args = MakeFake<TFakeNewWindowArgs>(uri, byUser);
  if (OnNewWindow) OnNewWindow->Invoke(this, args.Get());
  // The request counts as refused only when the handler marked it handled without giving a window.
  return args->Handled && !args->GaveWindow;
}

COREWEBVIEW2_PERMISSION_STATE TFakeView::RequestPermission() {
  auto args = MakeFake<TFakePermissionArgs>();
  if (OnPermission) OnPermission->Invoke(this, args.Get());
  return args->State;
}

bool TFakeView::StartDownload() {
  auto args = MakeFake<TFakeDownloadArgs>();
  if (OnDownload) OnDownload->Invoke(this, args.Get());
  return args->Cancelled;
}

void TFakeView::FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                            std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason) {
  auto args = MakeFake<TFakeProcessFailedArgs>(kind, reason);
  if (OnProcessFailed) OnProcessFailed->Invoke(this, args.Get());
}

// A plain STATIC child window inside the parent gives focus moves a real window to land on.
TFakeController::TFakeController(HWND parent)
    : TFake({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2}),
      Window(CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr)) {}

TFakeController::~TFakeController() {
  // The window may already be gone with its parent, hence the IsWindow check.
  if (Window && IsWindow(Window)) DestroyWindow(Window);
}

HRESULT TFakeController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  FocusMoves.push_back(reason);
  // Really moves the keyboard focus, so it leaves the host window as it would for a real browser.
  if (Window) SetFocus(Window);
  return S_OK;
}

HRESULT TFakeController::get_CoreWebView2(ICoreWebView2** view) {
  View->AddRef();
  *view = View.Get();
  return S_OK;
}

HRESULT TFakeController::put_Bounds(RECT bounds) {
  Bounds = bounds;
  return S_OK;
}

HRESULT TFakeController::put_IsVisible(BOOL visible) {
  Visible = visible;
  return S_OK;
}

HRESULT TFakeController::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  Background = colour;
  return S_OK;
}

HRESULT TFakeController::Close() {
  // A count rather than a flag, so a second Close can be seen.
  ++Closed;
  return S_OK;
}

TFakeEnvironment::TFakeEnvironment() : TFake({&IID_ICoreWebView2Environment}) {}

HRESULT TFakeEnvironment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  // A failing StartResult returns at once and keeps no handler, so CompleteController then does
  // nothing.
  if (FAILED(StartResult)) return StartResult;
  Parent = parent;
  Pending = TComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(done);
  return S_OK;
}

// ---- the runtime

TEnvironmentFactory TFakeRuntime::Factory() {
  // Each call records its data folder, even a call that fails.
  return [this](const std::wstring& dataFolder,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) -> std::optional<TBrowserFailure> {
    DataFolders.push_back(dataFolder);
    // An immediate failure returns before the handler is kept, so CompleteEnvironment then finds
    // nothing to complete.
    if (ImmediateFailure) return ImmediateFailure;
    PendingEnvironment = TComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(done);
    return std::nullopt;
  };
}

void TFakeRuntime::CompleteEnvironment(HRESULT result, bool withEnvironment) {
  // Moved out first, so a second call finds nothing and returns.
  auto done = std::move(PendingEnvironment);
  if (!done) return;
  // Makes a new environment each time, with ControllerStart as its result for starting a
  // controller. When withEnvironment is false, the handler gets the result with a null
  // environment.
  Environment = MakeFake<TFakeEnvironment>();
  Environment->StartResult = ControllerStart;
  done->Invoke(result, withEnvironment ? Environment.Get() : nullptr);
}

void TFakeRuntime::CompleteController(HRESULT result) {
  // Needs CompleteEnvironment first, and after it a CreateCoreWebView2Controller call that kept a
  // handler.
  if (!Environment) return;
  auto done = std::move(Environment->Pending);
  if (!done) return;
  if (FAILED(result)) {
    done->Invoke(result, nullptr);
    return;
  }
  // Every controller made is kept, so tests can still inspect earlier ones.
  Controllers.push_back(MakeFake<TFakeController>(Environment->Parent));
  done->Invoke(S_OK, Controllers.back().Get());
}

TFakeView& TFakeRuntime::CompleteAll() {
  CompleteEnvironment();
  CompleteController();
  return View();
}

}  // namespace brenwick::testing
