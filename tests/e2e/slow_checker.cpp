// The checker on a slow drive, for the end-to-end tests: as orthova, but
// every read of MAINDICT.HUF waits ORTHOVA_TEST_SLOW_MS milliseconds first
// (the platform's slow-file fault injection), so that the check pass runs
// slowly enough to watch.
#include "platform.h"
#include "settings.h"
#include "shell.h"
#include "terminal.h"

#include <cstdio>
#include <cstdlib>

int main() {
  char error[512];
  platform_start(terminal_machine());
  if (!platform_configure_from_environment(ORTHOVA_DISK_DIR, error, sizeof error)) {
    std::fprintf(stderr, "slow_checker: %s\n", error);
    return 1;
  }
  const char* ms = std::getenv("ORTHOVA_TEST_SLOW_MS");
  platform_slow_file_reads("MAINDICT.HUF", ms != nullptr ? std::atol(ms) : 0);
  int status = 1;
  if (!terminal_open(error, sizeof error, &status)) {
    std::fprintf(stderr, "slow_checker: %s\n", error);
    return status;
  }
  program_entry();
}
