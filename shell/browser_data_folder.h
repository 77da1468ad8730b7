// The browser's data folder: private to the user, kept between runs.
#pragma once

#include <string>

namespace brenwick {

// Works out the folder and makes sure it exists. POSIX: $XDG_CACHE_HOME (or
// ~/.cache) joined with "SkelmarIDE", created with mode 0700 and tightened
// to 0700 when it already exists with a wider mode and belongs to us; the
// browser keeps cookies and storage there, so other users must not read it.
// Windows: the temporary folder joined with "SkelmarIDE". The path is
// returned even when the folder could not be made; the browser then reports
// its own failure.
std::string BrowserDataFolder();

}  // namespace brenwick
