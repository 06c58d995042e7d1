// orthova-list: the batch checker. Checks files (or standard input) the way
// the program checks a document, load by load, over the same engine, and
// prints each misspelled occurrence on a line of its own.
#include "check_file.h"
#include "engine.h"
#include "headless.h"
#include "pipe.h"
#include "platform.h"
#include "settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char usage_text[] =
    "usage: orthova-list [-d DIR] [--offsets] [FILE ...]\n"
    "       orthova-list -a [-d DIR] [FILE ...]\n"
    "\n"
    "Checks each FILE (standard input when there is none, or for '-') as the\n"
    "checker checks a document and prints every misspelled word, one a line, in\n"
    "text order. Text after an end-of-file byte (0x1A) is not checked.\n"
    "With -a, speaks the pipe protocol of other checkers instead: a banner, then\n"
    "for each input line a result line per word and an empty line.\n"
    "\n"
    "  -a, --pipe          the pipe protocol (^TEXT, *WORD adds to the user\n"
    "                      dictionary, @WORD accepts for the session, # saves)\n"
    "  -d, --dict-dir DIR  the program disk holding the dictionaries (default: your\n"
    "                      program disk, or ORTHOVA_DRIVE_A when it is set)\n"
    "      --offsets       put the word's byte offset in its file before it; with\n"
    "                      several files, the file's name before that\n"
    "      --suggestions KIND  classic or extended suggestions for -a (default:\n"
    "                      ORTHOVA_SUGGESTIONS, else extended)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Exit status: 0 when every file was checked, 1 when a file or the\n"
    "dictionaries could not be read, 2 for a usage error.\n";

constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

int usage_error(const char* message, const char* arg) {
  std::fprintf(stderr, "orthova-list: %s%s%s\n", message, arg ? " " : "", arg ? arg : "");
  std::fprintf(stderr, "Try 'orthova-list --help' for more information.\n");
  return exit_usage;
}

// Names the files behind a failed SPELL_INIT: the item names are the data
// files, so the index files are looked for as well.
void report_init_failure(const std::string& dir, list_node* failed) {
  std::fprintf(stderr, "orthova-list: cannot load the dictionaries of %s\n", dir.c_str());
  for (list_node* n = failed; n; n = n->link) {
    std::string item = n->value;
    std::vector<std::string> names{item};
    if (item.size() > 4 && item.compare(item.size() - 4, 4, ".HUF") == 0) names.push_back(item.substr(0, item.size() - 4) + ".IDX");
    bool named = false;
    for (const std::string& name : names) {
      uint8_t dta[128];
      dos_set_dta(dta);
      if (dos_find_first(name.c_str(), 0) != 0) {
        std::fprintf(stderr, "orthova-list: %s/%s: missing%s\n", dir.c_str(), name.c_str(),
                     name == "USERDICT.TXT" ? " and cannot be created" : "");
        named = true;
      }
    }
    if (!named) {
      if (item == "memory_buf[]" || item == "comm_missp[]")
        std::fprintf(stderr, "orthova-list: out of memory (%s)\n", item.c_str());
      else if (names.size() > 1)
        std::fprintf(stderr, "orthova-list: %s/%s or %s: unreadable or not a dictionary file\n", dir.c_str(),
                     item.c_str(), names[1].c_str());
      else
        std::fprintf(stderr, "orthova-list: %s/%s: unreadable or not a dictionary file\n", dir.c_str(), item.c_str());
    }
  }
}

// Maps drive A to the program disk and loads the engine. False with a
// message when that fails.
bool start_engine(const char* dict_dir, std::string& dir) {
  headless_start();
  if (dict_dir) {
    struct stat st;
    if (stat(dict_dir, &st) != 0) {
      std::fprintf(stderr, "orthova-list: %s: %s\n", dict_dir, std::strerror(errno));
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "orthova-list: %s: not a directory\n", dict_dir);
      return false;
    }
    platform_map_drive(0, dict_dir);
  } else {
    char error[512];
    if (!platform_configure_from_environment(ORTHOVA_DISK_DIR, error, sizeof error)) {
      std::fprintf(stderr, "orthova-list: %s\n", error);
      return false;
    }
  }
  const char* mapped = platform_drive_directory(0);
  if (!mapped) {
    std::fprintf(stderr, "orthova-list: no program disk: set ORTHOVA_DRIVE_A or give -d DIR\n");
    return false;
  }
  dir = mapped;
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (!failed && spell_error == spell_ok) return true;
  if (failed) {
    report_init_failure(dir, failed);
  } else {
    const char* why = spell_error == spell_short_read    ? "a dictionary file is shorter than its index says"
                      : spell_error == spell_short_write ? "USERDICT.TXT could not be written"
                      : spell_error == spell_close_failed ? "a dictionary file could not be closed"
                                                          : "a file could not be opened";
    std::fprintf(stderr, "orthova-list: cannot load the dictionaries of %s: %s\n", dir.c_str(), why);
  }
  free_list(failed);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dict_dir = nullptr;
  const char* suggestions = nullptr;
  list_options options;
  std::vector<std::string> files;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (only_files || a == "-" || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      only_files = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(usage_text, stdout);
      return exit_ok;
    } else if (a == "-a" || a == "--pipe") {
      options.pipe = true;
    } else if (a == "--offsets") {
      options.offsets = true;
    } else if (a == "-d" || a == "--dict-dir") {
      if (i + 1 >= argc) return usage_error("option needs a directory:", argv[i]);
      dict_dir = argv[++i];
    } else if (a == "--suggestions") {
      if (i + 1 >= argc) return usage_error("option needs a value:", argv[i]);
      suggestions = argv[++i];
    } else if (a.rfind("--suggestions=", 0) == 0) {
      suggestions = argv[i] + std::strlen("--suggestions=");
    } else if (a.rfind("--dict-dir=", 0) == 0) {
      dict_dir = argv[i] + std::strlen("--dict-dir=");
    } else {
      return usage_error("unknown option", argv[i]);
    }
  }
  if (files.empty()) files.push_back("-");
  if (options.pipe && options.offsets) return usage_error("--offsets has no meaning with -a", nullptr);
  options.show_names = options.offsets && files.size() > 1;

  // Only the pipe protocol suggests: the extended suggester's index is built
  // for it alone.
  suggester kind = suggester::extended;
  char choice_error[160];
  if (!choose_suggester(suggestions, suggester::extended, kind, choice_error, sizeof choice_error))
    return usage_error(choice_error, nullptr);
  spell_choose_suggester(options.pipe ? kind : suggester::classic);

  std::string dir;
  if (!start_engine(dict_dir, dir)) return exit_failed;
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  if (options.pipe) pipe_banner(stdout);

  int status = exit_ok;
  for (const std::string& f : files) {
    const bool is_stdin = f == "-";
    const std::string shown = is_stdin ? "(standard input)" : f;
    std::FILE* file = is_stdin ? stdin : std::fopen(f.c_str(), "rb");
    bool ok = file && (options.pipe ? pipe_serve(file, stdout) : check_file(shown, file, options, stdout));
    if (!ok) {
      std::fprintf(stderr, "orthova-list: %s: %s\n", is_stdin ? "standard input" : f.c_str(), std::strerror(errno));
      status = exit_failed;
    }
    if (file && !is_stdin) std::fclose(file);
  }
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "orthova-list: cannot write the list: %s\n", std::strerror(errno));
    status = exit_failed;
  }
  return status;
}
