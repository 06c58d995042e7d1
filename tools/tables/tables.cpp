// orthova-tables: writes a program disk's CHECKTBL.BIN, the batch checker's
// table of the disk's dictionaries, and SUGGIDX.BIN, the extended
// suggester's index with its sound-alike buckets and levels (and the
// exact-form table's index beside it), for programs to
// read at start instead of walking the dictionaries. Each is what the
// programs build in memory (resident_walk, the engine's own index build),
// serialised; the disk build runs this after the dictionaries and
// WORDLVL.BIN are made.
#include "engine.h"
#include "exact_forms.h"
#include "extended_cmd.h"
#include "headless.h"
#include "index_file.h"
#include "out_of_memory.h"
#include "platform.h"
#include "resident.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  install_out_of_memory_handler("orthova-tables");
  if (argc != 2) {
    std::fputs("usage: orthova-tables DIR\nWrites DIR/CHECKTBL.BIN and DIR/SUGGIDX.BIN from the dictionaries and\n"
               "WORDLVL.BIN in DIR.\n", stderr);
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
  for (const char* name : extended_index_sources)
    fs::copy_file(fs::path(dir) / name, scratch / name, fs::copy_options::overwrite_existing, ec);
  // The exact-form table, when the disk has one: SUGGIDX.BIN holds its index
  // too.
  if (fs::exists(fs::path(dir) / exact_form_file, ec))
    fs::copy_file(fs::path(dir) / exact_form_file, scratch / exact_form_file, fs::copy_options::overwrite_existing, ec);
  headless_start();
  spell_choose_suggester(suggester::extended);  // SPELL_INIT builds the index from the walks
  platform_map_drive(0, scratch.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  bool ok = failed == nullptr && spell_error == spell_ok && resident_walk() && resident_loaded();
  free_list(failed);
  // Stamped with the checksum of the disk's own files, which the scratch
  // copies equal.
  if (ok) ok = resident_write(dir);
  uint64_t sources = 0;
  ok = ok && engine_extended_index().built &&
       checksum_disk_files(extended_index_sources, std::size(extended_index_sources), sources);
  if (ok) {
    extended_index index = engine_extended_index();
    add_sound_buckets(index);
    std::vector<uint8_t> bytes =
        encode_extended_index(index, sources, engine_exact_index(), exact_forms_checksum());
    const fs::path out = fs::path(dir) / extended_index_file;
    const fs::path part = out.string() + ".part";
    std::ofstream o(part, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    o.close();
    ok = o.good();
    if (ok) fs::rename(part, out, ec);
    ok = ok && !ec;
    if (!ok) fs::remove(part, ec);
  }
  resident_release();
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  fs::remove_all(scratch, ec);
  if (!ok) {
    std::fprintf(stderr, "orthova-tables: cannot make %s/%s and %s\n", dir.c_str(), check_table_file,
                 extended_index_file);
    return 1;
  }
  return 0;
}
