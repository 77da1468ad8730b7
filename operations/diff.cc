// ShowDiff: the workspace's changes, as JSON, handed to the page.
#include <memory>
#include <string>

#include "operations/captures.h"
#include "operations/output_reading.h"
#include "text/script_literal.h"

namespace brenwick {

// The failure report is set before the runner check, but without a runner the method returns
// before any status text or worker. The worker cuts the tool's output down to its JSON block, and
// the completion hands that block to the page.
void TBrenwickFrame::ShowDiff() {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->Link.OnFailure = StatusFailure("diff");
  if (!FCli) return;
  SetStatus("  skelmar workspace diff --json ...");
  StartWorker(op->Link, [op = std::shared_ptr<const TOperationCapture>(op)] {
    auto done = std::make_shared<TCompletionCapture>(op);
    std::string output;
    done->LOk = op->Link.Cli->Run("workspace diff --json", output);
    done->LJson = PageJsonBlock(output);
    QueueToFrame(op->Link, [done = std::shared_ptr<const TCompletionCapture>(done)](TBrenwickFrame& frame) {
      // Success alone is not enough: a run whose output holds no JSON block gets the same message
      // as a failed run.
      if (done->LOk && !done->LJson.empty()) {
        frame.RunScript(JsonArgumentCall("window.loadDiff", done->LJson));
        frame.SetStatus("  diff loaded.");
      } else {
        frame.SetStatus("  diff: no output (logged in? workspace cloned?)");
      }
    });
  });
}

}  // namespace brenwick
