// The browser's data folder: private to the user, kept between runs.
#pragma once

#include <functional>
#include <string>

namespace brenwick {

struct TBrowserDataFolder {
  // The folder the browser keeps its data in; empty when not even a fresh
  // folder could be made (the browser then keeps its data in memory).
  std::string Path;
  // Empty when Path is the usual folder. Otherwise the usual folder was
  // refused, and this is a note for the user that says which and why.
  std::string Notice;
};

// POSIX: $XDG_CACHE_HOME (or ~/.cache) joined with "SkelmarIDE", made with
// mode 0700 when missing. The browser keeps cookies, storage and cached page
// data there, so the folder is used only when it is a real folder (not a
// symbolic link), owned by the user, with mode 0700; anything else could be
// read, replaced or filled by someone else, and is refused and left as it is.
// One exception: mode 2700, which an earlier build left when the cache folder
// was set-group-id (a new folder inherits that bit), is the user's own
// folder with one inherited bit too many, and is set to 0700 and kept. The
// folder is opened once, without following a link, and its owner and mode
// are read and changed through that descriptor.
// In place of a refused folder comes a fresh folder (mkdtemp, mode 0700) in
// the user's runtime folder ($XDG_RUNTIME_DIR, itself checked the same way,
// never changed), else in the temporary folder. Windows: the temporary folder
// joined with "SkelmarIDE".
TBrowserDataFolder BrowserDataFolder();

// The same; `AAfterMade` (for tests) runs once the usual folder has been
// made or found, before it is opened and checked.
TBrowserDataFolder BrowserDataFolder(const std::function<void()>& AAfterMade);

}  // namespace brenwick
