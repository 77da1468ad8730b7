// The current directory of the process: the workspace folder of a run.
#pragma once

#include <string>

namespace brenwick {

// The current directory as the system reports it, without a trailing
// separator except at the root ("/", or "D:\" on Windows); empty when the
// system does not tell.
std::string CurrentFolder();

}  // namespace brenwick
