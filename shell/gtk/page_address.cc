/*
 * Turns an absolute path into an escaped file URI through GLib, empty on failure.
 */
#include "shell/gtk/page_address.h"

#include <glib.h>

namespace brenwick {

std::string FileAddress(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return {};
  std::string out = uri;
  g_free(uri);
  return out;
}

}  // namespace brenwick
