#include "shell/host_start.h"

#include "shell/current_folder.h"
#include "shell/standalone_context.h"
#include "shell/status_readout.h"

namespace brenwick {

std::unique_ptr<TBrenwickFrame> StartHostView(IBrowserControl& AEdge, IStatusLine& AStatusBar, const THostStart& AStart,
                                              TUiQueue& AQueue) {
  const std::string pagePath = ProgramFolder() + kPageFileName;

  auto view = std::make_unique<TBrenwickFrame>(AEdge, AStatusBar, AQueue, AStart.Hooks);
  if (AStart.Connect) AStart.Connect(*view);

  const std::string workspace = CurrentFolder();
  TStatusReadout::ForProcess(TStatusReadout::kWorkspaceVariable).Append(workspace);
  const std::string address = AStart.FileAddress ? AStart.FileAddress(pagePath) : std::string();
  view->SetContext(std::make_shared<TStandaloneContext>(workspace, address));
  view->Activate();
  return view;
}

}  // namespace brenwick
