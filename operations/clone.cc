// CloneWorkspace: runs the clone with its latest progress line in the status
// line, then shows its summary and loads the list and the clone's status.
#include <memory>
#include <string>

#include "cli/quote.h"
#include "operations/captures.h"
#include "operations/output_reading.h"

namespace brenwick {

ProgressProc CloneProgressProc(const TFrameLink& ALink, std::shared_ptr<const TCompletionCapture> ACompletion) {
  // The procedure runs on the clone's worker only, so its reading state
  // needs no lock.
  return [link = ALink, completion = std::move(ACompletion),
          progress = std::make_shared<TCloneProgress>()](const std::string& output) {
    std::optional<std::string> line = progress->Scan(output);
    if (!line) return;
    auto update = std::make_shared<TProgressCapture>();
    update->Completion = completion;
    update->LLine = std::move(*line);
    QueueToFrame(link, [update = std::shared_ptr<const TProgressCapture>(update)](TBrenwickFrame& frame) {
      frame.SetStatus("  cloning: " + update->LLine);
    });
  };
}

void TBrenwickFrame::CloneWorkspace(const std::string& AWorkspaceId) {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->Link.OnFailure = StatusFailure("clone");
  op->AWorkspaceId = AWorkspaceId;
  if (!FCli) return;
  // As in RefreshStatus: such an id would reach the tool as an option.
  if (ReadsAsOption(AWorkspaceId)) {
    SetStatus("  clone not run: the workspace id " + AWorkspaceId + " starts with \"-\"");
    return;
  }
  SetStatus("  cloning workspace " + AWorkspaceId + " ...");
  StartWorker(op->Link, [op = std::shared_ptr<const TOperationCapture>(op)] {
    auto done = std::make_shared<TCompletionCapture>(op);
    const std::shared_ptr<const TCompletionCapture> doneView = done;
    done->LOk = op->Link.Cli->RunStreaming("workspace clone " + QuoteArgument(op->AWorkspaceId, false),
                                           CloneProgressProc(op->Link, doneView), done->LOut);
    QueueToFrame(op->Link, [doneView](TBrenwickFrame& frame) {
      if (!doneView->LOk) {
        frame.SetStatus("  clone failed (logged in? git on PATH?)");
        return;
      }
      frame.SetStatus("  " + LastSummaryLine(doneView->LOut, "clone complete"));
      frame.LoadWorkspaces();
      frame.RefreshStatus(doneView->Operation->AWorkspaceId);
    });
  });
}

}  // namespace brenwick
