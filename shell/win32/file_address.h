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

// Whether the file address `reported` (as the browser reports opening the
// page) names the same file as `asked` (from FileAddress), fragments aside,
// through the rewrites the browser may make: the scheme's letter case, the
// host's letter case, an IPv4 host in another form (127.1 written out as
// 127.0.0.1), escapes undone or their digits in the other case, the drive
// letter's case. A host dropped or added is another file: file:///share/x
// is \share\x on the current drive, not the share \\localhost\share\x.
bool NamesTheSameFile(const std::string& asked, const std::string& reported);

}  // namespace brenwick
