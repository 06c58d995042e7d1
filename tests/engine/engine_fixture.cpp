/*
 * Runs the engine against dictionary files in a temporary directory mapped as drive 0, reaching it
 * through spell_cmd. A test writes its files first, then calls init, then check or add. Lists that
 * come back are copied into strings and freed here, except the one add returns.
 */
#include "engine_fixture.h"

#include "dict_writer.h"

#include <cctype>
#include <cstring>

void EngineTest::SetUp() {
  headless_start();
  platform_map_drive(0, disk.path.c_str());
  dos_select_disk(0);
}

void EngineTest::TearDown() {
  // Armed heap and file failures are switched off first, so that SPELL_TERM does not run into
  // them.
  heap_fail_alloc(0);
  platform_fail_file_call(0);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  spell_use_personal_list(false);
}

void EngineTest::write_dicts(const std::vector<std::string>& fast,
                             const std::vector<std::string>& main, uint32_t block_size) {
  dict_options options;
  options.block_size = block_size;
  std::string error;
  // A failed assertion leaves only this helper; the calling test carries on.
  ASSERT_TRUE(write_dictionaries(disk.path, fast, main, options, error)) << error;
}

void EngineTest::write_hand(const std::vector<hand_letter>& fast,
                            const std::vector<hand_letter>& main) {
  hand_files f = hand_dictionary(fast), m = hand_dictionary(main);
  put("FASTDICT.IDX", f.index);
  put("FASTDICT.HUF", f.data);
  put("MAINDICT.IDX", m.index);
  put("MAINDICT.HUF", m.data);
  put("HUFFTREE.BIN", hand_tree_file());
}

void EngineTest::put(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(write_file(disk.file(name), bytes)) << name;
}

std::string EngineTest::get(const std::string& name) { return read_file(disk.file(name)); }

std::vector<std::string> names_of(list_node* list) {
  std::vector<std::string> out;
  for (list_node* n = list; n; n = n->link) out.push_back(n->value);
  free_list(list);
  return out;
}

std::vector<std::string> EngineTest::init() {
  return names_of(spell_cmd(SPELL_INIT, nullptr, nullptr, 0));
}

std::vector<std::string> EngineTest::check(const std::string& text, int16_t code) {
  text_ = text;
  char* first = text_.data();
  // Inclusive end: "teh" gives first + 2, and empty text gives an inverted range.
  char* last = first + text_.size() - 1;
  std::vector<std::string> out;
  list_node* misses = spell_cmd(code, first, last, 0);
  for (list_node* n = misses; n; n = n->link) {
    // A miss points into text_ with no terminator, so its end is found again by letters,
    // apostrophes and the length cap: 31 z's come out as 29 and 2.
    const char* p = n->value;
    const char* e = p;
    while (e <= last && e - p < max_word_len && (std::isalpha(static_cast<unsigned char>(*e)) || *e == '\'')) ++e;
    out.emplace_back(p, e);
  }
  free_list(misses);
  return out;
}

list_node* EngineTest::add(const std::string& word) {
  text_ = word;
  return spell_cmd(SPELL_ADD_USER, text_.data(), text_.data() + text_.size() - 1, 0);
}
