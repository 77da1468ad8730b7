// RunNodeAction: any further workspace command of the tool, answered to the
// page with a result message. The page marks the node's button busy until
// that message comes, so every way out of the operation posts one: "ok" is
// true when the tool ran, false when it could not be started, the action
// was refused, or the operation failed.
#include <memory>
#include <string>

#include "cli/cli_name.h"
#include "cli/quote.h"
#include "operations/captures.h"
#include "text/text.h"

namespace brenwick {

namespace {

std::string NotFoundText() { return std::string("  ") + kCliFileName + " not found next to the app"; }

std::string ResultMessage(const std::string& ANode, const std::string& AAction, bool AOk) {
  return "{\"type\":\"result\",\"node\":\"" + EscapeJsonString(ANode) + "\",\"action\":\"" +
         EscapeJsonString(AAction) + "\",\"ok\":" + (AOk ? "true" : "false") + "}";
}

}  // namespace

void TBrenwickFrame::RunNodeAction(const std::string& AAction, const std::string& ANode) {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->AAction = AAction;
  op->ANode = ANode;
  // A worker or a completion that fails still answers the page, with "ok"
  // false, so the node's button does not stay busy for ever.
  op->Link.OnFailure = [AAction, ANode](TBrenwickFrame& frame, const std::string& reason) {
    // The answer first: it is what the page waits for, also where the
    // status line is what failed.
    frame.PostToPage(ResultMessage(ANode, AAction, false));
    frame.SetStatus("  " + AAction + "(" + ANode + ")  ->  failed: an internal error ended it (" + reason + ")");
  };
  if (!FCli) {
    SetStatus(NotFoundText());
    PostToPage(ResultMessage(ANode, AAction, false));
    return;
  }
  // The name comes from the portal through the page; one that starts with
  // '-' would reach the tool as an option of "workspace", not as an action.
  if (ReadsAsOption(AAction)) {
    SetStatus("  " + AAction + "(" + ANode + ")  ->  not run: an action name must not start with \"-\"");
    PostToPage(ResultMessage(ANode, AAction, false));
    return;
  }
  SetStatus("  running: skelmar workspace " + AAction + " ...");
  StartWorker(op->Link, [op = std::shared_ptr<const TOperationCapture>(op)] {
    auto done = std::make_shared<TCompletionCapture>(op);
    std::string output;
    done->LOk = op->Link.Cli->Run("workspace " + QuoteArgument(op->AAction, false), output);
    const std::string_view first = FirstOutputLine(output);
    done->LFirstLine = first.empty() ? std::string("(no output)") : std::string(first);
    QueueToFrame(op->Link, [done = std::shared_ptr<const TCompletionCapture>(done)](TBrenwickFrame& frame) {
      const TOperationCapture& args = *done->Operation;
      if (!done->LOk) {
        frame.SetStatus(NotFoundText());
      } else {
        frame.SetStatus("  " + args.AAction + "(" + args.ANode + ")  ->  " + done->LFirstLine);
      }
      frame.PostToPage(ResultMessage(args.ANode, args.AAction, done->LOk));
    });
  });
}

}  // namespace brenwick
