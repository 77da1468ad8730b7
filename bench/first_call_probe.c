/* Stands in for the tool in the window benchmark: appends its arguments and
 * the monotonic clock at its start, in nanoseconds, as one line to the file
 * named by SKELMAR_BENCH_PROBE_LOG, and prints nothing. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* path = getenv("SKELMAR_BENCH_PROBE_LOG");
  if (!path) return 0;
  char line[512];
  int n = 0;
  for (int i = 1; i < argc && n < 400; ++i) n += snprintf(line + n, sizeof line - n, "%s%s", i > 1 ? " " : "", argv[i]);
  n += snprintf(line + n, sizeof line - n, "\t%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  ssize_t written = write(fd, line, (size_t)n);
  (void)written;
  close(fd);
  return 0;
}
