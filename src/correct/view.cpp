// The text view: rows broken at spaces, misspelled words marked from the
// current entry on, control and formatting codes shown in green, and the
// forward-only scrolling that keeps the current word in sight. Plain text
// (doc_text_plain) is shown as text: a line feed ends a line, a tab is
// blanks to the next multiple of 8 columns, and a UTF-8 character is its
// code page 437 glyph, or itself in the cells the terminal gives it (one,
// two for a wide one, none for a combining mark), or for a control
// character a placeholder; what its format passes over (byte_checked false:
// a code block, a tag) is shown dimmed.
#include "correct.h"
#include "internal.h"

#include "document.h"
#include "screen.h"
#include "text.h"
#include "words.h"

char* view_start;
char* line_starts[line_start_count];

namespace {

constexpr uint8_t carriage_return = 13;
constexpr uint8_t line_feed = 10;
constexpr uint8_t end_of_file_code = 26;
constexpr uint8_t tab = 9;
constexpr int tab_width = 8;
constexpr int video_width = 80;
// The rows of the view in which the current word counts as in sight.
constexpr int view_visible_rows = 15;

// The view reads the text up to its first zero byte; the end of text_buf
// counts as one, so a text without a zero byte is never read past.
uint8_t text_at(const char* p) {
  if (p >= text_limit()) return 0;
  return static_cast<uint8_t>(*p);
}

bool is_word_character(uint8_t c) { return is_letter(c) || is_token_joiner(c); }

uint8_t current_word_attr() { return display_type == display_mono ? 0xF0 : 0x9F; }
uint8_t marked_word_attr() { return display_type == display_mono ? attr_mono_mark : attr_blue_word; }
// Text the checker passes over (a code block, a tag): dark grey, or
// underlined on a monochrome display, which has no dim colour.
uint8_t unchecked_attr() { return display_type == display_mono ? attr_mono_unchecked : attr_unchecked; }

// The characters of the row that starts at p, for a window width.
int take_row(const char* p, int width) {
  int n = 0;
  while (n < width && text_at(p + n) != 0) {
    ++n;
    if (text_at(p + n - 1) == carriage_return) break;
  }
  uint8_t last = text_at(p + n - 1);
  if (text_at(p + n) != 0 && last != ' ' && last != carriage_return) {
    int back = n;
    while (back > 0 && text_at(p + back - 1) != ' ') --back;
    if (back > 0) n = back;
  }
  return n;
}

// What one character of plain text takes: its bytes and its cells.
struct plain_cell {
  int bytes = 1;
  int width = 1;
  bool line_end = false;  // a line feed, a carriage return, or the pair
  bool blank = false;     // a space or a tab: a row may break after it
  bool hidden = false;    // shown as nothing (0x1A, code_prefix)
  uint8_t glyph = 0;      // the cell's code when width is 1
  bool placeholder = false;
  char32_t unicode = 0;   // a character shown as itself, outside code page 437
};

plain_cell plain_cell_at(const char* p, int column) {
  plain_cell cell;
  uint8_t c = text_at(p);
  cell.glyph = c;
  if (c == line_feed || c == carriage_return) {
    cell.line_end = true;
    cell.width = 0;
    if (c == carriage_return && text_at(p + 1) == line_feed) cell.bytes = 2;
  } else if (c == tab) {
    cell.width = tab_width - column % tab_width;
    cell.blank = true;
  } else if (c == ' ') {
    cell.blank = true;
  } else if (c == end_of_file_code || c == code_prefix) {
    cell.width = 0;
    cell.hidden = true;
  } else if (c >= 0x80) {
    const shown_char shown = shown_char_at(p, text_limit());
    cell.bytes = shown.bytes;
    cell.width = shown.width;
    cell.hidden = shown.width == 0;
    cell.placeholder = shown.placeholder;
    cell.glyph = shown.placeholder ? placeholder_cell : shown.glyph;
    cell.unicode = shown.unicode;
  }
  return cell;
}

// take_row for plain text: the row's bytes, counting cells rather than bytes.
// A line end belongs to the row it ends, even when the row is full.
int take_plain_row(const char* p, int width) {
  int n = 0;
  int column = 0;
  int after_blank = 0;  // bytes up to and including the row's last blank
  bool last_blank = false;
  while (text_at(p + n) != 0) {
    plain_cell cell = plain_cell_at(p + n, column);
    if (cell.line_end) return n + cell.bytes;
    if (column + cell.width > width) break;
    n += cell.bytes;
    column += cell.width;
    last_blank = cell.blank;
    if (cell.blank) after_blank = n;
    if (column == width) {
      plain_cell next = plain_cell_at(p + n, column);
      if (text_at(p + n) != 0 && next.line_end) return n + next.bytes;
      break;
    }
  }
  if (text_at(p + n) != 0 && !last_blank && after_blank > 0) n = after_blank;
  return n;
}

}  // namespace

bool draw_view_line(const char* p, int count) {
  const list_node* next = cur_entry;
  while (next != nullptr && next->value < p) next = next->link;

  enum class marking { none, current, other };
  marking state = marking::none;
  // In a plain file the marking covers the word as the text rule takes it
  // (not a closing quote; a typographic apostrophe inside it).
  const char* marked_end = nullptr;
  bool prefix_pending = false;
  bool full = false;

  int column = 0;
  for (int i = 0; i < count; ++i) {
    const char* at = p + i;
    uint8_t c = text_at(at);
    if (next != nullptr && next->value == at) {
      state = next == cur_entry ? marking::current : marking::other;
      marked_end = doc_text_plain ? at + replaced_length(at) : nullptr;
      next = next->link;
    } else if ((marked_end != nullptr ? at >= marked_end : !is_word_character(c)) || !byte_checked(at)) {
      state = marking::none;
      marked_end = nullptr;
    }
    const bool unchecked = doc_text_plain && !byte_checked(at);

    bool plain_rules = doc_text_plain && (c == carriage_return || c == line_feed || c == tab ||
                                          c == end_of_file_code || c >= 0x80);
    if (plain_rules) {
      plain_cell cell = plain_cell_at(at, column);
      i += cell.bytes - 1;
      prefix_pending = false;
      if (cell.hidden) continue;
      if (cell.line_end) {
        // A row that filled the window's width has already moved on.
        if (column == 0 || cur_col != 0) full = put_char(carriage_return) != 0;
        continue;
      }
      if (state != marking::none)
        text_attr = state == marking::current ? current_word_attr() : marked_word_attr();
      else
        text_attr = cell.placeholder ? attr_green : unchecked ? unchecked_attr() : attr_grey;
      if (cell.unicode != 0) {
        full = put_unicode(cell.unicode) != 0;
        if (cell.width == 2) full = put_unicode(unicode_second_cell) != 0;
      } else {
        for (int k = 0; k < cell.width; ++k) full = put_char(c == tab ? ' ' : cell.glyph) != 0;
      }
      text_attr = attr_grey;
      column += cell.width;
      continue;
    }

    uint8_t shown = c;
    uint8_t attr = attr_grey;
    if (state == marking::current) {
      attr = current_word_attr();
    } else if (state == marking::other) {
      attr = marked_word_attr();
    } else if (c == carriage_return) {
      attr = attr_grey;
    } else if (c == line_feed || c == end_of_file_code) {
      continue;
    } else if (c == code_prefix) {
      prefix_pending = true;
      continue;
    } else if (c >= 181 && c <= 206) {
      shown = static_cast<uint8_t>(c - 116);
      attr = attr_green;
    } else if (c >= 2 && c <= 25) {
      shown = static_cast<uint8_t>(c + 64);
      attr = attr_green;
    } else if (prefix_pending || c < 32) {
      attr = attr_green;
    } else if (unchecked) {
      attr = unchecked_attr();
    }
    text_attr = attr;
    full = put_char(shown) != 0;
    text_attr = attr_grey;
    prefix_pending = false;
    ++column;
  }
  return full;
}

void layout_view(bool draw) {
  for (char*& s : line_starts) s = nullptr;
  goto_xy(0, 0);
  int width = win_right - win_left + 1;
  int height = win_bottom - win_top + 1;
  if (height > line_start_count) height = line_start_count;

  char* p = view_start;
  int row = 0;
  while (text_at(p) != 0 && row < height) {
    int n = doc_text_plain ? take_plain_row(p, width) : take_row(p, width);
    if (draw) {
      text_attr = attr_grey;
      bool full = draw_view_line(p, n);
      // A window that filled up leaves the cursor on the cell just written;
      // clearing from there would erase it.
      if (cur_col != 0 && !full) {
        if (text_at(p + n) != 0)
          put_char(carriage_return);
        else
          clear_to_eol();
      }
    }
    line_starts[row] = p;
    p += n;
    ++row;
  }
  // Rows left over from a longer earlier layout (or from a prompt that drew
  // over the view) would show text that is no longer there.
  if (draw && row < height) {
    text_attr = attr_grey;
    for (int r = row; r < height; ++r) {
      goto_xy(0, static_cast<int16_t>(r));
      clear_to_eol();
    }
  }
  text_attr = attr_grey;
}

void scroll_to_current() {
  for (;;) {
    set_window(0, full_right, 20, 23);
    layout_view(false);
    if (line_starts[3] == nullptr || cur_entry == nullptr || cur_entry->value < line_starts[3]) break;
    view_start = line_starts[1];
  }
  set_window(0, full_right, 2, 19);
  clear_window();
}

void keep_context_for_current() {
  if (cur_entry == nullptr) return;
  const char* word = cur_entry->value;
  // The rows from the text's start: the view's top row and the word's row
  // are found among them, so the view may move either way (an undo brings
  // back a word above it).
  constexpr int context = 3;
  char* recent[context + 1] = {};  // the last row starts, newest at word_row % 4
  int view_row = -1;
  int word_row = 0;
  char* p = text_start;
  for (;; ++word_row) {
    recent[word_row % (context + 1)] = p;
    if (p == view_start) view_row = word_row;
    int n = take_plain_row(p, video_width);
    if (n <= 0 || text_at(p + n) == 0 || word < p + n) break;
    p += n;
  }
  int above = word_row < context ? word_row : context;
  if (view_row >= 0 && word_row - view_row >= above && word_row - view_row < view_visible_rows) return;
  view_start = recent[(word_row - above) % (context + 1)];
}

bool current_visible() {
  return line_starts[15] == nullptr || cur_entry == nullptr || cur_entry->value < line_starts[15];
}
