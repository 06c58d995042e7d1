// The orthova program: its command line and the files it names (refused
// before the screen opens), the real terminal as the PC, the machine's drive
// settings, then the checker itself.
#include "command_line.h"
#include "document.h"
#include "engine.h"
#include "out_of_memory.h"
#include "platform.h"
#include "settings.h"
#include "shell.h"
#include "terminal.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// After the screen has closed (the terminal's own restore runs first, from
// the machine's terminate), a finished plain document's summary goes to
// standard output, one line a file.
void print_plain_summary() {
  const char* summary = plain_summary();
  if (summary != nullptr) std::fputs(summary, stdout);
}

}  // namespace

int main(int argc, char** argv) {
  install_out_of_memory_handler("orthova");
  program_options options;
  switch (parse_program_options(argc, argv, options, stdout, stderr)) {
    case parse_outcome::run: break;
    case parse_outcome::exit_ok: return 0;
    case parse_outcome::exit_usage: return exit_usage_status;
  }
  char error[512];
  const english_variant* variant = choose_english_variant(options.variant.c_str(), error, sizeof error);
  if (variant == nullptr) {
    std::fprintf(stderr, "orthova: %s\n", error);
    return exit_usage_status;
  }
  // Plain files get the extended suggester unless told otherwise: its first
  // suggestion is the right one far more often, which is what makes the
  // numbered picks on the correction screen worth their key.
  suggester fallback = options.files.empty() ? suggester::classic : suggester::extended;
  suggester kind = fallback;
  if (!choose_suggester(options.suggestions.c_str(), fallback, kind, error, sizeof error)) {
    std::fprintf(stderr, "orthova: %s\n", error);
    return exit_usage_status;
  }
  spell_choose_suggester(kind);
  if (!options.files.empty()) {
    std::vector<const char*> paths;
    for (const std::string& f : options.files) paths.push_back(f.c_str());
    // --mode was checked when it was parsed.
    format_choice forced;
    const bool mode_given = !options.mode.empty() && format_named(options.mode, forced);
    if (mode_given && forced.mode == text_mode::code && options.mode == "code" && paths.size() > 0)
      forced.language = code_language_for_path(paths[0]);
    format_options format{options.skip_quoted};
    if (!open_plain_document(paths.data(), static_cast<int>(paths.size()), error, sizeof error,
                             mode_given ? &forced : nullptr, format)) {
      std::fprintf(stderr, "orthova: %s\n", error);
      return exit_status_refused;
    }
    std::atexit(print_plain_summary);
    terminal_set_suspend_key(true);
  }
  platform_start(terminal_machine());
  if (!platform_configure_from_environment(*variant, error, sizeof error)) {
    std::fprintf(stderr, "orthova: %s\n", error);
    return 1;
  }
  int status = 1;
  if (!terminal_open(error, sizeof error, &status)) {
    std::fprintf(stderr, "orthova: %s\n", error);
    return status;
  }
  program_entry();
}
