// Fakes of the WebView2 objects for the browser control's tests: an
// environment factory that stands in for the runtime, and an environment,
// controller, web view, settings object and event arguments that record what
// the control does to them. Every string they hand out comes from
// CoTaskMemAlloc, like the browser's, and the ledger counts which of them the
// control freed.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/win32/com_support.h"
#include "shell/win32/webview2_loader.h"
#include "webview2_stubs.h"

namespace brenwick::testing {

// Counts the strings the fakes hand out and the ones freed again, through a
// malloc spy that watches CoTaskMemFree.
class TCoStringLedger {
 public:
  static TCoStringLedger& Instance();
  // Starts counting afresh (and watching frees).
  void Start();
  // Stops watching frees.
  void Stop();
  // A new string with `text`, counted.
  LPWSTR Hand(const std::wstring& text);
  std::size_t Handed() const { return FHanded; }
  std::size_t Outstanding() const;

  // The spy's side.
  void Freed(void* block);

 private:
  std::size_t FHanded = 0;
  std::vector<void*> FOutstanding;
  bool FWatching = false;
};

// A fake that answers the interfaces in `iids` (and IUnknown).
template <class TStub>
class TFake : public TComObject<TStub> {
 public:
  explicit TFake(std::initializer_list<const IID*> iids) : FIids(iids) {}

 protected:
  bool Answers(REFIID iid) const override {
    for (const IID* one : FIids) {
      if (IsEqualIID(iid, *one)) return true;
    }
    return false;
  }

 private:
  std::vector<const IID*> FIids;
};

// A new fake with one reference, owned by the pointer.
template <class T, class... A>
TComPtr<T> MakeFake(A&&... args) {
  return TComPtr<T>::Adopt(new T(std::forward<A>(args)...));
}

class TFakeSettings final : public TFake<TStubICoreWebView2Settings4> {
 public:
  TFakeSettings();
  // What the control set, by property name.
  std::map<std::string, BOOL> Values;

  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return Set("AreHostObjectsAllowed", v); }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return Set("IsWebMessageEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
    return Set("AreDefaultContextMenusEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
    return Set("AreDefaultScriptDialogsEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return Set("IsStatusBarEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return Set("AreDevToolsEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
    return Set("AreBrowserAcceleratorKeysEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL v) override { return Set("IsGeneralAutofillEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL v) override {
    return Set("IsPasswordAutosaveEnabled", v);
  }

 private:
  HRESULT Set(const char* name, BOOL value) {
    Values[name] = value;
    return S_OK;
  }
};

class TFakeView final : public TFake<TStubICoreWebView2_4> {
 public:
  TFakeView();

  std::wstring Source;  // what get_Source reports
  std::vector<std::wstring> Navigations, Scripts, Posts;
  TComPtr<TFakeSettings> Settings = MakeFake<TFakeSettings>();
  TComPtr<ICoreWebView2WebMessageReceivedEventHandler> OnWebMessage;
  TComPtr<ICoreWebView2NavigationStartingEventHandler> OnNavigation, OnFrameNavigation;
  TComPtr<ICoreWebView2NavigationCompletedEventHandler> OnNavigationCompleted;
  TComPtr<ICoreWebView2NewWindowRequestedEventHandler> OnNewWindow;
  TComPtr<ICoreWebView2PermissionRequestedEventHandler> OnPermission;
  TComPtr<ICoreWebView2ProcessFailedEventHandler> OnProcessFailed;
  TComPtr<ICoreWebView2DownloadStartingEventHandler> OnDownload;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler*) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                        EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override;

  // The page posts a message: `text` as a string (any characters, U+0000
  // too), or nullopt for any other value; `source` is the posting document's
  // address. The control gets it as the browser gives it: in JSON form.
  void PostFromPage(const std::wstring& source, const std::optional<std::wstring>& text);
  // A navigation starts, in the top document or in a frame; true when the
  // control cancelled it.
  bool StartNavigation(const std::wstring& uri, bool byUser, bool inFrame = false);
  // The top document's navigation completed (the control reads nothing of
  // how it went).
  void CompleteNavigation();
  // The page asks for a new window; true when the control handled it
  // without giving one.
  bool RequestNewWindow(const std::wstring& uri, bool byUser);
  COREWEBVIEW2_PERMISSION_STATE RequestPermission();
  bool StartDownload();  // true when cancelled
  // A process failed; `reason` as a newer runtime tells it
  // (ICoreWebView2ProcessFailedEventArgs2), nullopt as an older one that
  // tells none.
  void FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                   std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason = std::nullopt);
};

class TFakeController final : public TFake<TStubICoreWebView2Controller2> {
 public:
  // The browser's window goes into `parent`, as a child window that
  // MoveFocus gives the keyboard focus to.
  explicit TFakeController(HWND parent);
  ~TFakeController() override;

  TComPtr<TFakeView> View = MakeFake<TFakeView>();
  RECT Bounds = {0, 0, 0, 0};
  std::optional<BOOL> Visible;
  std::optional<COREWEBVIEW2_COLOR> Background;
  int Closed = 0;
  HWND Window = nullptr;  // none when the parent takes no child windows
  std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON> FocusMoves;

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
};

class TFakeEnvironment final : public TFake<TStubICoreWebView2Environment> {
 public:
  TFakeEnvironment();

  // What CreateCoreWebView2Controller returns at once.
  HRESULT StartResult = S_OK;
  HWND Parent = nullptr;
  TComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> Pending;

  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override;
};

// The runtime as the control sees it through its environment factory. Each
// creation waits until the test completes it, as the real one answers later
// from the message loop.
class TFakeRuntime {
 public:
  // Fails every creation at once with `failure`, as the loader does when it
  // finds no runtime.
  std::optional<TBrowserFailure> ImmediateFailure;
  // What each environment's CreateCoreWebView2Controller returns at once.
  HRESULT ControllerStart = S_OK;

  TEnvironmentFactory Factory();

  std::vector<std::wstring> DataFolders;  // one per creation
  TComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> PendingEnvironment;
  TComPtr<TFakeEnvironment> Environment;
  std::vector<TComPtr<TFakeController>> Controllers;  // every one handed out

  // Completes the pending environment creation with `result` (and the fake
  // environment unless `withEnvironment` is false).
  void CompleteEnvironment(HRESULT result = S_OK, bool withEnvironment = true);
  // Completes the pending controller creation with `result` and a new
  // controller (none when `result` fails).
  void CompleteController(HRESULT result = S_OK);
  // Both, successfully; returns the new controller's view.
  TFakeView& CompleteAll();
  TFakeController& Controller() { return *Controllers.back().Get(); }
  TFakeView& View() { return *Controller().View.Get(); }
};

}  // namespace brenwick::testing
