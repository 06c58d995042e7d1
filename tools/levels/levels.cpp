// orthova-levels: writes a program disk's WORDLVL.BIN, the size level of
// each of its words, for the extended suggester's prior. The words are the
// disk's own, as the engine walks them (so the file is in the order the
// program reads it); a word's level is the lowest level of the lists that
// hold it, ignoring case, a list's level being the number that ends its name
// (scowl's english-words.35 is level 35). Words no list holds get none.
#include "extended_cmd.h"
#include "headless.h"
#include "out_of_memory.h"
#include "platform.h"
#include "suggest_extended.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const char usage_text[] =
    "usage: orthova-levels DIR LIST...\n"
    "Writes DIR/WORDLVL.BIN from the dictionaries in DIR and the word lists\n"
    "(one word a line, the level the number after the name's last dot).\n";

std::string folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return s;
}

int level_of_name(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return -1;
  char* end = nullptr;
  long v = std::strtol(path.c_str() + dot + 1, &end, 10);
  if (end == path.c_str() + dot + 1 || *end != 0 || v < 2 || v > 255) return -1;
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  install_out_of_memory_handler("orthova-levels");
  if (argc < 3) {
    std::fputs(usage_text, stderr);
    return 2;
  }
  namespace fs = std::filesystem;
  const std::string dir = argv[1];
  std::unordered_map<std::string, uint8_t> levels;
  for (int i = 2; i < argc; ++i) {
    int level = level_of_name(argv[i]);
    if (level < 0) {
      std::fprintf(stderr, "orthova-levels: %s: no level at the end of the name\n", argv[i]);
      return 2;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "orthova-levels: cannot read %s\n", argv[i]);
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto [it, fresh] = levels.try_emplace(folded(line), static_cast<uint8_t>(level));
      if (!fresh && level < it->second) it->second = static_cast<uint8_t>(level);
    }
  }
  // SPELL_INIT makes a user dictionary where there is none: the disk is
  // loaded from a scratch copy of its dictionary files.
  std::error_code ec;
  fs::path scratch = fs::temp_directory_path(ec) / ("orthova-levels-" + std::to_string(::getpid()));
  fs::create_directories(scratch, ec);
  for (const char* name : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"})
    fs::copy_file(fs::path(dir) / name, scratch / name, fs::copy_options::overwrite_existing, ec);
  headless_start();
  platform_map_drive(0, scratch.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  bool loaded = failed == nullptr && spell_error == spell_ok;
  free_list(failed);
  extended_index index;
  if (loaded) build_from_walks(index);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  fs::remove_all(scratch, ec);
  if (!loaded || index.count == 0) {
    std::fprintf(stderr, "orthova-levels: the engine could not load the dictionaries of %s\n", dir.c_str());
    return 1;
  }
  size_t known = 0;
  const char* key = index.keys.data();
  for (size_t i = 0; i < index.count; ++i, key += std::strlen(key) + 1) {
    auto it = levels.find(key);
    index.level.writable()[i] = it == levels.end() ? level_unknown : it->second;
    known += it != levels.end();
  }
  std::vector<uint8_t> file = encode_word_levels(index);
  fs::path out = fs::path(dir) / word_level_file;
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  o.close();
  if (!o) {
    std::fprintf(stderr, "orthova-levels: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("orthova-levels: %zu words, %zu with a level, %zu bytes\n", index.count, known, file.size());
  return 0;
}
