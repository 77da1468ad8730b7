#include "shell/host_start.h"

#include "shell/current_folder.h"
#include "shell/standalone_context.h"
#include "shell/status_readout.h"

namespace brenwick {

std::unique_ptr<TBrenwickFrame> StartHostView(IBrowserControl& AEdge, IStatusLine& AStatusBar, const THostStart& AStart,
                                              TUiQueue& AQueue) {
  // With the program's folder unknown there is no page either: a bare
  // name would be taken from the workspace.
  const std::string programFolder = ProgramFolder();
  const std::string pagePath = programFolder.empty() ? std::string() : programFolder + kPageFileName;

  auto view = std::make_unique<TBrenwickFrame>(AEdge, AStatusBar, AQueue, AStart.Hooks);
  if (AStart.Connect) AStart.Connect(*view);

  const std::string workspace = CurrentFolder();
  TStatusReadout::ForProcess(TStatusReadout::kWorkspaceVariable).Append(workspace);
  const std::string address = AStart.FileAddress && !pagePath.empty() ? AStart.FileAddress(pagePath) : std::string();
  view->SetContext(std::make_shared<TStandaloneContext>(workspace, address));
  view->Activate();
  return view;
}

}  // namespace brenwick
