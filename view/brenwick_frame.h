// The workspace view: the page in the browser, the status line below it, and
// every workspace operation that the page's messages start. Runs on the
// user-interface thread; each operation runs the tool on a worker thread of
// its own and applies the result through the UI queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_runner.h"
#include "operations/ui_queue.h"
#include "shell/brenwick_context.h"
#include "view/browser_control.h"

namespace brenwick {

struct TFrameLink;

// The first four characters of every portal access token.
inline constexpr char kTokenPrefix[] = "skm_";

class TBrenwickFrame {
 public:
  using RunnerFactory =
      std::function<std::shared_ptr<ICliRunner>(const std::string& AExePath, const std::string& AWorkDir)>;
  // Runs a worker body on a thread of its own; nobody waits for it.
  using WorkerStarter = std::function<void(std::function<void()> body)>;

  // Seams for tests and fuzzing; empty members take the defaults
  // (TCliRunner, a detached std::thread per worker).
  struct THooks {
    RunnerFactory CreateRunner;
    WorkerStarter StartWorker;
  };

  // The frame keeps references to the three; they must outlive it. Sets the
  // status line to "  ready".
  TBrenwickFrame(IBrowserControl& AEdge, IStatusLine& AStatusBar, TUiQueue& AQueue = TUiQueue::Process(),
                 THooks AHooks = {});
  // Completions that are still queued, or queued later by workers still
  // running, find the frame gone and do nothing.
  ~TBrenwickFrame();
  TBrenwickFrame(const TBrenwickFrame&) = delete;
  TBrenwickFrame& operator=(const TBrenwickFrame&) = delete;

  void SetContext(std::shared_ptr<IBrenwickContext> AContext);
  // Creates the runner, sets the browser's data folder and opens the page.
  // When the usual data folder is refused (see BrowserDataFolder), the status
  // line says so once, in place of "  ready".
  void Activate();

  // Any thread.
  static std::string ExtractJsonBlock(std::string_view AText);

  void ShowError(std::string_view ATitle, std::string_view AMessage, bool ASignIn);
  void HideError();

  // A message from the page; std::nullopt when it was not posted as a string.
  void EdgeWebMessageReceived(const std::optional<std::string>& AMessage);

  // The workspace operations. All but SweepStatus are called on the
  // user-interface thread; SweepStatus may be called on any thread.
  void RefreshStatus(const std::string& AWorkspaceId);
  void LoadWorkspaces();
  void SweepStatus(const std::vector<std::string>& AIds);
  void DoLogin(const std::string& AToken);
  void CloneWorkspace(const std::string& AWorkspaceId);
  void PullWorkspace();
  void CommitWorkspace(const std::string& AMessage);
  void ShowDiff();
  void RunNodeAction(const std::string& AAction, const std::string& ANode);

  // Pure readers of the tool's JSON; any thread.
  static std::vector<std::string> ParseWorkspaceIds(std::string_view AText);
  static std::string ClassifyWorkspaceStatus(std::string_view AText);

  const std::shared_ptr<ICliRunner>& Cli() const { return FCli; }

  // What the operations use of the window; user-interface thread.
  void SetStatus(const std::string& AText);
  void RunScript(const std::string& AScript);
  void PostToPage(const std::string& AMessage);

 private:
  // What a worker may carry: never the frame itself.
  TFrameLink Link() const;

  IBrowserControl& FEdge;
  IStatusLine& FStatusBar;
  TUiQueue& FQueue;
  THooks FHooks;
  std::shared_ptr<IBrenwickContext> FContext;
  std::shared_ptr<ICliRunner> FCli;
  // Completions hold it weakly and find it empty once the frame is gone.
  std::shared_ptr<TBrenwickFrame*> FAlive;
};

}  // namespace brenwick
