// A host window for the bridge and navigation tests: the real window, browser
// control and bridge, with an echo in place of the workspace view. It opens
// the page given as its one argument (a file path), answers every string the
// page posts with "echo:" + that string and every other value with
// "not-a-string", and logs each message as one line to the file named by
// SKELMAR_ECHO_LOG: "S " + the bytes in hex, or "N".
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "shell/gtk/host_window.h"

namespace {

void Log(const std::optional<std::string>& message) {
  const char* path = std::getenv("SKELMAR_ECHO_LOG");
  if (!path) return;
  FILE* out = std::fopen(path, "ab");
  if (!out) return;
  if (message) {
    std::fputs("S ", out);
    for (unsigned char c : *message) std::fprintf(out, "%02x", c);
  } else {
    std::fputs("N", out);
  }
  std::fputc('\n', out);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bridge_echo_host PAGE\n");
    return 2;
  }
  gtk_init(nullptr, nullptr);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  if (!uri) return 2;

  auto* window = new brenwick::THostWindow();  // lives until the process ends
  auto& browser = window->Browser();
  browser.OnMessage([&browser](const std::optional<std::string>& message) {
    Log(message);
    browser.PostWebMessageAsString(message ? "echo:" + *message : "not-a-string");
  });
  browser.OnNotice([window](const std::string& text) { window->StatusLine().SetText(text); });
  if (const char* data = std::getenv("SKELMAR_ECHO_DATA")) browser.SetUserDataFolder(data);
  browser.Navigate(uri);
  // Page errors land in the test's output file.
  webkit_settings_set_enable_write_console_messages_to_stdout(
      webkit_web_view_get_settings(browser.View()), TRUE);
  g_free(uri);
  window->Show();
  gtk_main();
  return 0;
}
