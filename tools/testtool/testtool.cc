// Placeholder test tool: prints its arguments.
#include <cstdio>

#include "tools/testtool/scenario_mode.h"

int main(int argc, char** argv) {
  if (int status = 0; RunScenarioMode(argc, argv, status)) return status;
  for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
  return 0;
}
