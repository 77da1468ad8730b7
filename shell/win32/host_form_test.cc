#include "shell/win32/host_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operations/testing/frame_harness.h"
#include "operations/testing/test_env.h"
#include "shell/browser_data_folder.h"
#include "shell/host_start.h"
#include "shell/standalone_context.h"
#include "shell/win32/file_address.h"
#include "shell/win32/testing/webview2_fakes.h"
#include "shell/window_look.h"
#include "text/wide.h"

namespace brenwick {
namespace {

using testing::TFakeRuntime;
using testing::TFakeView;
using testing::TScenarioRule;
using testing::TScenarioRunner;
using Clock = std::chrono::steady_clock;

// Every wait of this program ends within this time from its start, shorter
// than CTest's limit for it (a minute), so that a hang fails the test with
// what it waited for instead of the run being stopped without a word.
constexpr auto kRunLimit = std::chrono::seconds(45);
const Clock::time_point kRunEnd = Clock::now() + kRunLimit;

std::chrono::milliseconds WithinRunLimit(std::chrono::milliseconds wanted) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kRunEnd - Clock::now());
  return std::max(std::chrono::milliseconds(1), std::min(wanted, left));
}

// The whole window with the real frame: only the browser is a fake, and the
// tool is answered in the process.
class HostForm : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Each test's temporary folder is made in the run's own temporary folder,
    // not inside the one the test before set, so that its path does not grow
    // with every test (nine levels deep, it passes MAX_PATH).
    static const std::string runTemp = std::filesystem::temp_directory_path().string();
    testing::SetEnv("TMP", runTemp);
    testing::SetEnv("TEMP", runTemp);
    const std::string temp = testing::MakeTempFolder("skelmar-form-temp-");
    testing::SetEnv("TMP", temp);
    testing::SetEnv("TEMP", temp);
  }

  // `rules` answer the tool's calls; `fileAddress` (if any) stands in for
  // FileAddress.
  THostForm::TSeams Seams(std::vector<TScenarioRule> rules = {},
                          std::function<std::string(const std::string&)> fileAddress = nullptr) {
    THostForm::TSeams seams;
    seams.FileAddress = std::move(fileAddress);
    seams.Browser.CreateEnvironment = Runtime.Factory();
    seams.Browser.OpenExternal = [](const std::string&) {};
    seams.Frame.CreateRunner = [this, rules](const std::string&, const std::string& folder) {
      Runner = std::make_shared<TScenarioRunner>(rules, folder);
      return Runner;
    };
    return seams;
  }

  // Makes the form; a window that was not made fails the test here, at
  // once, with the system's reason (call through ASSERT_NO_FATAL_FAILURE).
  void Create(std::vector<TScenarioRule> rules = {},
              std::function<std::string(const std::string&)> fileAddress = nullptr) {
    // Never destroyed: a worker still running after the test may queue to it.
    Queue = new TUiQueue;
    Form = std::make_unique<THostForm>(GetModuleHandleW(nullptr), *Queue,
                                       Seams(std::move(rules), std::move(fileAddress)));
    ASSERT_NE(Form->Window().Handle(), nullptr)
        << "the main window was not made: handle null, GetLastError " << Form->Window().CreationError();
  }

  void TearDown() override {
    Form.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Runs the message loop until `done` holds; false when the time ran out.
  static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + WithinRunLimit(limit);
    while (!done()) {
      if (Clock::now() > end) return false;
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      Sleep(1);
    }
    return true;
  }

  // Runs the message loop until the window ends it; returns the exit code
  // it posted, or fails the test and returns -1 when none came within `limit`.
  static int RunUntilQuit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    limit = WithinRunLimit(limit);
    const auto end = Clock::now() + limit;
    MSG message;
    while (Clock::now() < end) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
        DispatchMessageW(&message);
      }
      Sleep(1);
    }
    ADD_FAILURE() << "the message loop was not ended within " << limit.count() << " ms";
    return -1;
  }

  std::string Status() { return ToUtf8(Form->Window().StatusLine().Text()); }

  TFakeRuntime Runtime;
  TUiQueue* Queue = nullptr;
  std::shared_ptr<TScenarioRunner> Runner;
  std::unique_ptr<THostForm> Form;
};

int Scaled(int pixels, HWND window) { return MulDiv(pixels, static_cast<int>(GetDpiForWindow(window)), 96); }

TEST_F(HostForm, StartsWithItsCaptionSizesAndStatusLineAndOpensThePage) {
  ASSERT_NO_FATAL_FAILURE(Create());
  const HWND window = Form->Window().Handle();
  wchar_t caption[128];
  GetWindowTextW(window, caption, 128);
  EXPECT_EQ(ToUtf8(caption), kWindowCaption);

  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, Scaled(kClientWidth, window));
  EXPECT_EQ(client.bottom, Scaled(kClientHeight, window));
  MINMAXINFO limits = {};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, Scaled(kMinWindowWidth, window));
  EXPECT_EQ(limits.ptMinTrackSize.y, Scaled(kMinWindowHeight, window));
  // Centred in the work area.
  RECT frame;
  GetWindowRect(window, &frame);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  EXPECT_LE(std::abs((frame.left - monitor.rcWork.left) - (monitor.rcWork.right - frame.right)), 1);
  EXPECT_LE(std::abs((frame.top - monitor.rcWork.top) - (monitor.rcWork.bottom - frame.bottom)), 1);

  // The status line: the bottom 28 pixels, the whole width.
  const HWND status = Form->Window().StatusLine().Handle();
  RECT line;
  GetWindowRect(status, &line);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&line), 2);
  EXPECT_EQ(line.left, 0);
  EXPECT_EQ(line.right, client.right);
  EXPECT_EQ(line.bottom, client.bottom);
  EXPECT_EQ(line.bottom - line.top, Scaled(kStatusLineHeight, window));
  EXPECT_EQ(Status(), "  ready");

  // The browser: its data folder, then the page next to the program.
  ASSERT_EQ(Runtime.DataFolders.size(), 1u);
  EXPECT_EQ(ToUtf8(Runtime.DataFolders[0]), BrowserDataFolder().Path);
  TFakeView& view = Runtime.CompleteAll();
  EXPECT_EQ(view.Navigations, std::vector<std::wstring>{ToWide(FileAddress(ProgramFolder() + kPageFileName))});
  EXPECT_EQ(view.Navigations[0].rfind(L"file:///", 0), 0u);
  // It fills the area above the status line.
  const RECT& bounds = Runtime.Controller().Bounds;
  EXPECT_EQ(bounds.right, client.right);
  EXPECT_EQ(bounds.bottom, line.top);
  EXPECT_EQ(bounds.top, 0);
}

TEST_F(HostForm, WithoutABrowserThePageAreaSaysWhyAndClosingStillWorks) {
  Runtime.ImmediateFailure = TBrowserFailure{TBrowserFault::RuntimeMissing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
  ASSERT_NO_FATAL_FAILURE(Create());
  const TBrowserFailureText expected = DescribeBrowserFailure(*Runtime.ImmediateFailure);
  EXPECT_EQ(ToUtf8(Form->Window().PageMessage()), expected.Page);
  EXPECT_EQ(Status(), "  WebView2 runtime not installed");

  PostMessageW(Form->Window().Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(RunUntilQuit(), 0);
  EXPECT_TRUE(Queue->IsShutDown());
}

TEST_F(HostForm, OnlyThePagesMessagesReachTheFrameAndItsAnswerReachesThePage) {
  ASSERT_NO_FATAL_FAILURE(Create({{"workspace Build It", "\n  built: 3 targets\n"}}));
  TFakeView& view = Runtime.CompleteAll();
  const std::wstring page = view.Navigations.at(0);
  view.Source = page;

  view.PostFromPage(L"file:///C:/elsewhere.html", L"{\"action\":\"Build It\",\"node\":\"x\"}");
  // A message that goes on after a U+0000 is no JSON object: refused whole,
  // as on every platform.
  view.PostFromPage(page, std::wstring(L"{\"action\":\"Build It\",\"node\":\"y\"}") + L'\0' + L" more");
  EXPECT_EQ(Status(), "  ready");
  view.PostFromPage(page, L"{\"action\":\"Build It\",\"node\":\"n \\\"1\\\"\"}");
  EXPECT_EQ(Status(), "  running: skelmar workspace Build It ...");
  ASSERT_TRUE(PumpUntil([&] { return !view.Posts.empty(); })) << Status();
  EXPECT_EQ(view.Posts, std::vector<std::wstring>{
                            L"{\"type\":\"result\",\"node\":\"n \\\"1\\\"\",\"action\":\"Build It\",\"ok\":true}"});
  EXPECT_EQ(Status(), "  Build It(n \"1\")  ->    built: 3 targets");
  ASSERT_EQ(Runner->Calls().size(), 1u);
  EXPECT_EQ(Runner->Calls()[0].Args, (std::vector<std::string>{"workspace", "Build It"}));
}

TEST_F(HostForm, ClosingEndsTheLoopAtOnceWhileAToolRunsAndItsResultIsDropped) {
  TScenarioRule slow{"workspace clone", "Summary: late\n"};
  slow.DelayMs = 3000;
  ASSERT_NO_FATAL_FAILURE(Create({slow}));
  TFakeView& view = Runtime.CompleteAll();
  view.Source = view.Navigations.at(0);
  view.PostFromPage(view.Source, L"{\"action\":\"clone-workspace\",\"node\":\"big\"}");
  EXPECT_EQ(Status(), "  cloning workspace big ...");
  ASSERT_TRUE(PumpUntil([&] { return Runner->Calls().size() == 1; }));

  const auto asked = Clock::now();
  PostMessageW(Form->Window().Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(RunUntilQuit(), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
  EXPECT_LT(took.count(), 1000);
  EXPECT_EQ(Runtime.Controller().Closed, 1);
  EXPECT_TRUE(Queue->IsShutDown());
  // The tool ends later; its completion is dropped.
  Sleep(3200);
  EXPECT_EQ(Queue->RunPending(), 0u);
  EXPECT_EQ(Status(), "  cloning workspace big ...");
}

// The browser is made after the window was shown and got the focus: the page
// takes the focus then, and again each time the window is activated or given
// the focus. The window hands it on from WM_SETFOCUS alone: activation comes
// through it too (DefWindowProc gives an activated window the focus).
TEST_F(HostForm, ThePageHoldsTheKeyboardFocusAfterStartAndEachActivation) {
  ASSERT_NO_FATAL_FAILURE(Create());
  const HWND window = Form->Window().Handle();
  Form->Show(SW_SHOWNORMAL);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
  EXPECT_EQ(GetFocus(), window) << "no browser yet: the window holds it";

  Runtime.CompleteAll();
  auto& controller = Runtime.Controller();
  ASSERT_NE(controller.Window, nullptr);
  EXPECT_EQ(GetFocus(), controller.Window) << "the page has it after start";
  EXPECT_EQ(controller.FocusMoves,
            std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON>{COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC});

  // Another window of the program comes to the front, then this one again.
  const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                     nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; }));
  EXPECT_NE(GetFocus(), controller.Window);
  SetActiveWindow(window);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
  EXPECT_EQ(GetFocus(), controller.Window) << "the page has it again";
  EXPECT_EQ(controller.FocusMoves.size(), 2u);
  DestroyWindow(other);

  // The focus given to the window itself, with no activation (as a dialog
  // of the window gives it back when it closes), goes on to the page too.
  ASSERT_EQ(GetActiveWindow(), window);
  SetFocus(window);
  EXPECT_EQ(GetFocus(), controller.Window) << "the page has it from the window";
  EXPECT_EQ(controller.FocusMoves.size(), 3u);
}

TEST_F(HostForm, APageWithNoAddressIsNotOpenedAndThePageAreaSaysWhy) {
  std::vector<std::string> asked;
  ASSERT_NO_FATAL_FAILURE(Create({}, [&asked](const std::string& path) {
    asked.push_back(path);
    return std::string();
  }));
  ASSERT_EQ(asked, std::vector<std::string>{ProgramFolder() + kPageFileName});
  const TBrowserFailureText expected = DescribeUnaddressablePage(asked[0]);
  EXPECT_EQ(ToUtf8(Form->Window().PageMessage()), expected.Page);
  EXPECT_NE(expected.Page.find(ProgramFolder()), std::string::npos) << expected.Page;
  EXPECT_EQ(Status(), "  the program's folder cannot be opened by the browser");
  // No browser is made, so nothing is navigated to.
  EXPECT_TRUE(Runtime.DataFolders.empty());
  EXPECT_FALSE(Form->Window().Browser().HasWebView());
}

// A browser that reports opening the page's address as another file (the
// share \\localhost\share as \share on the current drive) shows nothing: the
// page area says the folder cannot be opened, as for a share no address names.
TEST_F(HostForm, APageTheBrowserOpensAsAnotherFileIsNotShownAndThePageAreaSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(
      Create({}, [](const std::string&) { return std::string("file://localhost/share/app/workspace-graph.html"); }));
  TFakeView& view = Runtime.CompleteAll();
  EXPECT_TRUE(view.StartNavigation(L"file:///share/app/workspace-graph.html", false)) << "cancelled";
  const TBrowserFailureText expected = DescribeUnaddressablePage(ProgramFolder() + kPageFileName);
  EXPECT_EQ(ToUtf8(Form->Window().PageMessage()), expected.Page);
  EXPECT_EQ(Status(), expected.Status);
  EXPECT_FALSE(Form->Window().Browser().HasWebView());
}

// Watches this thread's windows: when `refuse` is given, keeps the host's
// main window from being made, as the system does when it cannot, with that
// as the reason; and answers every message box: keeps its caption and text,
// runs `whileShown` (the box's own message loop runs after it), and presses OK.
class TBoxAnswerer {
 public:
  explicit TBoxAnswerer(std::optional<DWORD> refuse, std::function<void()> whileShown = nullptr)
      : Refuse(refuse), FWhileShown(std::move(whileShown)) {
    Current = this;
    FHook = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~TBoxAnswerer() {
    UnhookWindowsHookEx(FHook);
    Current = nullptr;
  }
  TBoxAnswerer(const TBoxAnswerer&) = delete;
  TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;

  bool Hooked() const { return FHook != nullptr; }

  const std::optional<DWORD> Refuse;
  int Refused = 0;
  int Boxes = 0;
  std::wstring BoxCaption;
  std::wstring BoxText;

 private:
  static std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
  }
  static std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  static BOOL CALLBACK KeepStaticText(HWND child, LPARAM self) {
    const std::wstring text = TextOf(child);
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0) reinterpret_cast<TBoxAnswerer*>(self)->BoxText += text;
    return TRUE;
  }
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (Current && Current->Refuse && code == HCBT_CREATEWND && ClassOf(window) == L"SkelmarHostWindow") {
      ++Current->Refused;
      SetLastError(*Current->Refuse);
      return 1;
    }
    if (Current && code == HCBT_ACTIVATE && ClassOf(window) == L"#32770") {
      ++Current->Boxes;
      Current->BoxCaption = TextOf(window);
      EnumChildWindows(window, KeepStaticText, reinterpret_cast<LPARAM>(Current));
      if (Current->FWhileShown) Current->FWhileShown();
      PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline TBoxAnswerer* Current = nullptr;
  std::function<void()> FWhileShown;
  HHOOK FHook = nullptr;
};

// A completion that fails is shown in a message box over the window with its
// message; the completions after it still run, and in their order although
// the box's own message loop runs the queue while it is up.
TEST_F(HostForm, AFailingCompletionIsShownInAMessageBoxAndTheOthersStillRunInOrder) {
  ASSERT_NO_FATAL_FAILURE(Create());
  std::vector<std::string> ran;
  TBoxAnswerer answerer(std::nullopt, [&] { Queue->Queue([&] { ran.push_back("queued while the box is up"); }); });
  ASSERT_TRUE(answerer.Hooked());
  Queue->Queue([] { throw std::runtime_error("the graph could not be read"); });
  Queue->Queue([&] { ran.push_back("queued before the box"); });
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 2; })) << answerer.Boxes << " boxes";
  EXPECT_EQ(ran, (std::vector<std::string>{"queued before the box", "queued while the box is up"}));
  EXPECT_EQ(answerer.Boxes, 1);
  EXPECT_EQ(ToUtf8(answerer.BoxCaption), kWindowCaption);
  EXPECT_NE(ToUtf8(answerer.BoxText).find("the graph could not be read"), std::string::npos)
      << ToUtf8(answerer.BoxText);
}

// The program without its window: a message box with the system's reason
// and code, exit code 1, and no message loop left waiting.
TEST_F(HostForm, WhenItsWindowCannotBeMadeTheProgramSaysWhyAndEnds) {
  struct Case {
    DWORD error;
    std::wstring reason;  // empty: the system's own text for the error
  } cases[] = {
      {ERROR_NOT_ENOUGH_MEMORY, L""},
      {0, L"Windows gave no reason"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("error " + std::to_string(c.error));
    std::wstring reason = c.reason;
    if (reason.empty()) {
      wchar_t text[512] = {};
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.error, 0, text, 512,
                     nullptr);
      reason = text;
      ASSERT_FALSE(reason.empty());
      reason = reason.substr(0, reason.find_last_not_of(L"\r\n .") + 1);
    }
    TBoxAnswerer refused(c.error);
    ASSERT_TRUE(refused.Hooked());
    // A program that runs on without its window gets a quit message (exit
    // code 99) after ten seconds instead of looping until the test run's
    // time limit.
    const UINT_PTR stop =
        SetTimer(nullptr, 0, static_cast<UINT>(WithinRunLimit(std::chrono::seconds(10)).count()),
                 [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
    Queue = new TUiQueue;
    const int code = RunHostProgram(GetModuleHandleW(nullptr), SW_SHOWNORMAL, *Queue, Seams());
    KillTimer(nullptr, stop);
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }

    EXPECT_EQ(code, 1);
    EXPECT_EQ(refused.Refused, 1);
    EXPECT_EQ(refused.Boxes, 1);
    EXPECT_EQ(ToUtf8(refused.BoxCaption), kWindowCaption);
    const std::string text = ToUtf8(refused.BoxText);
    EXPECT_NE(text.find("cannot open its window"), std::string::npos) << text;
    EXPECT_NE(text.find(ToUtf8(reason) + " (error " + std::to_string(c.error) + ")"), std::string::npos) << text;
    EXPECT_EQ(FindWindowW(L"SkelmarHostWindow", nullptr), nullptr);
    // Nothing was started for a window that does not exist.
    EXPECT_TRUE(Runtime.DataFolders.empty());
  }
}

}  // namespace
}  // namespace brenwick
