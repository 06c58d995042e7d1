// The check pass: every word of a text range against the fast, user and main
// dictionaries, and the percentage line of the progress screen.
#include "dictionary.h"

#include "platform.h"
#include "screen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int16_t percent_row = 14;
constexpr int words_per_redraw = 25;

// What a check pass's range stands for on the percentage line.
struct progress_scale {
  size_t before = 0;
  size_t part = 0;
  size_t whole = 0;  // 0: the range itself
};
progress_scale scale;

// Whether the dictionaries accept word. A word beginning with an apostrophe
// has no letter slot and, like a word of irregular case, is asked of the user
// dictionary only.
// The user's own words: the user dictionary, then the personal list (only
// there when the program chose it).
bool user_accepts(const uint16_t* table, const char* word) {
  return user_find(table, word) || personal_find(word, std::strlen(word));
}

bool accepted(const char* word, const letter_index& fast, letter_index* main, int main_file,
              const tree_node* tree, const uint16_t* table) {
  if (latin_letter_at(word).length == 0 || !is_regular_case(word))
    return user_accepts(table, word);
  if (lookup_word(tree, slot_for(fast, word), word)) return true;
  if (user_accepts(table, word)) return true;
  if (!main) return false;
  letter_slot* slot = slot_for(*main, word);
  if (!slot) return false;
  slot->handle = main_file;
  return lookup_word(tree, slot, word);
}

}  // namespace

bool spell_user_accepts(const char* word) { return user_accepts(user_dict, word); }

void spell_progress_scale(size_t before, size_t part, size_t whole) { scale = {before, part, whole}; }

bool check_single_words(const letter_index& fast, letter_index* main, const char* main_name,
                        const tree_node* tree, const uint16_t* table, const char* const* words,
                        size_t count, bool* accepted_out) {
  int main_file = -1;
  if (main && count > 0) {
    main_file = dos_open(main_name, dos_access_read);
    if (main_file < 0) {
      spell_error = spell_open_failed;
      return false;
    }
  }
  for (size_t i = 0; i < count; ++i) accepted_out[i] = accepted(words[i], fast, main, main_file, tree, table);
  if (main_file >= 0) engine_close(main_file);
  return true;
}

list_node* check_range(const letter_index& fast, letter_index* main, const char* main_name,
                       const tree_node* tree, const uint16_t* table, char* first, char* last) {
  list_node* misses = nullptr;
  if (first > last) return misses;
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  int main_file = -1;
  if (main) {
    main_file = dos_open(main_name, dos_access_read);
    if (main_file < 0) {
      spell_error = spell_open_failed;
      return misses;
    }
  }
  uint16_t count = 0;
  while (start < last) {
    if (count != 0 && count % words_per_redraw == 0) show_percent(first, last, start);
    ++count;
    if (!accepted(word, fast, main, main_file, tree, table))
      misses = list_append(const_cast<char*>(start), misses);
    next_word(first, resume, last, word, &start, &resume);
  }
  if (main) engine_close(main_file);
  return misses;
}

void show_percent(const char* first, const char* last, const char* word_start) {
  // The range is an 8,704-byte buffer at most in the program, so the product
  // fits 32 bits there; 64 bits keep longer ranges right as well.
  long long percent = static_cast<long long>(word_start - first) * 100 / (last - first);
  if (scale.whole != 0) {
    const long long within = static_cast<long long>(scale.part) * (word_start - first) / (last - first);
    percent = (static_cast<long long>(scale.before) + within) * 100 / static_cast<long long>(scale.whole);
  }
  char text[40];
  std::snprintf(text, sizeof text, "PERCENT CHECKED:   %s",
                int_to_text(static_cast<int16_t>(percent)));
  goto_xy(0, percent_row);
  print_centred(text, percent_row);
}
