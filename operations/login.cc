// DoLogin: signs in with a portal token; on success the banner goes and the
// list and the status are loaded afresh. The token goes only onto the tool's
// command line, never into a status text or a page call.
#include <memory>
#include <string>

#include "cli/quote.h"
#include "operations/captures.h"
#include "text/text.h"

namespace brenwick {

void TBrenwickFrame::DoLogin(const std::string& AToken) {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->Link.OnFailure = StatusFailure("login");
  op->AToken = AToken;
  if (!FCli) return;
  SetStatus("  skelmar login ...");
  StartWorker(op->Link, [op = std::shared_ptr<const TOperationCapture>(op)] {
    auto done = std::make_shared<TCompletionCapture>(op);
    done->LOk = op->Link.Cli->Run("login --token " + QuoteArgument(op->AToken, false), done->LOut);
    QueueToFrame(op->Link, [done = std::shared_ptr<const TCompletionCapture>(done)](TBrenwickFrame& frame) {
      if (done->LOk && ContainsFolded(done->LOut, "successful")) {
        frame.HideError();
        frame.SetStatus("  login ok.");
        frame.LoadWorkspaces();
        frame.RefreshStatus(std::string());
      } else {
        frame.SetStatus(std::string("  login failed \xE2\x80\x94 invalid token? (") + kTokenPrefix + "...)");
      }
    });
  });
}

}  // namespace brenwick
