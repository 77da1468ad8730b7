// RefreshStatus: the status of a workspace drawn as the page's graph, or the
// error banner saying why there is none.
#include <memory>
#include <string>

#include "cli/cli_name.h"
#include "cli/quote.h"
#include "operations/captures.h"
#include "operations/output_reading.h"
#include "text/script_literal.h"
#include "text/text.h"

namespace brenwick {

void TBrenwickFrame::RefreshStatus(const std::string& AWorkspaceId) {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->Link.OnFailure = StatusFailure("status refresh");
  op->AWorkspaceId = AWorkspaceId;
  if (!FCli) return;
  // The id comes from the tool's list through the page; one that starts with
  // '-' would reach the tool as an option, not as a workspace.
  if (ReadsAsOption(AWorkspaceId)) {
    SetStatus("  workspace status not run: the workspace id " + AWorkspaceId + " starts with \"-\"");
    return;
  }
  op->LArgs = AWorkspaceId.empty() ? std::string("workspace status --json")
                                   : "workspace status " + QuoteArgument(AWorkspaceId, false) + " --json";
  SetStatus("  " + op->LArgs + " ...");
  StartWorker(op->Link, [op = std::shared_ptr<const TOperationCapture>(op)] {
    auto done = std::make_shared<TCompletionCapture>(op);
    done->LOk = op->Link.Cli->Run(op->LArgs, done->LOut);
    done->LJson = PageJsonBlock(done->LOut);
    QueueToFrame(op->Link, [done = std::shared_ptr<const TCompletionCapture>(done)](TBrenwickFrame& frame) {
      if (done->LOk && !done->LJson.empty()) {
        frame.RunScript(JsonArgumentCall("window.loadGraph", done->LJson));
        frame.HideError();
        frame.SetStatus("  status updated.");
      } else if (done->LOk) {
        if (ContainsFolded(done->LOut, "login") || ContainsFolded(done->LOut, "token")) {
          frame.ShowError("You are not logged in", "Paste a `manifest:read` token from the portal to sign in:",
                          true);
        } else {
          frame.ShowError("No workspace cloned here",
                          "Use + Clone workspace, or run the app in a folder that is already cloned.", false);
        }
        frame.SetStatus("  status: no data.");
      } else {
        frame.ShowError(std::string(kCliFileName) + " not found",
                        std::string("Place ") + kCliFileName + " in the same folder as the app.", false);
        frame.SetStatus("  CLI not found.");
      }
    });
  });
}

}  // namespace brenwick
