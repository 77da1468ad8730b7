// The tool's own files in the user's folders, and whole-file reads and writes.
//
//   session   $XDG_CONFIG_HOME/skelmar/session.json   (see session.h)
//   clones    $XDG_STATE_HOME/skelmar/clones.json     (see clones.h)
//   portal    $SKELMAR_PORTAL, else $XDG_DATA_HOME/skelmar/portal
//
// The skelmar folders are private to the user (0700) and so are the files the
// tool writes there (0600): the session says who is signed in.
#pragma once

#include <string>

namespace brenwick::tool {

std::string ConfigFolder();  // $XDG_CONFIG_HOME/skelmar
std::string StateFolder();   // $XDG_STATE_HOME/skelmar
std::string PortalFolder();  // $SKELMAR_PORTAL or $XDG_DATA_HOME/skelmar/portal

// An absolute, normalised form of `path` (symbolic links resolved when the
// path exists), so that two spellings of one folder compare equal.
std::string CanonicalPath(const std::string& path);

// The process's current folder, canonical.
std::string CurrentFolder();

bool ReadWholeFile(const std::string& path, std::string* contents);

// Writes through a temporary file and a rename, so a reader never sees half a
// file. `mode` is the new file's permission bits.
bool WriteWholeFile(const std::string& path, const std::string& contents, int mode, std::string* error);

// Creates `folder` (and its parents) and makes the folder itself 0700.
bool MakePrivateFolder(const std::string& folder, std::string* error);

std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace brenwick::tool
