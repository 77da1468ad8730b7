// PullWorkspace and CommitWorkspace: twins that run the tool, show its
// summary line and refresh the status.
#include <memory>
#include <string>

#include "cli/quote.h"
#include "operations/captures.h"
#include "operations/output_reading.h"

namespace brenwick {

namespace {

// The three status texts of one operation: Start before the run, Default as the message when the
// output has no Summary line, NotStarted when Run reports failure.
struct TUpdateTexts {
  const char* Start;
  const char* Default;
  const char* NotStarted;
};

// Static storage matters here: RunUpdate captures these by reference in a worker and a queued
// completion that outlive the call.
constexpr TUpdateTexts kPull = {"  skelmar workspace update (pull --ff-only) ...", "pull complete",
                                "  pull failed (logged in? git on PATH?)"};
constexpr TUpdateTexts kCommit = {"  skelmar workspace commit ...", "commit complete",
                                  "  commit failed (git identity configured? logged in?)"};

// On a worker, runs the tool and keeps only its last Summary line; back on the frame, output
// ending "Summary: 3 files" shows "  Summary: 3 files", then the status of the default workspace
// (empty id) is refreshed.
void RunUpdate(const std::shared_ptr<const TOperationCapture>& AOp, std::string AArgs, const TUpdateTexts& ATexts) {
  StartWorker(AOp->Link, [op = AOp, args = std::move(AArgs), &ATexts] {
    auto done = std::make_shared<TCompletionCapture>(op);
    std::string output;
    done->LOk = op->Link.Cli->Run(args, output);
    done->LMsg = LastSummaryLine(output, ATexts.Default);
    QueueToFrame(op->Link,
                 [done = std::shared_ptr<const TCompletionCapture>(done), &ATexts](TBrenwickFrame& frame) {
                   if (!done->LOk) {
                     frame.SetStatus(ATexts.NotStarted);
                     return;
                   }
                   frame.SetStatus("  " + done->LMsg);
                   frame.RefreshStatus(std::string());
                 });
  });
}

}  // namespace

void TBrenwickFrame::PullWorkspace() {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->Link.OnFailure = StatusFailure("pull");
  // The capture and failure handler are made first, but with no runner nothing is shown or
  // started.
  if (!FCli) return;
  SetStatus(kPull.Start);
  RunUpdate(op, "workspace update", kPull);
}

void TBrenwickFrame::CommitWorkspace(const std::string& AMessage) {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->Link.OnFailure = StatusFailure("commit");
  op->AMessage = AMessage;
  if (!FCli) return;
  SetStatus(kCommit.Start);
  // The message is quoted so it reaches the tool as the single argument after -m.
  RunUpdate(op, "workspace commit -m " + QuoteArgument(AMessage, true), kCommit);
}

}  // namespace brenwick
