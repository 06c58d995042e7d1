// LOOK-UP: checks the edit field's word and lets the user pick one of the
// engine's suggestions (from the suggester the program chose), laid out on
// up to three rows right of the field.
#include "correct.h"
#include "internal.h"

#include "screen.h"
#include "document.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int max_shown = 20;    // also the most suggestions asked for
constexpr int max_lookup = 16;   // characters of the field that are looked up

struct shown_choice {
  const char* text;  // owned by the suggestion list
  int16_t col, row;  // within the suggestion area
};

// One byte in front of the copy, so that the empty range's last position
// (just before the first) still lies inside this object.
char lookup_area[1 + edit_field_size];
char* const lookup_copy = lookup_area + 1;
char choice_result[edit_field_size];

shown_choice shown[max_shown];
int shown_count;

// The bytes of a suggestion that are shown and taken: its word (for a plain
// document the whole suggestion, UTF-8 letters and all).
int suggestion_length(const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  return doc_text_plain ? n : word_length(text, text + n);
}

// The cells a suggestion takes on the screen.
int suggestion_cells(const char* text) {
  const int n = std::min(suggestion_length(text), edit_max_chars);
  return doc_text_plain ? plain_text_cells(text, static_cast<size_t>(n)) : n;
}

void copy_result(const char* src, int n) {
  std::memset(choice_result, 0, sizeof choice_result);
  if (n > edit_max_chars) n = edit_max_chars;
  std::memcpy(choice_result, src, static_cast<size_t>(n));
}

void list_suggestions(const list_node* list, int16_t last_col) {
  shown_count = 0;
  for (const list_node* s = list; s != nullptr && shown_count < max_shown; s = s->link) {
    // A plain document's suggestion is taken whole or not at all: one
    // longer than the field is not offered.
    if (doc_text_plain && std::strlen(s->value) > static_cast<size_t>(edit_max_chars)) continue;
    // Nor one that the word's line cannot hold (ł in a Latin-1 line).
    if (cur_entry != nullptr && !fits_line_at(cur_entry->value, s->value)) continue;
    int w = suggestion_cells(s->value);
    if (cur_col + w - 1 >= last_col) {
      if (cur_row >= 2) break;
      put_char('\r');
    }
    shown[shown_count++] = {s->value, cur_col, cur_row};
    text_attr = attr_cyan;
    print_word(s->value, suggestion_length(s->value));
    if (cur_col != 0) put_char(' ');
  }
}

}  // namespace

// A dictionary that cannot be read is a program disk that is not there: its
// prompt, the correction screen again, and the command again, so that a
// failed look-up is never reported as a correct word or as a word without
// suggestions.
list_node* look_up(int16_t command, char* first, char* last, int16_t count) {
  for (;;) {
    list_node* result = spell_cmd(command, first, last, count);
    if (spell_error == spell_ok) return result;
    if (command == SPELL_SUGGEST || command == SPELL_SUGGEST_EXTENDED)
      free_list_texts(result);
    else
      free_list(result);
    disk_prompt(prompt_program_disk, start_drive);
    draw_correction_screen();
  }
}

void draw_choice(int i, bool mark) {
  const shown_choice& c = shown[i];
  goto_xy(c.col, c.row);
  if (mark) text_attr = mark_attr();
  print_word(c.text, suggestion_length(c.text));
  text_attr = attr_cyan;
}

const char* pick_suggestion(const char* field) {
  std::memcpy(lookup_copy, field, edit_field_size);
  lookup_copy[edit_field_size - 1] = '\0';
  const field_word word = measure_field_word(lookup_copy, max_lookup);
  char* first = lookup_copy;
  char* last = lookup_copy + word.looked_up - 1;

  list_node* suggestions = nullptr;
  if (word.lookable) {
    list_node* misses = look_up(SPELL_CHECK, first, last, 0);
    if (misses == nullptr) {
      show_message_line("Word is spelled correctly.");
      copy_result(lookup_copy, edit_max_chars);
      return choice_result;
    }
    free_list(misses);
    suggestions = look_up(spell_suggest_code(), first, last, max_shown);
  }

  int16_t area_left = static_cast<int16_t>(word.cells + 2 < 10 ? 10 : word.cells + 2);
  int16_t last_col = static_cast<int16_t>(full_right - area_left);
  set_window(area_left, full_right, 21, 23);
  text_attr = attr_cyan;
  clear_window();
  list_suggestions(suggestions, last_col);
  if (shown_count == 0) {
    goto_xy(0, 0);
    print_text("No suggestions found.", -1);
  }

  show_title_line("Use CURSOR keys, then ENTER to select.  F7 to leave word as is.");
  text_attr = attr_cyan;
  int current = 0;
  if (shown_count > 0) draw_choice(current, true);

  bool take = false;
  for (;;) {
    int16_t key = read_key();
    if (key == key_enter) {
      take = shown_count > 0;
      break;
    }
    if (key == key_esc || key == key_f7) break;
    // A plain document's Ctrl-C leaves the program from here too, as from
    // the correction screen (its save question first, when it was changed).
    if (doc_text_plain && key == key_ctrl_c) {
      menu_request = true;
      break;
    }
    if (shown_count == 0 || (key != key_left && key != key_right)) continue;
    draw_choice(current, false);
    if (key == key_right)
      current = current + 1 < shown_count ? current + 1 : 0;
    else
      current = current > 0 ? current - 1 : shown_count - 1;
    draw_choice(current, true);
  }

  if (take) {
    const char* text = shown[current].text;
    copy_result(text, suggestion_length(text));
  } else {
    copy_result(lookup_copy, edit_max_chars);
  }
  free_list_texts(suggestions);
  shown_count = 0;
  clear_window();
  show_title_line(key_help_line());
  return choice_result;
}
