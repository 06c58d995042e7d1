// OK, OK ALL and OK ALL & ADD TO DICT. behind the correction loop: replacing
// a word in text_buf, moving the rest of the text and the later entries, the
// capacity limit of text_buf, and the document's replace-all pairs.
#include "correct.h"
#include "internal.h"

#include "document.h"
#include "screen.h"
#include "text.h"
#include "words.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Releases one entry that has already been unlinked from its list.
void release_entry(list_node* e) {
  e->link = nullptr;
  free_list(e);
}

char* heap_copy(const char* text) {
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(heap_alloc(n + 1));
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

bool make_room(int distance, char* pos) {
  long length = text_end - text_start + 1;
  if (length + distance >= text_buf_size) {
    memory_notice();
    return false;
  }
  long count = text_end + 1 - pos;
  if (count > 0) std::memmove(pos + distance, pos, static_cast<size_t>(count));
  text_end += distance;
  if (distance < 0) std::memset(text_end + 1, 0, static_cast<size_t>(-distance));
  shift_checked_ranges(pos, distance);
  return true;
}

void shift_entries(int distance, list_node* e) {
  for (; e != nullptr; e = e->link) e->value += distance;
}

bool replace_one(const char* word, list_node* entry) {
  char* at = entry->value;
  int old_length = replaced_length(at);
  // A plain file keeps the writer's apostrophes (world's for wrold’s is
  // written world’s); the field always shows them as '.
  std::string written = doc_text_plain
      ? keep_writers_apostrophes(std::string_view(at, static_cast<size_t>(old_length)), word)
      : std::string(word);
  // A Latin-1 line gets its correction in Latin-1, never a UTF-8 sequence
  // that would make the rest of the line read as broken UTF-8.
  if (latin1_line_at(at) && !utf8_as_latin1(written, &written)) {
    show_message_line("The word cannot be written in this line's encoding (Latin-1): the text is unchanged.");
    return false;
  }
  int new_length = static_cast<int>(written.size());
  int distance = new_length - old_length;

  char old_word[edit_field_size];
  take_current_word(old_word, entry);
  bool changed = distance != 0 || std::strcmp(word, old_word) != 0;
  if (changed) seg_changed = true;

  char* old_end = at + old_length;
  if (!make_room(distance, old_end)) return false;
  std::memcpy(at, written.data(), static_cast<size_t>(new_length));
  if (changed) ++words_corrected;

  // An entry whose word began inside the replaced text has lost its word:
  // shifting it would point into the new word or, for a shorter one, before
  // it. Such entries follow this one directly, as the list is in text order.
  while (entry->link != nullptr && entry->link->value < old_end) {
    list_node* gone = entry->link;
    entry->link = gone->link;
    release_entry(gone);
  }
  shift_entries(distance, entry->link);
  return true;
}

bool same_word_case(const char* old_word, const char* later_word) {
  if (word_cmp_nocase(old_word, later_word) != 0) return false;
  if (is_all_caps(later_word) && !is_all_caps(old_word)) return false;
  if (is_capitalised(later_word) && is_all_lower(old_word)) return false;
  return true;
}

void replace_matching(const char* old_word, const char* replacement, list_node* e, list_node* prev) {
  // An unchanged word is accepted as it stands: the later matches are
  // passed over, never written over (which would give them its case).
  bool unchanged = std::strcmp(replacement, old_word) == 0;
  while (e != nullptr) {
    char later[edit_field_size];
    take_current_word(later, e);
    // A later place in a Latin-1 line that cannot hold the replacement
    // keeps its word, and is offered as any other.
    if (!same_word_case(old_word, later) || (!unchanged && !fits_line_at(e->value, replacement))) {
      prev = e;
      e = e->link;
      continue;
    }
    if (!unchanged && !replace_one(replacement, e)) return;
    if (e == cur_entry) {
      cur_entry = e->link;
      release_entry(e);
      e = prev = cur_entry;
    } else {
      prev->link = e->link;
      release_entry(e);
      e = prev->link;
    }
  }
}

void replace_all(const char* word, list_node* entry) {
  char old_word[edit_field_size];
  take_current_word(old_word, entry);
  if (!replace_one(word, entry)) return;
  remember_pair(old_word, word);
  replace_matching(old_word, word, entry->link, entry);
}

void apply_replace_list() {
  for (const pair_record* r = replace_list; r != nullptr; r = r->link)
    replace_matching(r->first, r->second, cur_entry, cur_entry);
}

void remember_pair(const char* old_word, const char* replacement) {
  auto* record = static_cast<pair_record*>(heap_alloc(sizeof(pair_record)));
  char* first = heap_copy(old_word);
  char* second = heap_copy(replacement);
  if (record == nullptr || first == nullptr || second == nullptr) {
    if (second != nullptr) heap_free(second);
    if (first != nullptr) heap_free(first);
    if (record != nullptr) heap_free(record);
    memory_notice();
    return;
  }
  record->first = first;
  record->second = second;
  record->link = nullptr;
  if (replace_list == nullptr) {
    replace_list = record;
  } else {
    pair_record* last = replace_list;
    while (last->link != nullptr) last = last->link;
    last->link = record;
  }
}

bool memory_notice_held = false;

void memory_notice() {
  if (memory_notice_held) return;
  set_window(0, full_right, 21, 23);
  clear_window();
  text_attr = attr_yellow;
  print_text("Text buffer memory limit exceeded.\nPress any key to continue.", -1);
  // A plain document's Ctrl-C leaves the program from the notice too.
  if (read_key() == key_ctrl_c && doc_text_plain) menu_request = true;
  clear_window();
}
