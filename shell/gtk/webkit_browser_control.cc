#include "shell/gtk/webkit_browser_control.h"

#include "shell/navigation_lock.h"
#include "shell/gtk/page_bridge.h"

namespace brenwick {

TWebKitBrowserControl::TWebKitBrowserControl(GtkWidget* container) : FContainer(container) {}

TWebKitBrowserControl::~TWebKitBrowserControl() {
  if (FView) g_signal_handlers_disconnect_by_data(FView, this);
}

void TWebKitBrowserControl::SetUserDataFolder(const std::string& folder) {
  if (!FView) FDataFolder = folder;
}

void TWebKitBrowserControl::Navigate(const std::string& address) {
  FPageAddress = address;
  if (!FView) CreateView();
  webkit_web_view_load_uri(FView, address.c_str());
}

void TWebKitBrowserControl::CreateView() {
  // The data folder belongs to the data manager, which must exist before the
  // view: WebKit fixes it for the context's whole life. Without a folder of
  // ours the data stays in memory, never in a place we did not check.
  WebKitWebsiteDataManager* data =
      FDataFolder.empty()
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", FDataFolder.c_str(),
                                            "base-cache-directory", FDataFolder.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The web process renders text from remote repositories (diffs, names,
  // messages): it runs in WebKit's sandbox (bubblewrap, with xdg-dbus-proxy
  // in front of the session bus), not with the user's full rights. This must
  // happen before the context starts its first web process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connect before registering, so no message can slip past.
  const std::string signal = std::string("script-message-received::") + kBridgeHandler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(OnScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kBridgeHandler,
                                                                        kBridgeWorld);
  WebKitUserScript* isolated = webkit_user_script_new_for_world(
      IsolatedWorldBridgeScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  WebKitUserScript* page = webkit_user_script_new(
      PageWorldBridgeScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, isolated);
  webkit_user_content_manager_add_script(content, page);
  webkit_user_script_unref(isolated);
  webkit_user_script_unref(page);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  FView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, "settings", settings,
                                       nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);

  // Black from the start: no white flash before the page paints.
  const GdkRGBA black = {0, 0, 0, 1};
  webkit_web_view_set_background_color(FView, &black);

  g_signal_connect(FView, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(FView, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(FView, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  g_signal_connect(FView, "destroy", G_CALLBACK(OnViewDestroyed), this);

  gtk_box_pack_start(GTK_BOX(FContainer), GTK_WIDGET(FView), TRUE, TRUE, 0);
  gtk_widget_show(GTK_WIDGET(FView));
}

void TWebKitBrowserControl::ExecuteScript(const std::string& script) {
  if (!FView) return;
  webkit_web_view_evaluate_javascript(FView, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool TWebKitBrowserControl::HasWebView() const { return FView != nullptr; }

void TWebKitBrowserControl::PostWebMessageAsString(const std::string& message) {
  if (!FView) return;
  const std::string script = PostToPageScript(message);
  webkit_web_view_evaluate_javascript(FView, script.data(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

void TWebKitBrowserControl::OnScriptMessage(WebKitUserContentManager*,
                                            WebKitJavascriptResult* result, gpointer self) {
  auto* control = static_cast<TWebKitBrowserControl*>(self);
  if (!control->FOnMessage) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) {
    control->FOnMessage(std::nullopt);
    return;
  }
  // As bytes: the text may hold NUL characters.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::optional<std::string> text(std::in_place, data ? data : "", size);
  g_bytes_unref(bytes);
  control->FOnMessage(text);
}

gboolean TWebKitBrowserControl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer self) {
  auto* control = static_cast<TWebKitBrowserControl*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string address = uri ? uri : "";
      // No main-frame flag exists, so the page's address is allowed in any
      // frame; a frame other than the top one never gets the bridge.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
          IsPageAddress(control->FPageAddress, address)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      if (webkit_navigation_action_get_navigation_type(action) ==
              WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
          webkit_navigation_action_is_user_gesture(action) && IsWebAddress(address)) {
        g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, nullptr, nullptr,
                                                nullptr);
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // What the view cannot show would become a download.
      if (!webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

GtkWidget* TWebKitBrowserControl::OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // no second window, ever
}

void TWebKitBrowserControl::OnWebProcessTerminated(WebKitWebView* view,
                                                   WebKitWebProcessTerminationReason reason,
                                                   gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* control = static_cast<TWebKitBrowserControl*>(self);
  const bool reload = control->FRecovery.ShouldReload(TPageRecovery::Clock::now());
  if (control->FOnNotice) {
    control->FOnNotice(!reload ? TPageRecovery::kGivenUpText
                       : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? TPageRecovery::kOutOfMemoryText
                                                                            : TPageRecovery::kReloadingText);
  }
  // The page's own address, not whatever the view showed last.
  if (reload) webkit_web_view_load_uri(view, control->FPageAddress.c_str());
}

void TWebKitBrowserControl::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download,
                                              gpointer) {
  webkit_download_cancel(download);
}

void TWebKitBrowserControl::OnViewDestroyed(GtkWidget*, gpointer self) {
  // From here on scripts and posts find no web view and do nothing.
  static_cast<TWebKitBrowserControl*>(self)->FView = nullptr;
}

}  // namespace brenwick
