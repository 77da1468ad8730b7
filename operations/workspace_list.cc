// LoadWorkspaces and SweepStatus: the user's workspaces in the page, then one
// status dot ("missing", "dirty" or "clean") for each of them.
#include <memory>
#include <string>
#include <vector>

#include "cli/quote.h"
#include "operations/captures.h"
#include "operations/output_reading.h"
#include "text/script_literal.h"
#include "view/json_block.h"
#include "view/json_members.h"

namespace brenwick {

namespace {

// The sweep's start phase. It runs on the list worker, so it reaches the
// frame only through the link, never directly.
void StartSweep(const TFrameLink& ALink, const std::vector<std::string>& AIds) {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = ALink;
  op->Link.OnFailure = StatusFailure("status sweep");
  op->AIds = AIds;
  // With no tool or no ids, no worker starts and nothing reaches the page.
  if (!ALink.Cli || AIds.empty()) return;
  // The worker keeps the capture alive through its own const shared pointer for as long as it
  // runs.
  StartWorker(op->Link, [op = std::shared_ptr<const TOperationCapture>(op)] {
    auto done = std::make_shared<TCompletionCapture>(op);
    std::string skipped;
    for (const std::string& id : op->AIds) {
      // An id that would reach the tool as an option is not asked about.
      if (ReadsAsOption(id)) {
        skipped += (skipped.empty() ? "" : ", ") + id;
        continue;
      }
      std::string output;
      // A failed run leaves that workspace without a dot, and the sweep goes on to the next id.
      if (!op->Link.Cli->Run("workspace status " + QuoteArgument(id, false) + " --json", output)) continue;
      const std::string state = TBrenwickFrame::ClassifyWorkspaceStatus(ExtractJsonBlock(output));
      // Output the classifier cannot read, or output with no object nodes, gives no dot either.
      if (state.empty()) continue;
      // All dots are gathered into one script run once on the frame. For example, ids "a" and "b"
      // with states dirty and clean give two setWorkspaceDot calls.
      done->LScript +=
          "window.setWorkspaceDot(" + ScriptStringLiteral(id) + "," + ScriptStringLiteral(state) + ");";
    }
    if (!skipped.empty()) done->LMsg = "  status sweep skipped workspace ids that start with \"-\": " + skipped;
    // With nothing to show, no completion is queued at all.
    if (done->LScript.empty() && done->LMsg.empty()) return;
    QueueToFrame(op->Link, [done = std::shared_ptr<const TCompletionCapture>(done)](TBrenwickFrame& frame) {
      if (!done->LScript.empty()) frame.RunScript(done->LScript);
      if (!done->LMsg.empty()) frame.SetStatus(done->LMsg);
    });
  });
}

}  // namespace

void TBrenwickFrame::LoadWorkspaces() {
  auto op = std::make_shared<TOperationCapture>();
  op->Link = Link();
  op->Link.OnFailure = StatusFailure("workspace list");
  // Without a tool, nothing is listed and no sweep follows.
  if (!FCli) return;
  StartWorker(op->Link, [op = std::shared_ptr<const TOperationCapture>(op)] {
    auto done = std::make_shared<TCompletionCapture>(op);
    std::string output;
    const bool ok = op->Link.Cli->Run("workspace list --json", output);
    done->LJson = PageJsonBlock(output);
    // The block is used only when the run succeeded and a non-empty block was found; otherwise
    // neither the list nor a sweep follows.
    if (!ok || done->LJson.empty()) return;
    // The ids come from the same block the page gets, so the dots name the listed workspaces.
    const std::vector<std::string> ids = ParseWorkspaceIds(done->LJson);
    // Queued before the sweep starts, so the list reaches the page before
    // any of its dots.
    QueueToFrame(op->Link, [done = std::shared_ptr<const TCompletionCapture>(done)](TBrenwickFrame& frame) {
      frame.RunScript(JsonArgumentCall("window.loadWorkspaces", done->LJson));
    });
    // This already runs on the list worker, so StartSweep only starts one more worker and returns.
    StartSweep(op->Link, ids);
  });
}

// Starts the same sweep from the frame's current link, for ids the caller chooses.
void TBrenwickFrame::SweepStatus(const std::vector<std::string>& AIds) { StartSweep(Link(), AIds); }

std::vector<std::string> TBrenwickFrame::ParseWorkspaceIds(std::string_view AText) {
  std::vector<std::string> ids;
  JsonDocument doc;
  if (!ParseJson(AText, doc) || !doc.IsObject()) return ids;
  const JsonValue* list = JsonFindMember(doc, "workspaces");
  if (!list || !list->IsArray()) return ids;
  for (const JsonValue& item : list->GetArray()) {
    if (!item.IsObject()) continue;
    std::string id;
    // An item counts only when JsonTryGetString accepts its id; the tests show numbers and
    // booleans accepted as text.
    if (JsonTryGetString(item, "id", id)) ids.push_back(std::move(id));
  }
  return ids;
}

std::string TBrenwickFrame::ClassifyWorkspaceStatus(std::string_view AText) {
  JsonDocument doc;
  if (!ParseJson(AText, doc) || !doc.IsObject()) return {};
  const JsonValue* nodes = JsonFindMember(doc, "nodes");
  if (!nodes || !nodes->IsArray()) return {};
  // anyNode separates a list without object nodes, which has no state, from a real one. allMissing
  // is cleared by any node not flagged missing.
  bool anyNode = false;
  bool allMissing = true;
  bool anyFlagged = false;
  for (const JsonValue& node : nodes->GetArray()) {
    if (!node.IsObject()) continue;
    anyNode = true;
    bool flag = false;
    // A missing node also counts as flagged, so [{"missing":true},{}] clears allMissing, keeps
    // anyFlagged and gives "dirty".
    if (JsonTryGetBool(node, "missing", flag) && flag) {
      anyFlagged = true;
    } else {
      allMissing = false;
    }
    if (JsonTryGetBool(node, "dirty", flag) && flag) anyFlagged = true;
  }
  if (!anyNode) return {};
  // Checked before the flags, so a single node that is both missing and dirty gives "missing".
  if (allMissing) return "missing";
  return anyFlagged ? "dirty" : "clean";
}

}  // namespace brenwick
