/*
 * Starts the spelling engine over freshly written dictionaries and copies its linked lists into
 * string vectors that tests can compare; load comes before suggest, and the destructor ends the
 * engine.
 */
#include "engine_fixture.h"

#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "suggest.h"

#include <cstring>

bool engine_fixture::load(const std::vector<std::string>& main_words, uint32_t block_size,
                          std::string& error) {
  std::vector<std::string> words = main_words;
  words.push_back("aa");
  words.push_back("zz");
  dict_options options;
  options.block_size = block_size;
  if (!write_dictionaries(disk.path, {"aa", "zz"}, words, options, error)) return false;
  headless_start();
  // The drive is mapped and selected before SPELL_INIT, once the dictionaries are on the disk.
  platform_map_drive(0, disk.path.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failed != nullptr || spell_error != spell_ok) {
    error = std::string("SPELL_INIT failed: ") + (failed ? failed->value : "") + " error " +
            std::to_string(spell_error);
    free_list(failed);
    return false;
  }
  loaded = true;
  return true;
}

engine_fixture::~engine_fixture() {
  if (loaded) spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
}

std::vector<std::string> suggest(const char* word, int count) {
  char field[31] = {};
  // At most 30 characters are copied, so the zeroed 31st byte still ends a longer word.
  std::strncpy(field, word, 30);
  size_t n = std::strlen(field);
  // The third argument points at the last character: field + 3 for "cabs", field itself for an
  // empty word.
  list_node* list = spell_cmd(SPELL_SUGGEST, field, field + (n > 0 ? n - 1 : 0),
                              static_cast<int16_t>(count));
  std::vector<std::string> out;
  for (list_node* s = list; s != nullptr; s = s->link) out.emplace_back(s->value);
  free_list_texts(list);
  return out;
}

std::vector<std::string> candidate_words(const candidate* list) {
  std::vector<std::string> out;
  // The end node, whose next is null, is left out of the result.
  for (const candidate* c = list; c != nullptr && c->next != nullptr; c = c->next)
    out.emplace_back(c->word);
  return out;
}
