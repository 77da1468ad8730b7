/*
 * Holds the opener's logic that is the same on every platform. ReadOpenArguments reduces the
 * arguments to one TOpenRequest, and RepairQuotedRoot and ProgramBeside work on paths. The
 * remaining functions build the texts, each starting with kOpenProgramName; OpenUsageErrorText
 * puts OpenUsageText after a blank line.
 */
#include "shell/launcher/open_arguments.h"

namespace brenwick {

TOpenRequest ReadOpenArguments(const std::vector<std::string>& AArgs) {
  TOpenRequest request;
  bool help = false;
  bool version = false;
  // After "--" every argument is a folder, even "--help" or "-".
  bool optionsEnded = false;
  auto usageError = [](std::string problem) {
    TOpenRequest error;
    error.Action = TOpenAction::UsageError;
    error.Problem = std::move(problem);
    return error;
  };
  for (const std::string& arg : AArgs) {
    // An empty argument is not an option and is taken as a folder.
    if (!optionsEnded && !arg.empty() && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help") {
        help = true;
      } else if (arg == "--version") {
        version = true;
      } else {
        // The first bad argument ends the scan, so {"--help", "-x"} is a usage error, not help.
        return usageError("unknown option \"" + arg + "\"");
      }
      continue;
    }
    // For {"a", "b"} the problem reads: more than one folder: "a" and "b".
    if (request.HasFolder) return usageError("more than one folder: \"" + request.Folder + "\" and \"" + arg + "\"");
    request.HasFolder = true;
    request.Folder = arg;
  }
  // Help wins over version. Either one replaces Start even when a folder was given, and the folder
  // stays recorded in the request.
  if (help) {
    request.Action = TOpenAction::Help;
  } else if (version) {
    request.Action = TOpenAction::Version;
  }
  return request;
}

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsFullPath(const std::string& APath) {
#ifdef _WIN32
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // "C:\..." or a share, "\\server\...".
  if (APath.size() >= 3 && IsDriveLetter(APath[0]) && APath[1] == ':' && separator(APath[2])) return true;
  // Three separators in a row are not a share. A drive letter without a separator after the colon
  // is not a full path either.
  return APath.size() >= 3 && separator(APath[0]) && separator(APath[1]) && !separator(APath[2]);
#else
  return !APath.empty() && APath[0] == '/';
#endif
}

}  // namespace

std::string RepairQuotedRoot(const std::string& AFolder) {
  // For example, the three characters C, colon and double quote become C, colon and backslash.
  if (AFolder.size() == 3 && IsDriveLetter(AFolder[0]) && AFolder[1] == ':' && AFolder[2] == '"') {
    return AFolder.substr(0, 2) + "\\";
  }
  return AFolder;
}

std::string ProgramBeside(const std::string& AProgramFolder, const std::string& AName) {
  // An empty or relative folder yields the empty string; this includes the empty string the caller
  // passes when the system gave no folder.
  return IsFullPath(AProgramFolder) ? AProgramFolder + AName : std::string();
}

std::string OpenUsageText() {
  return std::string("Usage: ") + kOpenProgramName +
         " [FOLDER]\n"
         "Opens the workspace in FOLDER in Skelmar IDE: the program starts in that\n"
         "folder, as if it had been started there. Without FOLDER, the current folder.\n"
         "\n"
         "  --help      show this help and end\n"
         "  --version   show the version and end\n"
         "  --          what follows is the folder, even if its name begins with \"-\"";
}

std::string OpenVersionText(const std::string& AVersion) {
  return std::string(kOpenProgramName) + " (Skelmar IDE) " + AVersion;
}

std::string OpenUsageErrorText(const std::string& AProblem) {
  return std::string(kOpenProgramName) + ": " + AProblem + "\n\n" + OpenUsageText();
}

std::string OpenFolderErrorText(const std::string& AFolder, TFolderProblem AProblem,
                                const std::string& ASystemReason) {
  std::string why;
  switch (AProblem) {
    case TFolderProblem::Missing: why = "it does not exist."; break;
    case TFolderProblem::NotAFolder: why = "it is not a folder."; break;
    case TFolderProblem::NotEnterable:
      // An empty system reason is shown as "no reason given" rather than as empty parentheses.
      why = "it cannot be entered (" + (ASystemReason.empty() ? std::string("no reason given") : ASystemReason) +
            ").";
      break;
  }
  return std::string(kOpenProgramName) + ": cannot open the workspace folder \"" + AFolder + "\": " + why;
}

std::string OpenStartErrorText(const std::string& AProgramPath, const std::string& ASystemReason) {
  return std::string(kOpenProgramName) + ": cannot start \"" + AProgramPath + "\" (" + ASystemReason + ").";
}

std::string OpenNoProgramFolderText() {
  return std::string(kOpenProgramName) +
         ": cannot start Skelmar IDE: the system does not say which folder this program lies in, and the "
         "program is started only from there.";
}

}  // namespace brenwick
