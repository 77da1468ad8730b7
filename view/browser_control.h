// What the frame needs of the window: the embedded browser and the status line.
// The GTK layer implements both; tests use recording fakes.
#pragma once

#include <string>

namespace brenwick {

class IBrowserControl {
 public:
  virtual ~IBrowserControl() = default;

  // Must be set before the first Navigate; applies for the browser's life.
  // An empty folder (POSIX only: no private folder could be made): the
  // WebKitGTK control then keeps its data in memory only.
  virtual void SetUserDataFolder(const std::string& folder) = 0;
  // Opens an address; the first call creates the browser (asynchronously).
  virtual void Navigate(const std::string& address) = 0;
  // Runs a script in the page loaded at that moment; no result is read.
  // Does nothing while no web view exists.
  virtual void ExecuteScript(const std::string& script) = 0;
  // Whether the web view exists now.
  virtual bool HasWebView() const = 0;
  // Delivers `message` to the page's message listeners as a string.
  virtual void PostWebMessageAsString(const std::string& message) = 0;
};

class IStatusLine {
 public:
  virtual ~IStatusLine() = default;
  virtual void SetText(const std::string& text) = 0;
};

}  // namespace brenwick
