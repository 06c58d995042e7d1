// Loading the dictionaries for a companion program, and what a failure
// names.
#include "dictionaries.h"

#include "engine.h"
#include "headless.h"
#include "platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Names the files behind a failed SPELL_INIT: the item names are the data
// files, so the index files are looked for as well.
void report_init_failure(const char* program, const std::string& dir, list_node* failed) {
  std::fprintf(stderr, "%s: cannot load the dictionaries of %s\n", program, dir.c_str());
  for (list_node* n = failed; n; n = n->link) {
    std::string item = n->value;
    std::vector<std::string> names{item};
    if (item.size() > 4 && item.compare(item.size() - 4, 4, ".HUF") == 0) names.push_back(item.substr(0, item.size() - 4) + ".IDX");
    bool named = false;
    for (const std::string& name : names) {
      uint8_t dta[128];
      dos_set_dta(dta);
      if (dos_find_first(name.c_str(), 0) != 0) {
        std::fprintf(stderr, "%s: %s/%s: missing%s\n", program, dir.c_str(), name.c_str(),
                     name == "USERDICT.TXT" ? " and cannot be created" : "");
        named = true;
      }
    }
    if (!named) {
      if (item == "memory_buf[]" || item == "comm_missp[]")
        std::fprintf(stderr, "%s: out of memory (%s)\n", program, item.c_str());
      else if (names.size() > 1)
        std::fprintf(stderr, "%s: %s/%s or %s: unreadable or not a dictionary file\n", program, dir.c_str(),
                     item.c_str(), names[1].c_str());
      else
        std::fprintf(stderr, "%s: %s/%s: unreadable or not a dictionary file\n", program, dir.c_str(), item.c_str());
    }
  }
}

}  // namespace


// A check or suggestion request that could not read the dictionary: those
// commands read only the main dictionary's data file.
void report_dictionary_failure(const char* program, const std::string& dir) {
  const char* why = spell_error == spell_open_failed ? "cannot be opened (missing or unreadable)"
                    : spell_error == spell_short_read ? "cannot be read (shorter than its index says: damaged)"
                                                      : "could not be closed";
  std::fprintf(stderr, "%s: %s/MAINDICT.HUF: %s\n", program, dir.c_str(), why);
}

// Maps drive A to the program disk (dict_dir, else the user's disk of the
// variant) and loads the engine. False with a message when that fails.
bool start_dictionaries(const char* program, const char* dict_dir, const english_variant& variant, std::string& dir) {
  headless_start();
  if (dict_dir) {
    struct stat st;
    if (stat(dict_dir, &st) != 0) {
      std::fprintf(stderr, "%s: %s: %s\n", program, dict_dir, std::strerror(errno));
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "%s: %s: not a directory\n", program, dict_dir);
      return false;
    }
    platform_map_drive(0, dict_dir);
  } else {
    char error[512];
    if (!platform_configure_from_environment(variant, error, sizeof error)) {
      std::fprintf(stderr, "%s: %s\n", program, error);
      return false;
    }
  }
  const char* mapped = platform_drive_directory(0);
  if (!mapped) {
    std::fprintf(stderr, "%s: no program disk: set ORTHOVA_DRIVE_A or give -d DIR\n", program);
    return false;
  }
  dir = mapped;
  dos_select_disk(0);
  // The user's words beyond USERDICT.TXT's 500 (and those it cannot hold)
  // are in PERSONAL.TXT, for every companion program.
  spell_use_personal_list(true);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (!failed && spell_error == spell_ok) return true;
  if (failed) {
    report_init_failure(program, dir, failed);
  } else {
    const char* why = spell_error == spell_short_read    ? "a dictionary file is shorter than its index says"
                      : spell_error == spell_short_write ? "USERDICT.TXT could not be written"
                      : spell_error == spell_close_failed ? "a dictionary file could not be closed"
                                                          : "a file could not be opened";
    std::fprintf(stderr, "%s: cannot load the dictionaries of %s: %s\n", program, dir.c_str(), why);
  }
  free_list(failed);
  return false;
}
