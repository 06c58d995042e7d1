// The orthova program: its command line, the real terminal as the PC, the
// machine's drive settings, then the checker itself.
#include "command_line.h"
#include "engine.h"
#include "platform.h"
#include "settings.h"
#include "shell.h"
#include "terminal.h"

#include <cstdio>

int main(int argc, char** argv) {
  program_options options;
  switch (parse_program_options(argc, argv, options, stdout, stderr)) {
    case parse_outcome::run: break;
    case parse_outcome::exit_ok: return 0;
    case parse_outcome::exit_usage: return exit_usage_status;
  }
  char error[512];
  suggester kind = suggester::classic;
  if (!choose_suggester(options.suggestions.c_str(), suggester::classic, kind, error, sizeof error)) {
    std::fprintf(stderr, "orthova: %s\n", error);
    return exit_usage_status;
  }
  spell_choose_suggester(kind);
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
