/*
 * Finds the tool's config, state and portal folders from the XDG base folders and SKELMAR_PORTAL,
 * and wraps glib calls for whole-file reads, whole-file writes and creating private folders.
 * Folders are built with JoinPath and canonicalised, so callers can compare them as strings.
 * Failures return false and, when a string pointer is given, fill in a message.
 */
#include "tools/skelmar/user_files.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace brenwick::tool {

std::string JoinPath(const std::string& a, const std::string& b) {
  gchar* joined = g_build_filename(a.c_str(), b.c_str(), nullptr);
  std::string result(joined);
  g_free(joined);
  return result;
}

std::string ConfigFolder() { return JoinPath(g_get_user_config_dir(), "skelmar"); }

std::string StateFolder() { return JoinPath(g_get_user_state_dir(), "skelmar"); }

std::string PortalFolder() {
  const char* from_env = g_getenv("SKELMAR_PORTAL");
  // An empty SKELMAR_PORTAL counts as unset.
  if (from_env && *from_env) return CanonicalPath(from_env);
  return CanonicalPath(JoinPath(JoinPath(g_get_user_data_dir(), "skelmar"), "portal"));
}

std::string CanonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath resolves symbolic links but needs the path to exist; otherwise glib makes the path
  // absolute against the current folder and drops "." and ".." by text alone.
  if (realpath(path.c_str(), resolved)) return resolved;
  gchar* canonical = g_canonicalize_filename(path.c_str(), nullptr);
  std::string result(canonical);
  g_free(canonical);
  return result;
}

std::string CurrentFolder() {
  gchar* here = g_get_current_dir();
  std::string result = CanonicalPath(here);
  g_free(here);
  return result;
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
  gchar* data = nullptr;
  gsize length = 0;
  // On failure *contents is left unchanged.
  if (!g_file_get_contents(path.c_str(), &data, &length, nullptr)) return false;
  contents->assign(data, length);
  g_free(data);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& contents, int mode, std::string* error) {
  GError* gerror = nullptr;
  if (!g_file_set_contents_full(path.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, mode, &gerror)) {
    if (error) *error = gerror->message;
    g_error_free(gerror);
    return false;
  }
  return true;
}

bool MakePrivateFolder(const std::string& folder, std::string* error) {
  // The chmod is needed because the umask can trim mkdir's mode and an existing folder keeps its
  // old mode; only the last folder is made 0700, not its parents.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || g_chmod(folder.c_str(), 0700) != 0) {
    if (error) *error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace brenwick::tool
