// The title screen with its main menu; the dictionaries are loaded the first
// time it is shown.
#include "shell.h"

#include "engine.h"
#include "platform.h"
#include "screen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

bool dicts_loaded = false;

namespace {

struct title_line {
  const char* text;
  int16_t row;
};

// The eighth line is empty and never shown.
constexpr title_line title_lines[8] = {
    {"ORTHOVA WRITING TOOLS (TM)", 1},
    {"PRESENTS", 3},
    {"ORTHOVA (TM) VERSION 2.0", 6},
    {"", 17},
    {"Developed by the Orthova team", 19},
    {"with care for every word", 20},
    {"COPYRIGHT 2026 THE ORTHOVA AUTHORS", 22},
    {"", -1},
};

const char* const menu_items[] = {"CHECK SPELLING", "QUIT", ""};
constexpr const char* menu_hot_keys = "CQ";

void draw_marked(const char* text, int16_t index) {
  text_attr = display_type == display_mono ? attr_mono_mark : attr_red_mark;
  draw_menu_item(text, index);
  text_attr = attr_cyan;
}

constexpr int failure_line_size = 80;

bool file_present(const char* name) {
  uint8_t search_area[43];
  dos_set_dta(search_area);
  return dos_find_first(name, 0) == 0;
}

bool file_opens(const char* name) {
  int handle = dos_open(name, dos_access_read);
  if (handle < 0) return false;
  dos_close(handle);
  return true;
}

// Why SPELL_INIT could not load item (a name of its failure list), as a line
// for the user: which file, and whether it is missing, unreadable or damaged.
// A dictionary's item names its data file; its index is looked at too.
void explain_failure(const char* item, char* line) {
  if (item[0] == '\0' || std::strchr(item, '[') != nullptr) {
    std::snprintf(line, failure_line_size, "Not enough memory for the dictionaries.");
    return;
  }
  char index[16] = "";
  size_t n = std::strlen(item);
  if (n > 4 && n < sizeof index && std::strcmp(item + n - 4, ".HUF") == 0) {
    std::memcpy(index, item, n - 4);
    std::memcpy(index + n - 4, ".IDX", 5);
  }
  bool user = std::strcmp(item, "USERDICT.TXT") == 0;
  for (const char* name : {item, static_cast<const char*>(index)}) {
    if (name[0] == '\0') continue;
    if (!file_present(name)) {
      std::snprintf(line, failure_line_size, user ? "%s is missing and cannot be created." : "%s is missing.", name);
      return;
    }
    if (!file_opens(name)) {
      std::snprintf(line, failure_line_size, "%s cannot be read.", name);
      return;
    }
  }
  if (index[0] != '\0')
    std::snprintf(line, failure_line_size, "%s or %s is damaged.", item, index);
  else
    std::snprintf(line, failure_line_size, "%s is damaged.", item);
}

// "\nSpeller initialization failed!" under the loading message, a line for
// each file that failed, one key, and the end.
[[noreturn]] void initialization_failed(list_node* failures) {
  print_text("\nSpeller initialization failed!", -1);
  char line[failure_line_size];
  int shown = 0;
  for (list_node* f = failures; f != nullptr && shown < 6; f = f->link, ++shown) {
    explain_failure(f->value, line);
    print_text("\n", -1);
    print_text(line, -1);
  }
  if (failures == nullptr) {
    // Nothing listed: the user dictionary was cut short in reading, or no
    // memory was left for the list itself.
    print_text(spell_error == spell_short_read ? "\nUSERDICT.TXT could not be read in full."
               : spell_error == spell_close_failed ? "\nA dictionary file could not be closed."
                                                   : "\nNot enough memory for the dictionaries.",
               -1);
  }
  free_list(failures);
  read_key();
  exit_program(exit_status_failed);
}

void load_dictionaries() {
  goto_xy(20, 12);
  text_attr = attr_yellow;
  print_text("Loading Dictionaries ...", -1);
  text_attr = attr_cyan;
  select_drive(start_drive);
  // Plain files keep the user's words beyond USERDICT.TXT's 500 in
  // PERSONAL.TXT and look words up in the exact-form table too; the
  // data-disk document keeps to its own word and case rules and its 500.
  spell_use_personal_list(doc_text_plain);
  spell_use_exact_forms(doc_text_plain);
  list_node* failures = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failures != nullptr || spell_error != spell_ok) initialization_failed(failures);
  dicts_loaded = true;
}

}  // namespace

void draw_menu_item(const char* text, int16_t index) {
  goto_xy(30, static_cast<int16_t>(2 * index));
  print_text(text, -1);
}

int16_t main_menu(const char* const* items, const char* hot_keys) {
  clear_window();
  int16_t count = 0;
  for (; items[count][0] != '\0'; ++count) draw_menu_item(items[count], count);
  if (count == 0) return menu_escape;
  int16_t selection = 0;
  draw_marked(items[selection], selection);
  for (;;) {
    int16_t key = read_key();
    if (key == key_enter) return selection;
    if (key == key_esc || key == key_f2) return menu_escape;
    if (key == key_up || key == key_down) {
      draw_menu_item(items[selection], selection);
      if (key == key_up)
        selection = selection == 0 ? static_cast<int16_t>(count - 1) : static_cast<int16_t>(selection - 1);
      else
        selection = selection == count - 1 ? 0 : static_cast<int16_t>(selection + 1);
      draw_marked(items[selection], selection);
      continue;
    }
    if (key > 0 && key < 256) {
      int16_t upper = key >= 'a' && key <= 'z' ? static_cast<int16_t>(key - 32) : key;
      for (int16_t i = 0; i < count && hot_keys[i] != '\0'; ++i)
        if (static_cast<uint8_t>(hot_keys[i]) == upper) return i;
    }
  }
}

void show_title_screen() {
  if (!dicts_loaded) check_program_disk(false);
  set_window(0, full_right, 0, 23);
  clear_window();
  text_attr = attr_cyan;
  for (int i = 0; i < 7; ++i) print_centred(title_lines[i].text, title_lines[i].row);
  if (!dicts_loaded) load_dictionaries();
}

int16_t title_and_menu() {
  show_title_screen();
  set_window(0, full_right, 10, 13);
  int16_t result = main_menu(menu_items, menu_hot_keys);
  set_window(0, full_right, 0, 23);
  return result;
}
