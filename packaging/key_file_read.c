/* Prints a key file as GLib reads it, which is how the file managers that
   take folder actions from desktop-entry-style files (libfm, Caja, Nemo)
   read them: one line a key, "group<TAB>key<TAB>value", the value as
   g_key_file_get_string returns it (escapes undone). A file that does not
   parse ends the program with status 1 and GLib's message. */
#include <glib.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: key_file_read FILE\n");
    return 2;
  }
  GKeyFile* file = g_key_file_new();
  GError* error = NULL;
  if (!g_key_file_load_from_file(file, argv[1], G_KEY_FILE_NONE, &error)) {
    fprintf(stderr, "%s: %s\n", argv[1], error->message);
    return 1;
  }
  gchar** groups = g_key_file_get_groups(file, NULL);
  for (gchar** group = groups; *group; ++group) {
    gchar** keys = g_key_file_get_keys(file, *group, NULL, NULL);
    for (gchar** key = keys; keys && *key; ++key) {
      gchar* value = g_key_file_get_string(file, *group, *key, &error);
      if (!value) {
        fprintf(stderr, "%s: [%s] %s: %s\n", argv[1], *group, *key, error->message);
        return 1;
      }
      printf("%s\t%s\t%s\n", *group, *key, value);
      g_free(value);
    }
    g_strfreev(keys);
  }
  g_strfreev(groups);
  g_key_file_free(file);
  return 0;
}
