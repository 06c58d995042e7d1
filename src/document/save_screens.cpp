// The save's screens on rows 21 to 23: a notice with the keys that close
// it, the choices after a plain file's failed save, and the entry of the
// name of a file for the corrected text.
#include "document.h"
#include "document_internal.h"

#include "platform.h"
#include "screen.h"

#include <string>

namespace {

constexpr int field_cells = video_cols - 1;  // the last cell is the cursor's

uint8_t cursor_attr() { return display_type == display_mono ? attr_mono_mark : attr_red_mark; }

// The name, as the screen shows it, on row 22: its last field_cells cells
// when it is longer, and the cursor's cell after it.
void draw_name_field(const std::string& name) {
  std::string shown = shown_file_name(name);
  if (shown.size() > static_cast<size_t>(field_cells)) shown = shown.substr(shown.size() - field_cells);
  set_window(0, full_right, 22, 22);
  text_attr = attr_cyan;
  clear_window();
  print_text(shown.c_str(), -1);
  text_attr = cursor_attr();
  put_char_stay(' ');
  text_attr = attr_cyan;
}

// Backspace takes off the name's last character, a UTF-8 sequence whole.
void drop_last_character(std::string* name) {
  while (!name->empty()) {
    unsigned char last = static_cast<unsigned char>(name->back());
    name->pop_back();
    if ((last & 0xC0) != 0x80) break;
  }
}

}  // namespace

int16_t show_row_notice(const char* text, const char* keys_line, const int16_t* keys) {
  set_window(0, full_right, 21, 23);
  text_attr = attr_cyan;
  clear_window();
  print_text("\n", -1);
  print_text(text, -1);
  goto_xy(0, 2);
  print_text(keys_line, -1);
  return key_wait(keys);
}

// Ctrl-C, orthova FILE's other way out, does what F2 and Esc do on these
// screens.
plain_failure_choice ask_after_failed_save(const char* text) {
  static constexpr int16_t keys[] = {key_enter, key_f3, key_f2, key_esc, key_ctrl_c, 0};
  int16_t key = show_row_notice(text, "ENTER: try again.  F3: save it elsewhere.  F2, Esc: give up (corrections lost).",
                                keys);
  if (key == key_enter) return plain_failure_choice::try_again;
  if (key == key_f3) return plain_failure_choice::elsewhere;
  return plain_failure_choice::give_up;
}

bool ask_after_unflushed_save(const char* text) {
  static constexpr int16_t keys[] = {key_enter, key_f2, key_esc, key_ctrl_c, 0};
  return show_row_notice(text, "ENTER: try again.  F2, Esc: go on (a power failure may undo the save).", keys) ==
         key_enter;
}

bool ask_file_name(const char* label, std::string* name) {
  set_window(0, full_right, 21, 23);
  text_attr = attr_cyan;
  clear_window();
  print_text(label, -1);
  goto_xy(0, 2);
  print_text("Type the name.  ENTER: write it there.  Esc: back.", -1);
  for (;;) {
    draw_name_field(*name);
    int16_t key = read_key();
    if (key == key_enter && !name->empty()) return true;
    if (key == key_esc || key == key_f2 || key == key_ctrl_c) return false;
    if (key == key_backspace) drop_last_character(name);
    else if (key >= 32 && key < 127) name->push_back(static_cast<char>(key));
  }
}
