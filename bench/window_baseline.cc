// The window benchmark's baseline: the least a WebKitGTK window needs to show
// the page and answer its "ready" like the host does, by starting the tool
// with "workspace list --json". Usage: window_baseline PAGE TOOL
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

// Set from argv[2] before the main loop starts, so OnMessage can read it.
const char* gTool = nullptr;

// Runs for every message posted to the "host" handler. Only the exact string {"action":"ready"}
// starts the tool, without waiting for it. G_SPAWN_DEFAULT does no PATH search, so gTool must be a
// path.
void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const bool ready = std::string(text) == R"({"action":"ready"})";
  g_free(text);
  if (!ready) return;
  const gchar* argv[] = {gTool, "workspace", "list", "--json", nullptr};
  g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  gTool = argv[2];
  gtk_init(nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::host", G_CALLBACK(OnMessage), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "host");
  // Gives the page the window.chrome.webview object it posts through, forwarding postMessage to
  // WebKit's "host" handler. The listener methods are stubs. It is injected at document start into
  // the top frame, before the page's own scripts run.
  WebKitUserScript* bridge = webkit_user_script_new(
      "window.chrome = {webview: {postMessage: (m) => window.webkit.messageHandlers.host.postMessage(m),"
      " addEventListener() {}, removeEventListener() {}}};",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 588);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main. The benchmark ends this process with SIGTERM instead.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
