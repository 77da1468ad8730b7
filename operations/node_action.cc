// RunNodeAction: any further workspace command of the tool, answered to the
// page with a result message.
#include <memory>
#include <string>

#include "cli/cli_name.h"
#include "cli/quote.h"
#include "operations/captures.h"
#include "text/text.h"

namespace brenwick {

namespace {

std::string NotFoundText() { return std::string("  ") + kCliFileName + " not found next to the app"; }

}  // namespace

void TBrenwickFrame::RunNodeAction(const std::string& AAction, const std::string& ANode) {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->AAction = AAction;
  op->ANode = ANode;
  if (!FCli) {
    SetStatus(NotFoundText());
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
      if (!done->LOk) {
        frame.SetStatus(NotFoundText());
        return;
      }
      const TOperationCapture& args = *done->Operation;
      frame.SetStatus("  " + args.AAction + "(" + args.ANode + ")  ->  " + done->LFirstLine);
      frame.PostToPage("{\"type\":\"result\",\"node\":\"" + EscapeJsonString(args.ANode) +
                                         "\",\"action\":\"" + EscapeJsonString(args.AAction) +
                                         "\",\"ok\":true}");
    });
  });
}

}  // namespace brenwick
