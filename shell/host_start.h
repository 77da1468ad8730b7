// What the main window's creation handler does on every platform: find the
// page next to the program, create the view frame, take the current directory
// as the workspace folder, form the page address, hand the frame its hosting
// context and activate it, in this order. Each platform's window supplies
// only how a path becomes a file address and how its browser's events reach
// the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "operations/ui_queue.h"
#include "view/brenwick_frame.h"
#include "view/browser_control.h"

namespace brenwick {

inline constexpr const char* kPageFileName = "workspace-graph.html";

struct THostStart {
  // The address under which this platform's browser opens a local file; the
  // empty string when the path cannot be written as one.
  std::function<std::string(const std::string& APath)> FileAddress;
  // Connects the browser's events (the page's messages, notices for the
  // status line) to the new frame. Runs before the frame is activated, so
  // nothing the browser reports from its creation on is lost.
  std::function<void(TBrenwickFrame&)> Connect;
  // Seams of the frame; empty for the program itself.
  TBrenwickFrame::THooks Hooks;
};

// Creates the frame over `AEdge` and `AStatusBar` (which must outlive it) and
// starts it. The frame shows "  ready" from its creation on.
std::unique_ptr<TBrenwickFrame> StartHostView(IBrowserControl& AEdge, IStatusLine& AStatusBar, const THostStart& AStart,
                                              TUiQueue& AQueue = TUiQueue::Process());

}  // namespace brenwick
