// What the correction screen adds for a plain document: its key-help line,
// the numbered suggestions that a digit takes in one key, and the row that
// names the file and the line of the current word.
#include "correct.h"
#include "internal.h"

#include "document.h"
#include "screen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char plain_key_help_text[] =
    "F1:HELP F2/Esc:QUIT F3:LOOK-UP F4:OK F5:OK ALL F6:OK ALL & ADD F8:UNDO 1-9:PICK";

constexpr int16_t suggestion_row = 21;
constexpr int16_t place_row = 20;
constexpr int place_cells = 76;  // from column 2, leaving the rule's last two cells

char numbered[max_numbered][edit_field_size];
int numbered_count = 0;
int16_t numbered_left = 10;  // the first column, as LOOK-UP's area

}  // namespace

const char* key_help_line() { return doc_text_plain ? plain_key_help_text : key_help_text; }

void offer_numbered_suggestions(const char* word) {
  numbered_count = 0;
  // One byte in front, so that an empty range's last position (just before
  // the first) lies inside the buffer.
  char area[1 + edit_field_size] = {};
  char* copy = area + 1;
  std::memcpy(copy, word, edit_field_size - 1);
  const field_word measured = measure_field_word(copy, plain_lookup_bytes);
  numbered_left = static_cast<int16_t>(measured.cells + 2 < 10 ? 10 : measured.cells + 2);
  const int n = measured.looked_up;
  if (n == 0) return;
  if (check_program_disk(true) != 0) draw_correction_screen();
  list_node* list = look_up(spell_suggest_code(), copy, copy + n - 1, max_numbered);
  // "N word" and two blanks before the next: only the picks that fit whole
  // in the row are kept (a digit past them beeps).
  int col = numbered_left;
  for (const list_node* s = list; s != nullptr && numbered_count < max_numbered; s = s->link) {
    // A suggestion longer than the field is not offered: a digit takes a
    // suggestion whole.
    const size_t bytes = std::strlen(s->value);
    if (bytes > static_cast<size_t>(edit_max_chars)) continue;
    // Nor is one that the word's line cannot hold (ł in a Latin-1 line).
    if (cur_entry != nullptr && !fits_line_at(cur_entry->value, s->value)) continue;
    const int w = plain_text_cells(s->value, bytes);
    if (col + 2 + w > full_right + 1) break;
    char* slot = numbered[numbered_count];
    std::memset(slot, 0, edit_field_size);
    std::memcpy(slot, s->value, bytes);
    ++numbered_count;
    col += 2 + w + 2;
  }
  free_list_texts(list);
}

void draw_numbered_suggestions() {
  set_window(0, full_right, suggestion_row, suggestion_row);
  text_attr = attr_cyan;
  clear_window();
  int16_t col = numbered_left;
  for (int i = 0; i < numbered_count; ++i) {
    const int w = word_cells(numbered[i]);
    goto_xy(col, 0);
    text_attr = attr_yellow;
    put_char(static_cast<uint8_t>('1' + i));
    put_char(' ');
    text_attr = attr_cyan;
    print_word(numbered[i], -1);
    col = static_cast<int16_t>(col + 2 + w + 2);
  }
}

const char* numbered_suggestion(int n) {
  if (n < 1 || n > numbered_count) return nullptr;
  return numbered[n - 1];
}

void draw_place_row() {
  if (cur_entry == nullptr) return;
  char place[64];
  if (seg_file_count > 1)
    std::snprintf(place, sizeof place, " (file %d of %d), line %ld ", plain_file_index() + 1,
                  static_cast<int>(seg_file_count), static_cast<long>(plain_line_of(cur_entry->value)));
  else
    std::snprintf(place, sizeof place, ", line %ld ", static_cast<long>(plain_line_of(cur_entry->value)));
  set_window(0, full_right, 0, 23);
  draw_rule(place_row);
  goto_xy(2, place_row);
  text_attr = attr_cyan;
  // The name's UTF-8 characters as themselves (control characters and bytes
  // that are not UTF-8 as '?', never sent to the terminal); a name too long
  // for the row is cut so that the line and the rule's last cells stay.
  const char* name = plain_file_name();
  const int tail = static_cast<int>(std::strlen(place));
  put_char(' ');
  print_plain_text(name, std::strlen(name), place_cells - 1 - tail, '?');
  print_text(place, -1);
  text_attr = attr_grey;
}
