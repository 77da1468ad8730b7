// The address under which WebView2 opens a local file on Windows.
#pragma once

#include <string>

namespace brenwick {

// A proper file URL of the absolute Windows path `path` (UTF-8): backslashes
// become slashes, the drive letter is upper case, and every byte but the
// unreserved characters (letters, digits, - . _ ~) and the separators is
// percent-encoded with upper-case digits, so folders with blanks, '#', '%'
// or non-ASCII letters load. That is the form the browser keeps unchanged,
// so the addresses it reports compare equal as text. C:\My Apps\a.html gives
// file:///C:/My%20Apps/a.html; a share \\server\share\a.html gives
// file://server/share/a.html. Empty when the path is not absolute.
std::string FileAddress(const std::string& path);

}  // namespace brenwick
