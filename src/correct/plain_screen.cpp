// What the correction screen adds for a plain document: its key-help line,
// the numbered suggestions that a digit takes in one key, and the row that
// names the file and the line of the current word.
#include "correct.h"
#include "internal.h"

#include "cp437.h"
#include "document.h"
#include "screen.h"
#include "text.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char plain_key_help_text[] =
    "F1:HELP F2/Esc:QUIT F3:LOOK-UP F4:OK F5:OK ALL F6:OK ALL & ADD F8:UNDO 1-9:PICK";

constexpr int max_lookup = 16;  // characters looked up, as LOOK-UP does
constexpr int16_t suggestion_row = 21;
constexpr int16_t place_row = 20;

char numbered[max_numbered][edit_field_size];
int numbered_count = 0;
int16_t numbered_left = 10;  // the first column, as LOOK-UP's area

// The columns a suggestion takes: one a character (another language's
// disk spells its words in UTF-8; each of their letters is one column).
int columns_of(const char* word, int bytes) {
  int columns = 0;
  for (int i = 0; i < bytes; ++i) columns += (static_cast<uint8_t>(word[i]) & 0xC0) != 0x80;
  return columns;
}

// Writes a suggestion character by character: a letter from 0x80 up as its
// code page glyph, or as itself outside the code page, never as the glyphs
// of its bytes.
void print_word(const char* word, int bytes) {
  const char* const limit = word + bytes;
  for (const char* p = word; p < limit;) {
    char32_t cp = 0;
    const int n = static_cast<uint8_t>(*p) < 0x80 ? 0 : utf8_sequence(p, limit, &cp);
    if (n <= 0) {
      put_char(static_cast<uint8_t>(*p++));
      continue;
    }
    const int code = cp437_code(cp);
    if (code >= 0) put_char(static_cast<uint8_t>(code));
    else put_unicode(cp);
    p += n;
  }
}

}  // namespace

const char* key_help_line() { return doc_text_plain ? plain_key_help_text : key_help_text; }

void offer_numbered_suggestions(const char* word) {
  numbered_count = 0;
  // One byte in front, so that an empty range's last position (just before
  // the first) lies inside the buffer.
  char area[1 + edit_field_size] = {};
  char* copy = area + 1;
  std::memcpy(copy, word, edit_field_size - 1);
  int length = word_length(copy, copy + edit_field_size - 1);
  numbered_left = static_cast<int16_t>(length + 2 < 10 ? 10 : length + 2);
  int n = length < max_lookup ? length : max_lookup;
  if (n == 0) return;
  if (check_program_disk(true) != 0) draw_correction_screen();
  list_node* list = look_up(spell_suggest_code(), copy, copy + n - 1, max_numbered);
  // "N word" and two blanks before the next: only the picks that fit whole
  // in the row are kept (a digit past them beeps).
  int col = numbered_left;
  for (const list_node* s = list; s != nullptr && numbered_count < max_numbered; s = s->link) {
    int w = static_cast<int>(strnlen(s->value, edit_max_chars));
    int columns = columns_of(s->value, w);
    if (col + 2 + columns > full_right + 1) break;
    char* slot = numbered[numbered_count];
    std::memset(slot, 0, edit_field_size);
    std::memcpy(slot, s->value, static_cast<size_t>(w));
    ++numbered_count;
    col += 2 + columns + 2;
  }
  free_list_texts(list);
}

void draw_numbered_suggestions() {
  set_window(0, full_right, suggestion_row, suggestion_row);
  text_attr = attr_cyan;
  clear_window();
  int16_t col = numbered_left;
  for (int i = 0; i < numbered_count; ++i) {
    int w = static_cast<int>(std::strlen(numbered[i]));
    goto_xy(col, 0);
    text_attr = attr_yellow;
    put_char(static_cast<uint8_t>('1' + i));
    put_char(' ');
    text_attr = attr_cyan;
    print_word(numbered[i], w);
    col = static_cast<int16_t>(col + 2 + columns_of(numbered[i], w) + 2);
  }
}

const char* numbered_suggestion(int n) {
  if (n < 1 || n > numbered_count) return nullptr;
  return numbered[n - 1];
}

void draw_place_row() {
  if (cur_entry == nullptr) return;
  char place[96];
  if (seg_file_count > 1)
    std::snprintf(place, sizeof place, " %s (file %d of %d), line %ld ", doc_name, plain_file_index() + 1,
                  static_cast<int>(seg_file_count), static_cast<long>(plain_line_of(cur_entry->value)));
  else
    std::snprintf(place, sizeof place, " %s, line %ld ", doc_name, static_cast<long>(plain_line_of(cur_entry->value)));
  set_window(0, full_right, 0, 23);
  draw_rule(place_row);
  goto_xy(2, place_row);
  text_attr = attr_cyan;
  // A name too long for the row keeps the rule's last cells.
  print_text(place, static_cast<int>(std::strlen(place)) > 76 ? 76 : -1);
  text_attr = attr_grey;
}
