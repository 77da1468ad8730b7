// skelmar-ide-open: the small program that opens a folder's workspace in
// skelmar-ide. It enters the folder and starts the program that lies beside
// it, which then takes that folder, its current directory, as the workspace.
// This part is the same on every platform: what the arguments ask for, and
// the texts the user sees. Entering the folder and starting the program are
// each platform's own (open_posix.cc, open_win32.cc).
#pragma once

#include <string>
#include <vector>

namespace brenwick {

inline constexpr const char* kOpenProgramName = "skelmar-ide-open";

enum class TOpenAction {
  Start,       // enter `Folder` (when there is one) and start the program
  Help,        // show the usage, end with status 0
  Version,     // show the version, end with status 0
  UsageError,  // show `Problem` and the usage, end with status 2
};

struct TOpenRequest {
  TOpenAction Action = TOpenAction::Start;
  bool HasFolder = false;
  std::string Folder;   // as given, UTF-8; relative to the current directory when not absolute
  std::string Problem;  // UsageError only: what is wrong with the arguments
};

// Reads the arguments that follow the program's name. At most one folder;
// "--help" and "--version"; "--" ends the options, so that a folder whose
// name begins with "-" can be given after it. Any other argument that begins
// with "-" (a lone "-" too), or a second folder, is a usage error.
TOpenRequest ReadOpenArguments(const std::vector<std::string>& AArgs);

// Windows' command-line convention reads a backslash before a double quote as
// an escaped quote, so Explorer's "%V" of a drive's root, "C:\", reaches the
// program as C:" . Only that form, a drive letter, a colon and a double quote,
// is put back to "C:\"; any other argument is left as it is (a double quote
// elsewhere names no folder, and entering it fails).
std::string RepairQuotedRoot(const std::string& AFolder);

// The full path of the program `AName` beside the opener, from the opener's
// own folder as the system reports it (with its trailing separator). Empty
// when that folder is no full path, above all when the system did not tell
// (no /proc, GetModuleFileNameW failed): a bare name would then be looked
// for relative to the folder being opened, which is not to be trusted, so
// the opener must refuse rather than start it.
std::string ProgramBeside(const std::string& AProgramFolder, const std::string& AName);

// Exit statuses.
inline constexpr int kOpenExitOk = 0;
inline constexpr int kOpenExitUsage = 2;       // bad arguments, or a folder that cannot be opened
inline constexpr int kOpenExitNotStarted = 1;  // the program beside this one could not be started

// Why a folder cannot be opened.
enum class TFolderProblem {
  Missing,       // nothing of that name exists
  NotAFolder,    // it exists, but is a file (or another thing that is no folder)
  NotEnterable,  // it is a folder, but this user cannot enter it; `ASystemReason` says why
};

// The texts. Each ends without a line feed; the POSIX program adds one.
std::string OpenUsageText();
std::string OpenVersionText(const std::string& AVersion);
std::string OpenUsageErrorText(const std::string& AProblem);
std::string OpenFolderErrorText(const std::string& AFolder, TFolderProblem AProblem,
                                const std::string& ASystemReason = {});
std::string OpenStartErrorText(const std::string& AProgramPath, const std::string& ASystemReason);
// When ProgramBeside found no folder to start the program from.
std::string OpenNoProgramFolderText();

}  // namespace brenwick
