// spell_walk: a loaded dictionary's words in order, each with its case form
// and whether a lookup decides on it.
#include "dictionary.h"

#include "platform.h"

#include <cstring>

namespace {

uint8_t form_of(const char* word) {
  if (is_all_caps(word)) return form_capitals;
  if (is_capitalised(word)) return form_capitalised;
  return form_any_case;
}

// Tracks, through one block, the greatest word of each length decoded so
// far: a lookup stops at the first word of its length that does not sort
// before it, so a later word decides only when it sorts after all of them.
struct block_walk {
  char greatest[word_buf_size][word_buf_size];
  bool seen[word_buf_size];
};

// Walks one block; false when it could not be read.
bool walk_block(const letter_index& index, letter_slot* slot, const index_entry* entry,
                walk_visit visit, void* context) {
  bit_reader* reader = open_block(slot, entry);
  if (!reader) return false;
  block_walk state;
  std::memset(state.seen, 0, sizeof state.seen);
  char word[word_buf_size] = {};
  int n;
  while ((n = decode_word(huff_tree, reader, word)) > 0) {
    bool after_earlier = !state.seen[n] || word_cmp_nocase(word, state.greatest[n]) > 0;
    bool decides = after_earlier && slot_for(index, word) == slot && find_block(slot, word) == entry;
    if (after_earlier) {
      std::memcpy(state.greatest[n], word, static_cast<size_t>(n) + 1);
      state.seen[n] = true;
    }
    visit(context, walk_word{word, static_cast<int16_t>(n), form_of(word), decides});
  }
  close_block(slot, reader);
  return true;
}

// Walks one table's blocks (every record but the end record).
bool walk_table(const letter_index& index, letter_slot* slot, const index_entry* table, uint16_t count,
                walk_visit visit, void* context) {
  bool all = true;
  for (uint16_t j = 0; j + 1 < count; ++j)
    if (!walk_block(index, slot, table + j, visit, context)) all = false;
  return all;
}

}  // namespace

bool form_accepts(uint8_t form, const char* text_word) {
  switch (form) {
    case form_capitals: return is_all_caps(text_word);
    case form_capitalised: return !is_all_lower(text_word);
    default: return true;
  }
}

int16_t spell_walk(int16_t dictionary, walk_visit visit, void* context) {
  spell_error = spell_ok;
  if (dictionary != walk_fast && dictionary != walk_main) return spell_ok;
  letter_index& index = dictionary == walk_fast ? fast_index : main_index;
  if (!huff_tree || !index[0]) return spell_ok;
  int file = -1;
  if (dictionary == walk_main) {
    file = dos_open("MAINDICT.HUF", dos_access_read);
    if (file < 0) return spell_error = spell_open_failed;
  }
  bool all = true;
  for (size_t i = 0; i < index.size(); ++i) {
    letter_slot* slot = index[i];
    if (i > 0 && slot == index[i - 1]) continue;
    slot->handle = file;
    if (!walk_table(index, slot, slot->first_table, slot->first_count, visit, context)) all = false;
    if (!walk_table(index, slot, slot->second_table, slot->second_count, visit, context)) all = false;
  }
  int16_t result = all ? spell_ok : spell_short_read;
  if (file >= 0 && !engine_close(file) && result == spell_ok) result = spell_close_failed;
  return spell_error = result;
}
