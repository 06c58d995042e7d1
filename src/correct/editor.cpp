// The one-line word editor of the correction screen: overwrite and insert
// mode, the marked cell that stands for the cursor, and the beep for every
// key it cannot take.
#include "correct.h"
#include "internal.h"

#include "screen.h"

#include <cstring>

namespace {

struct editor {
  char* field;
  int max_chars;
  int index;     // cursor index into the field, 0 to the word's length
  int16_t row;   // window row of the field
  bool insert;
};

int length_of(const editor& ed) { return static_cast<int>(std::strlen(ed.field)); }

uint8_t cell_char(const editor& ed) {
  char c = ed.field[ed.index];
  return c == '\0' ? ' ' : static_cast<uint8_t>(c);
}

void draw_cell(const editor& ed, bool marked) {
  goto_xy(static_cast<int16_t>(ed.index), ed.row);
  text_attr = marked ? mark_attr() : attr_cyan;
  put_char_stay(cell_char(ed));
  text_attr = attr_cyan;
}

// Rewrites the row from the cursor: blanks to the edge, then the rest of
// the word; the cursor comes back to its cell, which is marked.
void redraw_rest(const editor& ed) {
  goto_xy(static_cast<int16_t>(ed.index), ed.row);
  text_attr = attr_cyan;
  clear_to_eol();
  print_text(ed.field + ed.index, -1);
  draw_cell(ed, true);
}

void remove_at(editor& ed, int at) {
  int n = length_of(ed);
  std::memmove(ed.field + at, ed.field + at + 1, static_cast<size_t>(n - at));
  ed.field[n] = '\0';
}

void type_char(editor& ed, uint8_t c) {
  int n = length_of(ed);
  bool fits = ed.index < ed.max_chars && (!ed.insert || n < ed.max_chars);
  if (!fits) {
    beep();
    return;
  }
  if (!ed.insert) {
    goto_xy(static_cast<int16_t>(ed.index), ed.row);
    text_attr = attr_cyan;
    put_char(c);
    ed.field[ed.index] = static_cast<char>(c);
  } else {
    std::memmove(ed.field + ed.index + 1, ed.field + ed.index, static_cast<size_t>(n - ed.index));
    ed.field[ed.index] = static_cast<char>(c);
    goto_xy(static_cast<int16_t>(ed.index), ed.row);
    text_attr = attr_cyan;
    clear_to_eol();
    print_text(ed.field + ed.index, -1);
  }
  ++ed.index;
  draw_cell(ed, true);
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

int16_t edit_word(char* field, int max_chars) { return edit_word_until(field, max_chars, nullptr); }

int16_t edit_word_until(char* field, int max_chars, const int16_t* also_ends) {
  editor ed{field, max_chars, 0, cur_row, false};

  text_attr = attr_cyan;
  clear_window();
  goto_xy(0, ed.row);
  print_text(field, -1);
  draw_cell(ed, true);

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
      case key_left:
        if (ed.index > 0) {
          draw_cell(ed, false);
          --ed.index;
          draw_cell(ed, true);
        }
        break;
      case key_right:
        if (ed.field[ed.index] != '\0') {
          draw_cell(ed, false);
          ++ed.index;
          draw_cell(ed, true);
        }
        break;
      case key_backspace:
        if (ed.index > 0) {
          remove_at(ed, ed.index - 1);
          --ed.index;
          redraw_rest(ed);
        }
        break;
      case key_del:
        if (ed.field[ed.index] != '\0') {
          remove_at(ed, ed.index);
          redraw_rest(ed);
        }
        break;
      default:
        if (key >= 32 && key <= 127)
          type_char(ed, static_cast<uint8_t>(key));
        else
          beep();
        break;
    }
  }
}
