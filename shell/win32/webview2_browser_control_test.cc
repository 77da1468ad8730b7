#include "shell/win32/webview2_browser_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/page_recovery.h"
#include "shell/win32/file_address.h"
#include "shell/win32/testing/webview2_fakes.h"
#include "text/wide.h"

namespace brenwick {
namespace {

using testing::TCoStringLedger;
using testing::TFakeRuntime;
using testing::TFakeView;

constexpr const char* kPage = "file:///C:/My%20Apps/%23x/workspace-graph.html";
constexpr const wchar_t* kPageW = L"file:///C:/My%20Apps/%23x/workspace-graph.html";

class WebView2BrowserControl : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TCoStringLedger::Instance().Start();
    Parent = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    Control.emplace(Parent, Queue, TWebView2BrowserControl::TSeams{Runtime.Factory(), [this](const std::string& a) {
                                                                     Opened.push_back(a);
                                                                   }});
    Control->OnMessage([this](const std::optional<std::string>& m) { Messages.push_back(m); });
    Control->OnNotice([this](const std::string& text) { Notices.push_back(text); });
    Control->OnFailure([this](const TBrowserFailure& f) { Failures.push_back(f); });
  }

  void TearDown() override {
    Control.reset();
    DestroyWindow(Parent);
    TCoStringLedger::Instance().Stop();
  }

  // Creates the browser and shows the page in it: the browser reports
  // opening `reported`, its form of the address it was asked for.
  TFakeView& Open(const std::string& address = kPage, const std::wstring& reported = kPageW) {
    Control->SetUserDataFolder("C:\\Users\\me\\AppData\\Local\\Temp\\SkelmarIDE");
    Control->Navigate(address);
    TFakeView& view = Runtime.CompleteAll();
    EXPECT_EQ(view.Navigations, std::vector<std::wstring>{ToWide(address)});
    EXPECT_FALSE(view.StartNavigation(reported, false)) << "the page's own navigation";
    view.Source = reported;
    return view;
  }

  // Every string the fakes handed out was freed.
  void ExpectStringsFreed() {
    EXPECT_GT(TCoStringLedger::Instance().Handed(), 0u);
    EXPECT_EQ(TCoStringLedger::Instance().Outstanding(), 0u);
  }

  TFakeRuntime Runtime;
  TUiQueue Queue;
  HWND Parent = nullptr;
  std::optional<TWebView2BrowserControl> Control;
  std::vector<std::optional<std::string>> Messages;
  std::vector<std::string> Notices, Opened;
  std::vector<TBrowserFailure> Failures;
};

TEST_F(WebView2BrowserControl, CreatesTheBrowserAsynchronouslyInTheSafeFormAndThenOpensThePage) {
  Control->SetBounds(RECT{0, 0, 900, 532});
  Control->SetUserDataFolder("C:\\Temp\\SkelmarIDE");
  Control->Navigate(kPage);
  EXPECT_EQ(Runtime.DataFolders, std::vector<std::wstring>{L"C:\\Temp\\SkelmarIDE"});
  // Not there yet: scripts and posts go nowhere.
  EXPECT_FALSE(Control->HasWebView());
  Control->ExecuteScript("window.hideError()");

  Runtime.CompleteEnvironment();
  EXPECT_EQ(Runtime.Environment->Parent, Parent);
  EXPECT_FALSE(Control->HasWebView());
  Runtime.CompleteController();
  ASSERT_TRUE(Control->HasWebView());

  TFakeView& view = Runtime.View();
  EXPECT_EQ(view.Navigations, std::vector<std::wstring>{kPageW});
  EXPECT_TRUE(view.Scripts.empty());
  const std::map<std::string, BOOL> settings = {
      {"AreHostObjectsAllowed", FALSE},
      {"IsWebMessageEnabled", TRUE},
      {"AreDefaultContextMenusEnabled", FALSE},
      {"AreDefaultScriptDialogsEnabled", FALSE},
      {"IsStatusBarEnabled", FALSE},
#ifdef NDEBUG
      {"AreDevToolsEnabled", FALSE},
#else
      {"AreDevToolsEnabled", TRUE},
#endif
      {"AreBrowserAcceleratorKeysEnabled", FALSE},
      {"IsGeneralAutofillEnabled", FALSE},
      {"IsPasswordAutosaveEnabled", FALSE},
  };
  EXPECT_EQ(view.Settings->Values, settings);
  auto& controller = Runtime.Controller();
  EXPECT_EQ(controller.Bounds.right, 900);
  EXPECT_EQ(controller.Bounds.bottom, 532);
  EXPECT_EQ(controller.Visible, TRUE);
  ASSERT_TRUE(controller.Background.has_value());
  EXPECT_EQ(controller.Background->A, 255);
  EXPECT_EQ(controller.Background->R + controller.Background->G + controller.Background->B, 0);
  for (bool registered : {static_cast<bool>(view.OnWebMessage), static_cast<bool>(view.OnNavigation),
                          static_cast<bool>(view.OnFrameNavigation), static_cast<bool>(view.OnNewWindow),
                          static_cast<bool>(view.OnPermission), static_cast<bool>(view.OnProcessFailed),
                          static_cast<bool>(view.OnDownload), static_cast<bool>(view.OnNavigationCompleted)}) {
    EXPECT_TRUE(registered);
  }

  // The data folder is fixed once the browser is being made.
  Control->SetUserDataFolder("C:\\elsewhere");
  // Later navigations go to the view at once.
  Control->Navigate(kPage);
  EXPECT_EQ(view.Navigations.size(), 2u);
  EXPECT_EQ(Runtime.DataFolders.size(), 1u);
}

TEST_F(WebView2BrowserControl, OnlyThePageItselfIsHeardByteExactAndInOrder) {
  TFakeView& view = Open();
  const std::wstring other = L"file:///C:/My%20Apps/%23x/other.html";
  view.PostFromPage(kPageW, L"{\"action\":\"ready\"}");
  view.PostFromPage(other, L"{\"action\":\"pull-all\"}");
  view.PostFromPage(kPageW, std::nullopt);  // posted as an object
  view.PostFromPage(std::wstring(kPageW) + L"#graph", L"caf\u00e9 \U0001F600 \"q\" \\ \u65e5");
  view.PostFromPage(L"https://example.com/", L"{\"action\":\"login\",\"node\":\"skm_x\"}");
  view.PostFromPage(std::wstring(kPageW) + L"?x=1", L"{\"action\":\"diff-all\"}");
  view.PostFromPage(L"about:blank", L"{\"action\":\"commit-all\"}");
  view.PostFromPage(kPageW, L"");
  // A U+0000 does not end the message: what follows it arrives too, and the
  // frame refuses the whole.
  view.PostFromPage(kPageW, std::wstring(L"{\"action\":\"pull-all\"}\0{\"x\":1}", 29));
  view.PostFromPage(kPageW, L"\u0001\t\n\u001f");

  const std::vector<std::optional<std::string>> expected = {
      std::string("{\"action\":\"ready\"}"),
      std::nullopt,
      std::string("caf\xC3\xA9 \xF0\x9F\x98\x80 \"q\" \\ \xE6\x97\xA5"),
      std::string(),
      std::string("{\"action\":\"pull-all\"}\0{\"x\":1}", 29),
      std::string("\x01\t\n\x1f"),
  };
  EXPECT_EQ(Messages, expected);
  ExpectStringsFreed();
}

TEST_F(WebView2BrowserControl, NavigationsAwayFromThePageAreCancelled) {
  TFakeView& view = Open();
  struct Case {
    const wchar_t* uri;
    bool inFrame;
    bool byUser;
    bool cancelled;
    bool opened;  // in the system's browser
  } cases[] = {
      {kPageW, false, false, false, false},
      {L"file:///C:/My%20Apps/%23x/workspace-graph.html#node-3", false, true, false, false},
      {L"file:///C:/My%20Apps/%23x/other.html", false, true, true, false},
      {L"file:///C:/My Apps/#x/workspace-graph.html", false, false, true, false},
      {L"https://example.com/docs", false, true, true, true},
      {L"http://example.com/", false, false, true, false},
      {L"data:text/html,<script>1</script>", false, false, true, false},
      {L"about:blank", false, false, true, false},
      {L"javascript:alert(1)", false, true, true, false},
      {L"https://example.com/frame", true, false, true, false},
      {L"about:blank", true, false, true, false},
      {kPageW, true, false, false, false},
  };
  for (const auto& c : cases) {
    Opened.clear();
    EXPECT_EQ(view.StartNavigation(c.uri, c.byUser, c.inFrame), c.cancelled)
        << (c.inFrame ? "frame " : "") << ToUtf8(c.uri);
    // Not inside the browser's callback: the handler has returned first.
    EXPECT_TRUE(Opened.empty()) << ToUtf8(c.uri);
    Queue.RunPending();
    EXPECT_EQ(Opened.size(), c.opened ? 1u : 0u) << ToUtf8(c.uri);
  }
  ExpectStringsFreed();
}

TEST_F(WebView2BrowserControl, NoNewWindowsAndWebLinksTheUserClickedGoToTheSystemBrowser) {
  TFakeView& view = Open();
  struct Case {
    const wchar_t* uri;
    bool byUser;
    const char* opened;  // or null
  } cases[] = {
      {L"https://example.com/help?a=1#b", true, "https://example.com/help?a=1#b"},
      {L"HTTP://example.com/", true, "HTTP://example.com/"},
      {L"https://example.com/popup", false, nullptr},
      {kPageW, true, nullptr},
      {L"file:///C:/Windows/notepad.exe", true, nullptr},
      {L"mailto:someone@example.com", true, nullptr},
      {L"javascript:alert(1)", true, nullptr},
  };
  for (const auto& c : cases) {
    Opened.clear();
    EXPECT_TRUE(view.RequestNewWindow(c.uri, c.byUser)) << "handled without a window";
    // Not inside the browser's callback: the handler has returned first.
    EXPECT_TRUE(Opened.empty()) << ToUtf8(c.uri);
    Queue.RunPending();
    EXPECT_EQ(Opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
  }
  ExpectStringsFreed();
}

TEST_F(WebView2BrowserControl, PermissionsAreDeniedAndDownloadsCancelled) {
  TFakeView& view = Open();
  EXPECT_EQ(view.RequestPermission(), COREWEBVIEW2_PERMISSION_STATE_DENY);
  EXPECT_TRUE(view.StartDownload());
}

TEST_F(WebView2BrowserControl, ScriptsAndPostsCarryTheExactTextsWhileThePageIsShown) {
  TFakeView& view = Open();
  const std::string script = "window.loadGraph({\"name\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\",\"q\":\"\\\"\\\\\"})";
  const std::wstring scriptW = L"window.loadGraph({\"name\":\"caf\u00e9 \U0001F600\",\"q\":\"\\\"\\\\\"})";
  const std::string post =
      "{\"type\":\"result\",\"node\":\"\xE6\x97\xA5 \\\"1\\\"\",\"action\":\"Build It\",\"ok\":true}";
  const std::wstring postW = L"{\"type\":\"result\",\"node\":\"\u65e5 \\\"1\\\"\",\"action\":\"Build It\",\"ok\":true}";
  Control->ExecuteScript(script);
  Control->PostWebMessageAsString(post);
  // The page with a fragment is still the page.
  view.Source = std::wstring(kPageW) + L"#n";
  Control->ExecuteScript("window.hideError()");
  // Anything else the view might show never gets the host's texts.
  for (const wchar_t* elsewhere : {L"about:blank", L"file:///C:/My%20Apps/%23x/other.html", L""}) {
    view.Source = elsewhere;
    Control->ExecuteScript("window.showError(\"x\",\"y\",false)");
    Control->PostWebMessageAsString("{}");
  }
  EXPECT_EQ(view.Scripts, (std::vector<std::wstring>{scriptW, L"window.hideError()"}));
  EXPECT_EQ(view.Posts, std::vector<std::wstring>{postW});
  ExpectStringsFreed();
}

TEST_F(WebView2BrowserControl, ThePageIsReloadedAfterItsProcessDiedAtMostThreeTimesAMinute) {
  TFakeView& view = Open();
  // Deaths of processes the page does not live in change nothing.
  view.FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
  view.FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
  Queue.RunPending();
  EXPECT_TRUE(Notices.empty());
  EXPECT_EQ(view.Navigations.size(), 1u);

  view.Source = L"file:///C:/My%20Apps/%23x/workspace-graph.html#after";
  for (int death = 1; death <= 5; ++death) {
    view.FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    // The reload waits for the message loop, outside the browser's callback.
    const std::size_t before = view.Navigations.size();
    Queue.RunPending();
    EXPECT_EQ(view.Navigations.size(), before + (death <= 3 ? 1 : 0)) << "death " << death;
  }
  EXPECT_EQ(view.Navigations, std::vector<std::wstring>(4, kPageW));  // the page's own address each time
  const std::vector<std::string> expected = {TPageRecovery::kReloadingText, TPageRecovery::kReloadingText,
                                             TPageRecovery::kReloadingText, TPageRecovery::kGivenUpText};
  EXPECT_EQ(Notices, expected);
}

TEST_F(WebView2BrowserControl, EachFailureOfThePagesProcessesSaysWhatHappenedAndReloadsThePage) {
  struct Case {
    const char* name;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;  // none from an older runtime
    int reports;                                                // how often the browser says it
    std::vector<std::string> notices;                           // none: nothing happens
  } cases[] = {
      {"died", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, std::nullopt, 1,
       {TPageRecovery::kReloadingText}},
      {"crashed", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       1, {TPageRecovery::kReloadingText}},
      {"out of memory", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY, 1, {TPageRecovery::kOutOfMemoryText}},
      // A hang is reloaded only when the browser says it a second time.
      {"hung", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, std::nullopt, 2,
       {TPageRecovery::kWaitingText, TPageRecovery::kNotRespondingText}},
      {"hung, as a newer runtime says", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE, 2,
       {TPageRecovery::kWaitingText, TPageRecovery::kNotRespondingText}},
      {"the GPU process, out of memory", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY, 1, {}},
      {"a frame's process", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Runtime = TFakeRuntime();
    Notices.clear();
    SetUp();
    TFakeView& view = Open();
    for (int report = 0; report < c.reports; ++report) view.FailProcess(c.kind, c.reason);
    EXPECT_EQ(Notices, c.notices);
    // The reload waits for the message loop, outside the browser's callback.
    EXPECT_EQ(view.Navigations.size(), 1u);
    Queue.RunPending();
    EXPECT_EQ(view.Navigations,
              std::vector<std::wstring>(c.notices.empty() ? 1 : 2, kPageW));  // the page's own address
  }
}

// A hung page is reported again every few seconds while it lasts. One hang
// costs one reload, on its second report; it ends when the page next
// completes a navigation, and reloads of hangs count against the same limit
// as deaths.
TEST_F(WebView2BrowserControl, AHungPageCostsOneReloadHoweverOftenItIsReported) {
  TFakeView& view = Open();
  const auto hangReport = [&view] {
    view.FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                     COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
  };
  view.FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  Queue.RunPending();
  view.CompleteNavigation();
  for (int report = 1; report <= 5; ++report) hangReport();
  Queue.RunPending();
  EXPECT_EQ(view.Navigations, std::vector<std::wstring>(3, kPageW)) << "one reload for five reports";

  // The reloaded page loaded, then hung again: a new hang.
  view.CompleteNavigation();
  hangReport();
  hangReport();
  Queue.RunPending();
  EXPECT_EQ(view.Navigations.size(), 4u);
  // The fourth reload within a minute is refused, and after it nothing more is said.
  view.CompleteNavigation();
  for (int report = 1; report <= 3; ++report) hangReport();
  Queue.RunPending();
  EXPECT_EQ(view.Navigations.size(), 4u);
  const std::vector<std::string> expected = {
      TPageRecovery::kReloadingText, TPageRecovery::kWaitingText, TPageRecovery::kNotRespondingText,
      TPageRecovery::kWaitingText,   TPageRecovery::kNotRespondingText, TPageRecovery::kWaitingText,
      TPageRecovery::kGivenUpText};
  EXPECT_EQ(Notices, expected);
}

TEST_F(WebView2BrowserControl, ADeadBrowserProcessIsReplacedByANewBrowser) {
  TFakeView& first = Open();
  first.FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_EQ(Notices, std::vector<std::string>{TPageRecovery::kReloadingText});
  EXPECT_EQ(Runtime.DataFolders.size(), 1u);
  Queue.RunPending();
  EXPECT_EQ(Runtime.Controllers.front()->Closed, 1);
  EXPECT_FALSE(Control->HasWebView());
  ASSERT_EQ(Runtime.DataFolders.size(), 2u);
  EXPECT_EQ(Runtime.DataFolders[1], Runtime.DataFolders[0]);

  TFakeView& second = Runtime.CompleteAll();
  EXPECT_EQ(second.Navigations, std::vector<std::wstring>{kPageW});
  second.Source = kPageW;
  second.PostFromPage(kPageW, L"{\"action\":\"ready\"}");
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(WebView2BrowserControl, EveryWayCreationFailsIsReportedOnceAndEndsTheBrowser) {
  struct Case {
    const char* name;
    std::optional<TBrowserFailure> immediate;  // from the factory
    HRESULT environment;                       // the environment's completion
    bool withEnvironment;
    HRESULT controllerStart;  // CreateCoreWebView2Controller's own result
    HRESULT controller;       // the controller's completion
    TBrowserFailure expected;
  } cases[] = {
      {"no runtime, as the loader says at once",
       TBrowserFailure{TBrowserFault::RuntimeMissing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
       S_OK,
       true,
       S_OK,
       S_OK,
       {TBrowserFault::RuntimeMissing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}},
      {"no loader",
       TBrowserFailure{TBrowserFault::LoaderMissing, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
       S_OK,
       true,
       S_OK,
       S_OK,
       {TBrowserFault::LoaderMissing, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)}},
      {"the environment fails later",
       std::nullopt,
       E_ACCESSDENIED,
       true,
       S_OK,
       S_OK,
       {TBrowserFault::DataFolderUnusable, E_ACCESSDENIED}},
      {"success without an environment",
       std::nullopt,
       S_OK,
       false,
       S_OK,
       S_OK,
       {TBrowserFault::CreationFailed, E_POINTER}},
      {"the controller is refused",
       std::nullopt,
       S_OK,
       true,
       HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
       S_OK,
       {TBrowserFault::CreationFailed, HRESULT_FROM_WIN32(ERROR_INVALID_STATE)}},
      {"the controller fails later",
       std::nullopt,
       S_OK,
       true,
       S_OK,
       E_UNEXPECTED,
       {TBrowserFault::CreationFailed, E_UNEXPECTED}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Runtime = TFakeRuntime();
    Failures.clear();
    SetUp();
    Runtime.ImmediateFailure = c.immediate;
    Runtime.ControllerStart = c.controllerStart;
    Control->Navigate(kPage);
    Runtime.CompleteEnvironment(c.environment, c.withEnvironment);
    Runtime.CompleteController(c.controller);
    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_EQ(Failures[0].Fault, c.expected.Fault);
    EXPECT_EQ(Failures[0].Code, c.expected.Code);
    EXPECT_FALSE(Control->HasWebView());
    // Nothing more is tried.
    Control->Navigate(kPage);
    Control->ExecuteScript("window.hideError()");
    EXPECT_EQ(Runtime.DataFolders.size(), 1u);
    EXPECT_EQ(Failures.size(), 1u);
  }
}

TEST_F(WebView2BrowserControl, ACreationCompletingAfterClosingMakesNoBrowser) {
  Control->Navigate(kPage);
  Control->Close();
  Runtime.CompleteEnvironment();
  EXPECT_FALSE(Runtime.Environment->Pending);
  EXPECT_FALSE(Control->HasWebView());
  EXPECT_TRUE(Failures.empty());
}

TEST_F(WebView2BrowserControl, AfterClosingNothingArrives) {
  TFakeView& view = Open();
  // A link clicked just before: closed before the loop came to open it.
  view.RequestNewWindow(L"https://example.com/", true);
  Control->Close();
  Queue.RunPending();
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(Runtime.Controller().Closed, 1);
  view.PostFromPage(kPageW, L"{\"action\":\"ready\"}");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(WebView2BrowserControl, HandlersOutlivingTheControlDoNothing) {
  TFakeView& view = Open();
  TComPtr<TFakeView> keep(&view);
  Control.reset();
  view.PostFromPage(kPageW, L"{\"action\":\"ready\"}");
  EXPECT_FALSE(view.StartNavigation(L"https://example.com/", true));
  Queue.RunPending();
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(Opened.empty());
}

// Whatever form the browser gives the page's file address when it opens it
// (writing 127.1 out, undoing escapes, the drive letter's case), the page is
// known by that form: its messages are heard, scripts reach it, and its
// reloads are let through. A form that names another file is no form of the
// page's address (the page would load from elsewhere with the bridge to the
// host): it is cancelled and ends the browser, its folder taken for one that
// no address can name.
TEST_F(WebView2BrowserControl, ThePageIsKnownByTheAddressTheBrowserReportsWhenItNamesThePagesFile) {
  struct Case {
    const char* path;         // of the page
    const wchar_t* reported;  // what the browser reports opening
    bool sameFile;
  } cases[] = {
      {"C:\\My Apps\\#x\\workspace-graph.html", L"file:///C:/My%20Apps/%23x/workspace-graph.html", true},
      {"C:\\Apps\\workspace-graph.html", L"file:///c:/Apps/workspace-graph.html", true},
      {"\\\\127.1\\share\\app\\workspace-graph.html", L"file://127.0.0.1/share/app/workspace-graph.html", true},
      {"C:\\50% off;v2\\workspace-graph.html", L"file:///C:/50%25%20off;v2/workspace-graph.html", true},
      {"C:\\\xC3\x84pfel\\workspace-graph.html", L"file:///C:/\u00c4pfel/workspace-graph.html", true},
      {"C:\\\xC3\x84pfel\\workspace-graph.html", L"file:///C:/%c3%84pfel/workspace-graph.html", true},
      // The share \\localhost\share with its host dropped: \share on the current drive.
      {"\\\\localhost\\share\\app\\workspace-graph.html", L"file:///share/app/workspace-graph.html", false},
      {"C:\\Apps\\workspace-graph.html", L"file:///C:/elsewhere/workspace-graph.html", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TearDown();
    Runtime = TFakeRuntime();
    Messages.clear();
    Failures.clear();
    SetUp();
    const std::string address = FileAddress(c.path);
    ASSERT_FALSE(address.empty());
    const std::wstring reported = c.reported;
    if (!c.sameFile) {
      Control->Navigate(address);
      TFakeView& view = Runtime.CompleteAll();
      EXPECT_TRUE(view.StartNavigation(reported, false)) << "cancelled";
      ASSERT_EQ(Failures.size(), 1u);
      EXPECT_EQ(Failures[0].Fault, TBrowserFault::PageUnaddressable);
      EXPECT_FALSE(Control->HasWebView());
      EXPECT_EQ(Runtime.Controller().Closed, 1);
      view.PostFromPage(reported, L"{\"action\":\"ready\"}");
      EXPECT_TRUE(Messages.empty());
      continue;
    }
    TFakeView& view = Open(address, reported);
    const std::wstring other = reported.substr(0, reported.rfind(L'/') + 1) + L"other.html";

    view.PostFromPage(reported, L"{\"action\":\"ready\"}");
    view.PostFromPage(reported + L"#graph", L"{\"action\":\"diff-all\"}");
    view.PostFromPage(other, L"{\"action\":\"pull-all\"}");
    EXPECT_EQ(Messages, (std::vector<std::optional<std::string>>{std::string("{\"action\":\"ready\"}"),
                                                                 std::string("{\"action\":\"diff-all\"}")}));
    Control->ExecuteScript("window.hideError()");
    EXPECT_EQ(view.Scripts, std::vector<std::wstring>{L"window.hideError()"});
    EXPECT_FALSE(view.StartNavigation(reported + L"#node-1", true));
    EXPECT_TRUE(view.StartNavigation(other, true));

    // Reloaded after its process died: asked for as before, reported as before.
    view.FailProcess(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    Queue.RunPending();
    EXPECT_EQ(view.Navigations, std::vector<std::wstring>(2, ToWide(address)));
    EXPECT_FALSE(view.StartNavigation(reported, false));
  }
}

// Only a file address counts as the host's own first navigation; anything
// else is cancelled, and the page keeps the address the host gave it.
TEST_F(WebView2BrowserControl, AFirstNavigationToAnythingButAFileIsNotTakenForThePage) {
  Control->Navigate(kPage);
  TFakeView& view = Runtime.CompleteAll();
  EXPECT_TRUE(view.StartNavigation(L"https://example.com/workspace-graph.html", false));
  EXPECT_FALSE(view.StartNavigation(kPageW, false));
  view.Source = kPageW;
  view.PostFromPage(kPageW, L"{\"action\":\"ready\"}");
  view.PostFromPage(L"https://example.com/workspace-graph.html", L"{\"action\":\"pull-all\"}");
  EXPECT_EQ(Messages, std::vector<std::optional<std::string>>{std::string("{\"action\":\"ready\"}")});
}

// Only the host's own first navigation of a new view is taken as the page:
// later ones, in frames too, are held against it.
TEST_F(WebView2BrowserControl, LaterNavigationsAreNotTakenForThePage) {
  Control->Navigate(kPage);
  TFakeView& view = Runtime.CompleteAll();
  EXPECT_TRUE(view.StartNavigation(L"file:///C:/evil/workspace-graph.html", false, true)) << "a frame";
  EXPECT_FALSE(view.StartNavigation(kPageW, false));
  EXPECT_TRUE(view.StartNavigation(L"file:///C:/evil/workspace-graph.html", false));
}

TEST_F(WebView2BrowserControl, AnEmptyAddressOpensNothingAndMakesNoBrowser) {
  Control->Navigate("");
  EXPECT_TRUE(Runtime.DataFolders.empty());
  EXPECT_FALSE(Control->HasWebView());
  EXPECT_TRUE(Failures.empty());
}

// The window hands the focus on when it gets it; a browser made while its
// window is not active takes none by itself.
TEST_F(WebView2BrowserControl, FocusGoesToThePageWhenTheWindowHandsItOn) {
  EXPECT_FALSE(Control->TakeFocus()) << "no browser yet";
  TFakeView& view = Open();
  (void)view;
  auto& controller = Runtime.Controller();
  EXPECT_TRUE(controller.FocusMoves.empty()) << "its window (a message-only one) is not active";
  EXPECT_TRUE(Control->TakeFocus());
  EXPECT_EQ(controller.FocusMoves,
            std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON>{COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC});
}

}  // namespace
}  // namespace brenwick
