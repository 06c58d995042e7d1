// orthova-tables: writes a program disk's CHECKTBL.BIN, the batch checker's
// table of the disk's dictionaries, for programs to map at start instead of
// walking the dictionaries. The table is the one orthova-list builds in
// memory (resident_walk), serialised; the disk build runs this after the
// dictionaries are compiled.
#include "engine.h"
#include "headless.h"
#include "out_of_memory.h"
#include "platform.h"
#include "resident.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  install_out_of_memory_handler("orthova-tables");
  if (argc != 2) {
    std::fputs("usage: orthova-tables DIR\nWrites DIR/CHECKTBL.BIN from the dictionaries in DIR.\n", stderr);
    return 2;
  }
  namespace fs = std::filesystem;
  const std::string dir = argv[1];
  // SPELL_INIT makes a user dictionary where there is none, and the table
  // must hold no user's words: the disk is loaded from a scratch copy of its
  // dictionary files.
  std::error_code ec;
  fs::path scratch = fs::temp_directory_path(ec) / ("orthova-tables-" + std::to_string(::getpid()));
  fs::create_directories(scratch, ec);
  for (const char* name : check_table_sources)
    fs::copy_file(fs::path(dir) / name, scratch / name, fs::copy_options::overwrite_existing, ec);
  headless_start();
  platform_map_drive(0, scratch.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  bool ok = failed == nullptr && spell_error == spell_ok && resident_walk() && resident_loaded();
  free_list(failed);
  // Stamped with the checksum of the disk's own files, which the scratch
  // copies equal.
  if (ok) ok = resident_write(dir);
  resident_release();
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  fs::remove_all(scratch, ec);
  if (!ok) {
    std::fprintf(stderr, "orthova-tables: cannot make %s/%s\n", dir.c_str(), check_table_file);
    return 1;
  }
  return 0;
}
