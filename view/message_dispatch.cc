// The page's messages: one JSON object with "action" and an optional "node",
// each starting one workspace operation.
#include <string>

#include "text/text.h"
#include "view/brenwick_frame.h"
#include "view/json_members.h"

namespace brenwick {

void TBrenwickFrame::EdgeWebMessageReceived(const std::optional<std::string>& AMessage) {
  if (!AMessage) return;  // not posted as a string: read as the empty text, which is no JSON
  JsonDocument doc;
  if (!ParseJson(*AMessage, doc) || !doc.IsObject()) return;
  std::string action;
  if (!JsonTryGetString(doc, "action", action)) return;  // absent, an object or an array
  std::string node;
  JsonTryGetString(doc, "node", node);  // empty when it cannot be read as text

  if (EqualsFolded(action, "ready")) {
    LoadWorkspaces();
    RefreshStatus(std::string());
  } else if (EqualsFolded(action, "refresh-status")) {
    RefreshStatus(std::string());
  } else if (EqualsFolded(action, "pull-all")) {
    PullWorkspace();
  } else if (EqualsFolded(action, "commit-all")) {
    CommitWorkspace(node);
  } else if (EqualsFolded(action, "diff-all")) {
    ShowDiff();
  } else if (EqualsFolded(action, "switch-workspace")) {
    RefreshStatus(node);
  } else if (EqualsFolded(action, "clone-workspace")) {
    CloneWorkspace(node);
  } else if (EqualsFolded(action, "login")) {
    DoLogin(node);
  } else {
    RunNodeAction(action, node);
  }
}

}  // namespace brenwick
