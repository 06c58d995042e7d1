// The one-line word editor of the correction screen: overwrite and insert
// mode, the marked cell that stands for the cursor, a plain document's
// selected word, and the beep for every key it cannot take.
#include "correct.h"
#include "internal.h"

#include "cp437.h"
#include "screen.h"
#include "text.h"

#include <cstring>

namespace {

struct editor {
  char* field;
  int max_chars;  // bytes the word may take
  int index;      // cursor byte index into the field, 0 to the word's length
  int16_t row;    // window row of the field
  bool insert;
  // A plain document's word is UTF-8: the cursor moves, and Del and
  // Backspace delete, by character (with its combining marks), each shown
  // as itself. The data disk's word is bytes, each one cell.
  bool plain;
  offered_field* offer;  // null: no selection (the data disk's field)
};

bool selected(const editor& ed) { return ed.offer != nullptr && ed.offer->selected; }

int length_of(const editor& ed) { return static_cast<int>(std::strlen(ed.field)); }

const char* field_limit(const editor& ed) { return ed.field + ed.max_chars + 1; }

// The bytes of the character at byte index at; 0 at the word's end.
int unit_at(const editor& ed, int at) {
  if (!ed.plain) return ed.field[at] == '\0' ? 0 : 1;
  return plain_unit_bytes(ed.field + at, field_limit(ed));
}

// The byte index of the character before the one at byte index at.
int unit_before(const editor& ed, int at) {
  int i = 0;
  for (int next = i + unit_at(ed, i); next < at && next > i; next = i + unit_at(ed, i)) i = next;
  return i;
}

// The screen column of byte index at.
int16_t column_of(const editor& ed, int at) {
  if (!ed.plain) return static_cast<int16_t>(at);
  int cells = 0;
  for (int i = 0; i < at;) {
    cells += plain_unit_cells(ed.field + i, field_limit(ed));
    i += unit_at(ed, i);
  }
  return static_cast<int16_t>(cells);
}

void draw_cell(const editor& ed, bool marked) {
  goto_xy(column_of(ed, ed.index), ed.row);
  text_attr = marked ? mark_attr() : attr_cyan;
  const char c = ed.field[ed.index];
  if (!ed.plain || c == '\0') {
    put_char_stay(c == '\0' ? ' ' : static_cast<uint8_t>(c));
  } else {
    const int16_t col = cur_col, row = cur_row;
    put_plain_unit(ed.field + ed.index, field_limit(ed), placeholder_cell);
    goto_xy(col, row);
  }
  text_attr = attr_cyan;
}

// The whole field from column 0: the word (in the selection attribute while
// selected), then the marked cursor cell.
void draw_field(const editor& ed) {
  text_attr = attr_cyan;
  clear_window();
  goto_xy(0, ed.row);
  text_attr = selected(ed) ? selected_attr() : attr_cyan;
  print_word(ed.field, -1);
  draw_cell(ed, true);
}

// A key that moves or deletes: the selection goes, the word stays, and the
// key then acts on it as on a field never selected.
void drop_selection(editor& ed) {
  if (!selected(ed)) return;
  ed.offer->selected = false;
  draw_field(ed);
}

// Rewrites the row from the cursor: blanks to the edge, then the rest of
// the word; the cursor comes back to its cell, which is marked.
void redraw_rest(const editor& ed) {
  goto_xy(column_of(ed, ed.index), ed.row);
  text_attr = attr_cyan;
  clear_to_eol();
  print_word(ed.field + ed.index, -1);
  draw_cell(ed, true);
}

void remove_at(editor& ed, int at) {
  const int n = length_of(ed);
  const int bytes = unit_at(ed, at);
  std::memmove(ed.field + at, ed.field + at + bytes, static_cast<size_t>(n - at - bytes));
  std::memset(ed.field + n - bytes, 0, static_cast<size_t>(bytes));
}

// Types one character, its n bytes (a plain document's letter from 0x80 up
// is its UTF-8), over the character under the cursor or, in insert mode,
// before it; a field that cannot take it beeps.
void type_bytes(editor& ed, const char* bytes, int n) {
  const int length = length_of(ed);
  // Overwriting takes out the character under the cursor (none at the end).
  const int taken = ed.insert ? 0 : unit_at(ed, ed.index);
  if (length - taken + n > ed.max_chars) {
    beep();
    return;
  }
  if (n == 1 && !ed.insert && taken <= 1 &&
      (!ed.plain || column_of(ed, ed.index + taken) == column_of(ed, ed.index) + 1)) {
    // One cell for one: the rest of the row stays as it is.
    goto_xy(column_of(ed, ed.index), ed.row);
    text_attr = attr_cyan;
    put_char(static_cast<uint8_t>(bytes[0]));
    ed.field[ed.index] = bytes[0];
  } else {
    std::memmove(ed.field + ed.index + n, ed.field + ed.index + taken,
                 static_cast<size_t>(length - ed.index - taken));
    std::memcpy(ed.field + ed.index, bytes, static_cast<size_t>(n));
    if (taken > n) std::memset(ed.field + length - taken + n, 0, static_cast<size_t>(taken - n));
    goto_xy(column_of(ed, ed.index), ed.row);
    text_attr = attr_cyan;
    clear_to_eol();
    print_word(ed.field + ed.index, -1);
  }
  ed.index += n;
  draw_cell(ed, true);
}

// A typed key from 128 up is a character the terminal sent, as its code
// page 437 code: a plain document's field takes a letter among them as
// its UTF-8 (é, ñ, ß); *n is 0 for any other.
void typed_letter(int16_t key, char* bytes, int* n) {
  *n = 0;
  if (key < 128 || key > 255) return;
  const char32_t cp = cp437_glyph(static_cast<uint8_t>(key));
  if (!is_high_letter(cp)) return;
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    *n = 2;
  } else {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    *n = 3;
  }
}

}  // namespace

void show_ins_indicator(bool insert_mode) {
  int16_t left = win_left, right = win_right, top = win_top, bottom = win_bottom;
  int16_t col = cur_col, row = cur_row;
  uint8_t attr = text_attr;
  set_window(74, full_right, 23, 23);
  text_attr = attr_cyan;
  clear_window();
  if (insert_mode) print_text("INS", -1);
  set_window(left, right, top, bottom);
  goto_xy(col, row);
  text_attr = attr;
}

void offer_field(offered_field* offer, const char* word) {
  std::memcpy(offer->word, word, edit_field_size);
  offer->word[edit_field_size - 1] = '\0';
  offer->selected = true;
}

int16_t edit_word(char* field, int max_chars) { return edit_word_until(field, max_chars, nullptr, nullptr); }

int16_t edit_word_until(char* field, int max_chars, const int16_t* also_ends, offered_field* offer) {
  editor ed{field, max_chars, 0, cur_row, false, doc_text_plain, offer};
  draw_field(ed);

  for (;;) {
    int16_t key = read_key();
    if (key == key_esc) key = key_f2;
    if (key >= key_f1 && key <= key_f6) return key;
    for (const int16_t* k = also_ends; k != nullptr && *k != 0; ++k)
      if (key == *k) return key;

    switch (key) {
      case key_ins:
        ed.insert = !ed.insert;
        show_ins_indicator(ed.insert);
        break;
      case key_up:
        // The word as offered comes back whole, selected, whatever was
        // typed over it or done to it.
        if (ed.offer == nullptr) {
          beep();
          break;
        }
        std::memset(ed.field, 0, static_cast<size_t>(ed.max_chars) + 1);
        std::strncpy(ed.field, ed.offer->word, static_cast<size_t>(ed.max_chars));
        ed.offer->selected = true;
        ed.index = 0;
        draw_field(ed);
        break;
      case key_home:
      case key_end:
        // The word's start and end: a plain document's field only (the
        // data disk's knows neither key).
        if (ed.offer == nullptr) {
          beep();
          break;
        }
        drop_selection(ed);
        draw_cell(ed, false);
        ed.index = key == key_home ? 0 : length_of(ed);
        draw_cell(ed, true);
        break;
      case key_left:
        drop_selection(ed);
        if (ed.index > 0) {
          draw_cell(ed, false);
          ed.index = unit_before(ed, ed.index);
          draw_cell(ed, true);
        }
        break;
      case key_right:
        drop_selection(ed);
        if (ed.field[ed.index] != '\0') {
          draw_cell(ed, false);
          ed.index += unit_at(ed, ed.index);
          draw_cell(ed, true);
        }
        break;
      case key_backspace:
        drop_selection(ed);
        if (ed.index > 0) {
          ed.index = unit_before(ed, ed.index);
          remove_at(ed, ed.index);
          redraw_rest(ed);
        }
        break;
      case key_del:
        drop_selection(ed);
        if (ed.field[ed.index] != '\0') {
          remove_at(ed, ed.index);
          redraw_rest(ed);
        }
        break;
      default: {
        char bytes[3] = {static_cast<char>(key), 0, 0};
        int n = key >= 32 && key <= 127 ? 1 : 0;
        if (n == 0 && ed.plain) typed_letter(key, bytes, &n);
        if (n > 0 && selected(ed)) {
          // The first character typed takes the selected word's place.
          std::memset(ed.field, 0, static_cast<size_t>(ed.max_chars) + 1);
          ed.index = 0;
          ed.offer->selected = false;
          draw_field(ed);
        }
        if (n > 0)
          type_bytes(ed, bytes, n);
        else
          beep();
        break;
      }
    }
  }
}
