// The orthova program: the real terminal as the PC, the machine's drive
// settings, then the checker itself, which reads no command line.
#include "platform.h"
#include "settings.h"
#include "shell.h"
#include "terminal.h"

#include <cstdio>

int main() {
  char error[512];
  platform_start(terminal_machine());
  if (!platform_configure_from_environment(ORTHOVA_DISK_DIR, error, sizeof error)) {
    std::fprintf(stderr, "orthova: %s\n", error);
    return 1;
  }
  if (!terminal_open(error, sizeof error)) {
    std::fprintf(stderr, "orthova: %s\n", error);
    return 1;
  }
  program_entry();
}
