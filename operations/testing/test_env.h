// The few process services the frame's tests need, on POSIX and Windows:
// a fresh temporary folder and the environment the started tools inherit.
#pragma once

#include <optional>
#include <string>

namespace brenwick::testing {

// Makes a new, empty folder in the system's temporary folder whose name
// starts with `prefix`; returns its path (native separators). Aborts on failure.
std::string MakeTempFolder(const std::string& prefix);

// Sets or removes a variable for this process and every child it starts.
// On Windows both the C runtime's copy (getenv) and the process environment
// block (GetTempPathW, CreateProcessW) change.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);
std::optional<std::string> GetEnv(const std::string& name);

// Whether two absolute paths name the same place as the system reads them:
// POSIX, the same text; Windows, the same after turning '/' into a backslash and
// ignoring letter case, as its file systems do.
bool SamePath(const std::string& a, const std::string& b);

}  // namespace brenwick::testing
