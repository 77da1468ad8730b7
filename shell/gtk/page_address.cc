#include "shell/gtk/page_address.h"

#include <glib.h>
#include <unistd.h>

namespace brenwick {

std::string FileAddress(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return {};
  std::string out = uri;
  g_free(uri);
  return out;
}

std::string CurrentFolder() {
  // getcwd, not $PWD: the folder as the system knows it.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return {};
  std::string out = cwd;
  free(cwd);
  return out;
}

}  // namespace brenwick
