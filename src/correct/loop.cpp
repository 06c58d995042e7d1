// The correction loop: the start-of-segment pass, the no-misspellings screen,
// the correction screen's frame and the dispatch of the editor's keys.
#include "correct.h"
#include "internal.h"

#include "document.h"
#include "screen.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

pair_record* replace_list;
list_node* cur_entry;
char edit_field[edit_field_size];

namespace {

bool is_word_character(uint8_t c) { return is_letter(c) || is_token_joiner(c); }

// F6's dictionary step: the range runs from the word's first character to
// its terminating zero byte. A word that could not be kept for later runs
// is named on the message line, where it stays until the next key. Plain
// files' words past USERDICT.TXT's 500 go to PERSONAL.TXT (the engine's
// choice), so the file that failed is not named for them. True when the
// word was taken in (for good, or for this run only).
bool add_to_user_dictionary(char* word) {
  char* last = word + std::strlen(word);
  list_node* result = spell_cmd(SPELL_ADD_USER, word, last, 0);
  int16_t error = spell_error;
  bool taken = result == nullptr && error != spell_user_dict_full;
  free_list(result);
  if (error == spell_user_dict_full)
    show_message_line("The user dictionary is full (500 words): the word is not added.");
  else if (error != spell_ok)
    show_message_line(document_has_segments()
                          ? "USERDICT.TXT could not be written: the word is known for this run only."
                          : "Your word list could not be written: the word is known for this run only.");
  return taken;
}

}  // namespace

int word_length(const char* p, const char* limit) {
  int n = 0;
  while (p + n < limit && is_word_character(static_cast<uint8_t>(p[n]))) ++n;
  return n;
}

const char* word_end(const char* p, const char* limit) { return p + word_length(p, limit); }

const char* text_limit() { return text_buf == nullptr ? nullptr : text_buf + text_buf_size; }

namespace {

// A plain file's word at p as the text rule takes it: the quotes around it
// and a closing apostrophe are not part of it, a typographic apostrophe
// inside it is. Empty when the rule sees no word there or the field could
// not hold it whole (the token rule then measures it, as for segments).
std::string_view plain_word_at(const char* p) {
  if (!doc_text_plain || text_start == nullptr || p < text_start || p > text_end) return {};
  const std::string_view text(text_start, static_cast<size_t>(text_end - text_start + 1));
  const size_t at = static_cast<size_t>(p - text_start);
  // A word ends where its checked stretch does (the Case of camelCase).
  const size_t stretch = static_cast<size_t>(checked_end(p, text_limit()) - p);
  const std::string_view word = text.substr(at, std::min(text_word_length_at(text, at), stretch));
  return plain_field_form(word, p).size() <= static_cast<size_t>(edit_max_chars) ? word : std::string_view();
}

}  // namespace

int replaced_length(const char* p) {
  if (std::string_view word = plain_word_at(p); !word.empty()) return static_cast<int>(word.size());
  // A word ends where its checked stretch does: the bytes after it are not
  // the word's, even when they are letters (the Case of camelCase).
  int n = word_length(p, checked_end(p, text_limit()));
  return n > edit_max_chars ? edit_max_chars : n;
}

void copy_word(char* field, int field_size, const char* src, const char* limit, int max_chars) {
  std::memset(field, 0, static_cast<size_t>(field_size));
  int n = word_length(src, limit);
  if (n > max_chars) n = max_chars;
  if (n > field_size - 1) n = field_size - 1;
  std::memcpy(field, src, static_cast<size_t>(n));
}

void take_current_word(char* field, const list_node* entry) {
  if (std::string_view word = plain_word_at(entry->value); !word.empty()) {
    std::memset(field, 0, edit_field_size);
    const std::string typed = plain_field_form(word, entry->value);
    std::memcpy(field, typed.data(), typed.size());
    return;
  }
  copy_word(field, edit_field_size, entry->value, checked_end(entry->value, text_limit()), edit_max_chars);
}

void show_title_line(const char* text) {
  int16_t left = win_left, right = win_right, top = win_top, bottom = win_bottom;
  set_window(0, full_right, 0, 0);
  text_attr = attr_yellow;
  clear_window();
  print_text(text, -1);
  set_window(left, right, top, bottom);
}

void show_message_line(const char* text) {
  set_window(0, full_right, 23, 23);
  text_attr = attr_yellow;
  clear_window();
  print_text(text, -1);
}

void draw_rule(int16_t row) {
  text_attr = attr_grey;
  goto_xy(0, row);
  for (int i = 0; i < 80; ++i) put_char('=');
}

void draw_correction_screen() {
  show_title_line(key_help_line());
  set_window(0, full_right, 0, 23);
  draw_rule(1);
  draw_rule(20);
  if (doc_text_plain) draw_place_row();
  set_window(0, full_right, 2, 19);
  layout_view(true);
  set_window(0, full_right, 23, 23);
}

namespace {

// The loop over the segment's words, from cur_entry on.
void correct_words(list_node** head);
// The keys that end a plain document's editor besides F1 to F6.
constexpr int16_t plain_editor_keys[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', key_ctrl_c, key_f8, 0};
// A plain document's field as the current word was offered, and whether it
// is still selected.
offered_field field_offer;

// The word F6 adds for a plain document: a word in capitals goes in
// capitalised (QUILLHAVEN as Quillhaven), which the case rules accept in
// both forms; others as typed.
void word_to_add(const char* field, char* out) {
  std::memset(out, 0, edit_field_size);
  std::memcpy(out, field, edit_field_size - 1);
  size_t lead = 0;
  while (out[lead] != '\0' && !is_letter(static_cast<uint8_t>(out[lead]))) ++lead;
  const char* rest = out + lead;
  if (std::strlen(rest) < 2 || !is_all_caps(rest)) return;
  for (size_t i = lead + 1; out[i] != '\0'; ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] | 0x20);
}

// The current word is offered (again): the field holds it, and a plain
// document's place row and numbered suggestions follow it.
void offer_current_word() {
  take_current_word(edit_field, cur_entry);
  if (!doc_text_plain) return;
  offer_field(&field_offer, edit_field);
  draw_place_row();
  offer_numbered_suggestions(edit_field);
}

// F8: the newest correction is taken back and its word offered again.
// False when nothing was taken back.
bool take_back(list_node** head) {
  undo_outcome outcome = undo_last(head);
  if (outcome == undo_outcome::nothing || outcome == undo_outcome::no_memory) {
    beep();
    show_message_line(outcome == undo_outcome::nothing ? "Nothing to undo in this file." : "Not enough memory to undo.");
    return false;
  }
  keep_context_for_current();
  draw_correction_screen();
  offer_current_word();
  if (outcome == undo_outcome::add_kept)
    show_message_line("Undone, but the word stays in your word list: the file could not be changed.");
  else
    show_message_line("Undone.");
  return true;
}

// The data-disk document's screen of a segment without misspellings, until
// ENTER.
void show_no_misspellings() {
  set_window(0, full_right, 0, 23);
  text_attr = attr_cyan;
  clear_window();
  goto_xy(0, 12);
  print_text("No misspellings", -1);
  if (document_has_segments()) {
    print_text(" for segment ", -1);
    print_text(int_to_text(static_cast<int16_t>(segment_number + 1)), -1);
    print_text(" of ", -1);
  } else {
    print_text(" for ", -1);
  }
  print_text(doc_name, -1);
  print_text(".", -1);
  goto_xy(0, 22);
  print_text("Press ENTER to continue.", -1);
  while (read_key() != key_enter) {
  }
}

}  // namespace


void correct_segment(list_node** head) {
  cur_entry = *head;
  const bool plain = doc_text_plain;
  if (plain) undo_start_part(cur_entry);
  apply_replace_list();
  *head = cur_entry;

  if (cur_entry == nullptr) {
    // A plain file's clean part goes straight on to the next (or to the
    // file's save): there is nothing to answer, and F8 from a later word
    // reaches back past it.
    if (!plain) show_no_misspellings();
    return;
  }
  view_start = text_start;
  if (plain)
    keep_context_for_current();
  else
    scroll_to_current();
  draw_correction_screen();
  offer_current_word();
  // A plain file goes on to its save once its last word is answered: F8
  // reaches every answer before that.
  correct_words(head);
}

namespace {

void correct_words(list_node** head) {
  const bool plain = doc_text_plain;
  while (!menu_request && cur_entry != nullptr) {
    if (plain) draw_numbered_suggestions();
    set_window(0, full_right, 22, 22);
    goto_xy(0, 0);
    int16_t key = plain ? edit_word_until(edit_field, edit_max_chars, plain_editor_keys, &field_offer)
                        : edit_word(edit_field, edit_max_chars);
    set_window(0, full_right, 23, 23);
    clear_window();

    // A digit takes its suggestion into the field and the text, as F4.
    if (plain && key >= '1' && key <= '9') {
      const char* pick = numbered_suggestion(key - '0');
      if (pick == nullptr) {
        beep();
        continue;
      }
      std::memset(edit_field, 0, sizeof edit_field);
      std::strncpy(edit_field, pick, edit_max_chars);
      key = key_f4;
    }
    if (plain && (key == key_f4 || key == key_f5 || key == key_f6)) undo_record(key, edit_field);

    bool moves_on = false;
    switch (key) {
      case key_f1:
        check_program_disk(true);
        show_help();
        draw_correction_screen();
        break;
      case key_f2:
      case key_ctrl_c:
        menu_request = true;
        break;
      case key_f3: {
        if (check_program_disk(true) != 0) draw_correction_screen();
        const char* choice = pick_suggestion(edit_field);
        // A word taken from the list is selected as an offered one is (Up
        // still gives back the word as the text has it); kept, the field
        // stays as it was.
        if (plain && std::strncmp(choice, edit_field, edit_max_chars) != 0) field_offer.selected = true;
        std::memset(edit_field, 0, sizeof edit_field);
        for (int i = 0; i < edit_max_chars && choice[i] != '\0'; ++i) edit_field[i] = choice[i];
        break;
      }
      case key_f4:
        replace_one(edit_field, cur_entry);
        moves_on = true;
        break;
      case key_f5:
        replace_all(edit_field, cur_entry);
        moves_on = true;
        break;
      case key_f6: {
        replace_all(edit_field, cur_entry);
        if (check_program_disk(true) != 0) draw_correction_screen();
        char word[edit_field_size];
        if (plain)
          word_to_add(edit_field, word);
        else
          std::memcpy(word, edit_field, sizeof word);
        if (add_to_user_dictionary(word) && plain) undo_note_add(word);
        moves_on = true;
        break;
      }
      case key_f8:
        take_back(head);
        break;
      default:
        break;
    }
    if (!moves_on) continue;

    cur_entry = cur_entry->link;
    if (plain)
      keep_context_for_current();
    else if (cur_entry != nullptr && !current_visible())
      scroll_to_current();
    set_window(0, full_right, 2, 19);
    layout_view(true);
    if (cur_entry != nullptr) offer_current_word();
  }
}

}  // namespace
