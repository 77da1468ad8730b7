// The address under which the browser opens a local file.
#pragma once

#include <string>

namespace brenwick {

// A proper file:// URI of the absolute path `path` (g_filename_to_uri), so a
// folder with blanks, '#', '%', '?' or non-ASCII letters loads too. Empty
// when the path is not absolute.
std::string FileAddress(const std::string& path);

}  // namespace brenwick
