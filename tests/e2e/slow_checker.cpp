// The checker on a slow drive, for the end-to-end tests: as orthova, but
// every read of ORTHOVA_TEST_SLOW_FILE (MAINDICT.HUF when unset) waits
// ORTHOVA_TEST_SLOW_MS milliseconds first (the platform's slow-file fault
// injection), so that loading or checking runs slowly enough to watch.
#include "platform.h"
#include "settings.h"
#include "shell.h"
#include "terminal.h"

#include <cstdio>
#include <cstdlib>

int main() {
  char error[512];
  platform_start(terminal_machine());
  if (!platform_configure_from_environment(english_variants[0], error, sizeof error)) {
    std::fprintf(stderr, "slow_checker: %s\n", error);
    return 1;
  }
  const char* ms = std::getenv("ORTHOVA_TEST_SLOW_MS");
  const char* file = std::getenv("ORTHOVA_TEST_SLOW_FILE");
  platform_slow_file_reads(file != nullptr ? file : "MAINDICT.HUF", ms != nullptr ? std::atol(ms) : 0);
  int status = 1;
  if (!terminal_open(error, sizeof error, &status)) {
    std::fprintf(stderr, "slow_checker: %s\n", error);
    return status;
  }
  program_entry();
}
