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

// The keys that decide whether a lookup chooses a block for a word: the
// word must sort after low (when there is one) and not after high (when
// there is one). For block j of a table: after the first key when the table
// is the second, after every key of records 1 to j, and not after record
// j+1's key (unless it is the end record) nor, in the first table, after
// the first key.
struct block_bounds {
  const char* low = nullptr;
  const char* high = nullptr;
};

const char* greater_key(const char* a, const char* b) {
  if (!a) return b;
  return word_cmp_folded(b, a) > 0 ? b : a;
}

const char* lesser_key(const char* a, const char* b) {
  if (!a) return b;
  return word_cmp_folded(b, a) < 0 ? b : a;
}

// Walks one block; false when it could not be read. A lookup stops at the
// first word of its length that does not sort before it, so a word decides
// only when it sorts after every earlier word of its length in the block.
// greatest holds those per length; most blocks ascend, so the greatest word
// of any length so far settles most words with one comparison, and what it
// was found to satisfy of the bounds holds for any word after it.
bool walk_block(const letter_index& index, letter_slot* slot, const index_entry* entry,
                const block_bounds& bounds, walk_visit visit, void* context) {
  bit_reader* reader = open_block(slot, entry);
  if (!reader) return false;
  char greatest[word_buf_size][word_buf_size];
  bool seen[word_buf_size] = {};
  char top[word_buf_size] = {};  // the greatest word so far
  bool have_top = false, top_after_low = false, top_after_high = false;
  char word[word_buf_size] = {};
  int n;
  while ((n = decode_word(huff_tree, reader, word)) > 0) {
    bool above_all = !have_top || word_cmp_folded(word, top) > 0;
    bool after_earlier = above_all || !seen[n] || word_cmp_folded(word, greatest[n]) > 0;
    bool after_low = !bounds.low || (above_all && top_after_low) || word_cmp_folded(word, bounds.low) > 0;
    bool after_high = bounds.high && ((above_all && top_after_high) || word_cmp_folded(word, bounds.high) > 0);
    bool decides = after_earlier && after_low && !after_high && slot_for(index, word) == slot;
    if (after_earlier) {
      std::memcpy(greatest[n], word, static_cast<size_t>(n) + 1);
      seen[n] = true;
    }
    if (above_all) {
      std::memcpy(top, word, static_cast<size_t>(n) + 1);
      have_top = true;
      top_after_low = after_low;
      top_after_high = after_high;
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
  const bool second = table == slot->second_table;
  const char* keys_low = nullptr;  // the greatest key of records 1 to j
  for (uint16_t j = 0; j + 1 < count; ++j) {
    if (j > 0) keys_low = greater_key(keys_low, table[j].key);
    block_bounds bounds;
    bounds.low = second ? greater_key(keys_low, slot->first_key) : keys_low;
    const char* next = table[j + 1].key != end_key ? table[j + 1].key : nullptr;
    bounds.high = second ? next : next ? lesser_key(next, slot->first_key) : slot->first_key;
    if (!walk_block(index, slot, table + j, bounds, visit, context)) all = false;
  }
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
