#include "view/brenwick_frame.h"

#include <utility>

#include "operations/captures.h"
#include "shell/browser_data_folder.h"
#include "text/script_literal.h"
#include "view/json_block.h"

namespace brenwick {

TBrenwickFrame::TBrenwickFrame(IBrowserControl& AEdge, IStatusLine& AStatusBar, TUiQueue& AQueue,
                               THooks AHooks)
    : FEdge(AEdge),
      FStatusBar(AStatusBar),
      FQueue(AQueue),
      FHooks(std::move(AHooks)),
      FAlive(std::make_shared<TBrenwickFrame*>(this)) {
  FStatusBar.SetText("  ready");
}

TBrenwickFrame::~TBrenwickFrame() = default;  // FAlive goes first: completions see it empty

void TBrenwickFrame::SetContext(std::shared_ptr<IBrenwickContext> AContext) { FContext = std::move(AContext); }

void TBrenwickFrame::Activate() {
  if (!FContext) return;
  const std::string exePath = FContext->CliPath();
  const std::string workDir = FContext->WorkspacePath();
  // No tool path (the program's folder is unknown): no runner, so every
  // operation reports the tool as not found and nothing runs.
  if (!exePath.empty()) {
    FCli = FHooks.CreateRunner ? FHooks.CreateRunner(exePath, workDir)
                               : std::make_shared<TCliRunner>(exePath, workDir);
  }
  const TBrowserDataFolder data = BrowserDataFolder();
  FEdge.SetUserDataFolder(data.Path);
  // The one time the user hears of it: the status line still reads "ready"
  // here, and the first operation's start text replaces the notice as it
  // would replace "ready".
  if (!data.Notice.empty()) SetStatus("  ready; " + data.Notice);
  FEdge.Navigate(FContext->ViewUrl());
}

std::string TBrenwickFrame::ExtractJsonBlock(std::string_view AText) {
  return std::string(brenwick::ExtractJsonBlock(AText));
}

void TBrenwickFrame::ShowError(std::string_view ATitle, std::string_view AMessage, bool ASignIn) {
  RunScript("window.showError(" + ScriptStringLiteral(ATitle) + "," + ScriptStringLiteral(AMessage) + "," +
            (ASignIn ? "true" : "false") + ")");
}

void TBrenwickFrame::HideError() { RunScript("window.hideError()"); }

TFrameLink TBrenwickFrame::Link() const {
  return TFrameLink{FAlive, FCli, &FQueue, FHooks.StartWorker};
}

void TBrenwickFrame::SetStatus(const std::string& AText) { FStatusBar.SetText(AText); }

void TBrenwickFrame::RunScript(const std::string& AScript) { FEdge.ExecuteScript(AScript); }

void TBrenwickFrame::PostToPage(const std::string& AMessage) {
  // Posting needs a web view; without one the message is dropped.
  if (FEdge.HasWebView()) FEdge.PostWebMessageAsString(AMessage);
}

}  // namespace brenwick
