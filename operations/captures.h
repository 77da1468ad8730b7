// The values that travel between the phases of one operation. Each capture
// is written by one thread before it is handed on (the start phase before
// the worker starts, the worker before it queues) and only read afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "operations/ui_queue.h"
#include "view/brenwick_frame.h"

namespace brenwick {

// What an operation owes when its worker or one of its completions fails
// (throws): the status line says so, and the page gets the answer it waits
// for, if it waits for one. Runs on the user-interface thread with the
// failure's text.
using TFailureReport = std::function<void(TBrenwickFrame& AFrame, const std::string& AReason)>;

// The report of an operation that owes the page nothing:
// "  <AWhat> failed: an internal error ended it (<reason>)".
TFailureReport StatusFailure(std::string AWhat);

// What a worker holds of the frame: the runner (kept alive by the worker),
// the queue, and a weak link through which a completion finds the frame on
// the user-interface thread, or finds it gone; and the operation's failure
// report, which its start phase sets.
struct TFrameLink {
  std::weak_ptr<TBrenwickFrame*> Frame;
  std::shared_ptr<ICliRunner> Cli;
  TUiQueue* Queue = nullptr;
  TBrenwickFrame::WorkerStarter StartWorker;
  TFailureReport OnFailure = nullptr;
};

// One per call of an operation, made by its start phase.
struct TOperationCapture {
  TFrameLink Link;
  std::string AWorkspaceId;
  std::string AToken;
  std::string AMessage;
  std::string AAction;
  std::string ANode;
  std::vector<std::string> AIds;
  std::string LArgs;
};

// One per worker: what it hands to its completion.
struct TCompletionCapture {
  explicit TCompletionCapture(std::shared_ptr<const TOperationCapture> AOperation)
      : Operation(std::move(AOperation)) {}
  const std::shared_ptr<const TOperationCapture> Operation;
  std::string LOut;
  std::string LJson;
  std::string LMsg;
  std::string LScript;
  std::string LFirstLine;
  bool LOk = false;
};

// One per progress line found by a clone's progress procedure.
struct TProgressCapture {
  std::shared_ptr<const TCompletionCapture> Completion;
  std::string LLine;
};

// Starts `body` on a worker of its own. A thread that cannot be created
// starts nothing: the start text stays and no completion comes. A failure
// escaping the body ends the operation with a completion that runs the
// link's failure report, queued after whatever the body queued before.
void StartWorker(const TFrameLink& ALink, std::function<void()> ABody);

// A clone's progress procedure: after each piece of output it queues a
// status update with the latest progress line, if there is one. Reads only
// the text added since its previous call.
ProgressProc CloneProgressProc(const TFrameLink& ALink, std::shared_ptr<const TCompletionCapture> ACompletion);

// Queues `apply` to the user-interface thread; it runs there only while the
// frame still exists. Should it throw, the link's failure report runs, and
// the failure then passes on to the queue (which reports it in its own way
// and goes on with the later entries).
void QueueToFrame(const TFrameLink& ALink, std::function<void(TBrenwickFrame&)> AApply);

}  // namespace brenwick
