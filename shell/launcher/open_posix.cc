// skelmar-ide-open [FOLDER] on Linux: enters FOLDER, then replaces itself
// with the skelmar-ide that lies beside its own file (/proc/self/exe, links
// resolved), started with no arguments, so the program's start-up is the
// one it has when started in that folder. Without /proc it refuses: it
// starts the program only by its full path.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/launcher/open_arguments.h"
#include "shell/standalone_context.h"

namespace {

using namespace brenwick;

int Say(std::FILE* to, const std::string& text, int status) {
  std::fprintf(to, "%s\n", text.c_str());
  return status;
}

// Enters `folder`; on failure, says why on standard error.
bool Enter(const std::string& folder) {
  if (chdir(folder.c_str()) == 0) return true;
  const int error = errno;
  struct stat info {};
  TFolderProblem problem = TFolderProblem::NotEnterable;
  if (error == ENOENT) {
    problem = TFolderProblem::Missing;
  } else if (error == ENOTDIR) {
    // The name itself is a file, or one of the folders on its way is.
    problem = stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) ? TFolderProblem::NotAFolder
                                                                         : TFolderProblem::Missing;
  }
  Say(stderr, OpenFolderErrorText(folder, problem, std::strerror(error)), kOpenExitUsage);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const TOpenRequest request = ReadOpenArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (request.Action) {
    case TOpenAction::Help: return Say(stdout, OpenUsageText(), kOpenExitOk);
    case TOpenAction::Version: return Say(stdout, OpenVersionText(SKELMAR_VERSION), kOpenExitOk);
    case TOpenAction::UsageError: return Say(stderr, OpenUsageErrorText(request.Problem), kOpenExitUsage);
    case TOpenAction::Start: break;
  }
  // Found before the folder is entered: with no folder of its own to start
  // it from, a bare "skelmar-ide" would be whatever the folder being opened
  // holds under that name.
  const std::string program = ProgramBeside(ProgramFolder(), "skelmar-ide");
  if (program.empty()) return Say(stderr, OpenNoProgramFolderText(), kOpenExitNotStarted);
  if (request.HasFolder && !Enter(request.Folder)) return kOpenExitUsage;

  // Nothing of this process is left to the program but its current folder
  // and its environment; what it prints goes where this one's output went.
  std::fflush(nullptr);
  char* const programArgv[] = {const_cast<char*>(program.c_str()), nullptr};
  execv(program.c_str(), programArgv);
  return Say(stderr, OpenStartErrorText(program, std::strerror(errno)), kOpenExitNotStarted);
}
