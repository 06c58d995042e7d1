// The screen window and text output.
#include "screen.h"

#include "platform.h"

// Text output for one window: each write goes to the cell under the hardware cursor, then the code
// moves cur_col and cur_row itself and sets the hardware cursor to match. Cursor positions count
// from the window's corner and are turned into screen cells in one helper. Strings, centred lines
// and blanking build on the same few cursor and cell writes, so set_window or screen_init must
// come first.
int16_t win_left, win_right, win_top, win_bottom;
int16_t cur_col, cur_row;
uint8_t text_attr;
int16_t display_type = display_colour;

namespace {

struct save_slot {
  int16_t left, right, top, bottom;
  int16_t col, row;
};
// save_window and save_cursor fill separate halves, so restore_window may combine edges and a
// cursor saved at different times.
save_slot saved;

char number_field[8];

void sync_hardware_cursor() { bios_set_cursor_position(win_top + cur_row, win_left + cur_col); }

// Ctrl-C and Ctrl-Break: return at once, so DOS carries on with what it was doing.
void ignore_break() {}

// Moves to the next row of the window; returns 1 when there is none.
int advance_row() {
  // With rows 0 to 24, row 23 moves on to 24; from row 24 nothing changes, the column included, so
  // the next character overwrites the same cell.
  if (cur_row + 1 <= win_bottom - win_top) {
    cur_col = 0;
    ++cur_row;
    return 0;
  }
  return 1;
}

}  // namespace

void screen_init() {
  uint16_t equipment = bios_equipment_list();
  // Bits 4 and 5 of the equipment word both set mean a monochrome adapter.
  display_type = (equipment & 0x30) == 0x30 ? display_mono : display_colour;
  text_attr = attr_grey;
  bios_set_video_mode(3);
  set_window(0, 79, 0, 24);
  dos_set_vector(0x23, ignore_break);
}

void set_window(int16_t left, int16_t right, int16_t top, int16_t bottom) {
  win_left = left;
  win_right = right;
  win_top = top;
  win_bottom = bottom;
  goto_xy(0, 0);
}

void goto_xy(int16_t col, int16_t row) {
  cur_col = col;
  cur_row = row;
  sync_hardware_cursor();
}

int put_char(uint8_t c) {
  int full = 0;
  if (c == '\n' || c == '\r') {
    // Each of the two codes ends a row, so a CR LF pair advances two rows.
    clear_to_eol();
    full = advance_row();
  } else {
    bios_write_char_attr(c, text_attr, 1);
    if (cur_col + 1 <= win_right - win_left)
      ++cur_col;
    else
      full = advance_row();
  }
  sync_hardware_cursor();
  return full;
}

static_assert(unicode_second_cell == unicode_continuation);

int put_unicode(char32_t code_point) {
  int full = 0;
  bios_write_unicode(code_point, text_attr);
  if (cur_col + 1 <= win_right - win_left)
    ++cur_col;
  else
    full = advance_row();
  sync_hardware_cursor();
  return full;
}

void put_char_stay(uint8_t c) {
  int16_t col = cur_col, row = cur_row;
  put_char(c);
  goto_xy(col, row);
}

void print_text(const char* text, int count) {
  for (int i = 0; text[i] != '\0' && (count == -1 || i < count); ++i) {
    int full = put_char(static_cast<uint8_t>(text[i]));
    bool more = text[i + 1] != '\0' && (count == -1 || i + 1 < count);
    // A newline can fill the window in mid-row, so the cursor is moved to the corner before more
    // text is written.
    if (full && more) goto_xy(static_cast<int16_t>(win_right - win_left), static_cast<int16_t>(win_bottom - win_top));
  }
}

void print_centred(const char* text, int16_t row) {
  int length = 0;
  while (text[length] != '\0') ++length;
  int width = win_right - win_left + 1;
  goto_xy(static_cast<int16_t>((width - length) / 2), row);
  print_text(text, -1);
}

void clear_window() {
  for (int16_t r = 0; r <= win_bottom - win_top; ++r) {
    goto_xy(0, r);
    clear_to_eol();
  }
  goto_xy(0, 0);
}

void clear_to_eol() {
  sync_hardware_cursor();
  // At column 10 of an 80-column window this gives 70 cells; past the right edge it is zero or
  // less and nothing is written.
  int count = win_right - win_left + 1 - cur_col;
  if (count > 0) bios_write_char_attr(' ', text_attr, count);
}

void save_window() {
  saved.left = win_left;
  saved.right = win_right;
  saved.top = win_top;
  saved.bottom = win_bottom;
}

void save_cursor() {
  saved.col = cur_col;
  saved.row = cur_row;
}

void restore_window() {
  set_window(saved.left, saved.right, saved.top, saved.bottom);
  // Must follow set_window, which homes the cursor.
  goto_xy(saved.col, saved.row);
}

void set_cursor_shape(uint16_t shape) {
  bios_set_cursor_type(shape);
  sync_hardware_cursor();
}

const char* int_to_text(int16_t n) {
  // Widen first so that the magnitude of -32768 is representable; it gives
  // "-32768" in 7 of the 8 bytes like every other value.
  int32_t magnitude = n < 0 ? -static_cast<int32_t>(n) : n;
  int i = 0;
  // Digits come out lowest first and are reversed below: -305 is built as "503-". The body runs
  // once even for 0, giving "0".
  do {
    number_field[i++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (n < 0) number_field[i++] = '-';
  number_field[i] = '\0';
  for (int a = 0, b = i - 1; a < b; ++a, --b) {
    char t = number_field[a];
    number_field[a] = number_field[b];
    number_field[b] = t;
  }
  return number_field;
}
