// The browser control over WebKitGTK: one WebKitWebView in a GTK container,
// the bridge to the page and the navigation lock.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/page_recovery.h"
#include "view/browser_control.h"

namespace brenwick {

class TWebKitBrowserControl final : public IBrowserControl {
 public:
  // A message the page posted: its text, or nullopt when it was not a string.
  using MessageHandler = std::function<void(const std::optional<std::string>&)>;
  // A note for the user, such as the web process having died.
  using NoticeHandler = std::function<void(const std::string&)>;

  // The view is created inside `container` (a GtkBox: packed to fill it) by
  // the first Navigate.
  explicit TWebKitBrowserControl(GtkWidget* container);
  ~TWebKitBrowserControl() override;
  TWebKitBrowserControl(const TWebKitBrowserControl&) = delete;
  TWebKitBrowserControl& operator=(const TWebKitBrowserControl&) = delete;

  void OnMessage(MessageHandler handler) { FOnMessage = std::move(handler); }
  void OnNotice(NoticeHandler handler) { FOnNotice = std::move(handler); }

  void SetUserDataFolder(const std::string& folder) override;
  // The first call creates the view. The address becomes the only one the
  // view may open (fragment aside).
  void Navigate(const std::string& address) override;
  void ExecuteScript(const std::string& script) override;
  bool HasWebView() const override;
  void PostWebMessageAsString(const std::string& message) override;

  WebKitWebView* View() const { return FView; }

 private:
  void CreateView();
  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                 gpointer);
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static void OnDownloadStarted(WebKitWebContext*, WebKitDownload*, gpointer);
  static void OnViewDestroyed(GtkWidget*, gpointer);

  GtkWidget* const FContainer;
  std::string FDataFolder;
  std::string FPageAddress;
  TPageRecovery FRecovery;
  WebKitWebView* FView = nullptr;
  MessageHandler FOnMessage;
  NoticeHandler FOnNotice;
};

}  // namespace brenwick
