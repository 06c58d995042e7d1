// Interactive correction: the correction loop over a segment's misspelled
// words, the text view with marked words, the replacement commands and the
// document-wide replace-all list, the word editor, the suggestion picker and
// the help page.
//
// Contract with the document: text_buf (text_buf_size bytes) holds the segment
// from text_start to text_end with zero bytes after it; miss_list holds the
// positions of the misspelled words in text order. Every position this
// module reads or writes stays inside text_buf; the text keeps at least one
// zero byte after its last character, so the longest text is
// text_buf_size - 1 characters. A word, for every screen here, is a run of
// letters and token joiners (apostrophe, hyphen, number sign).
//
// Screen rows of the correction screen: 0 key-help line (yellow), 1 and 20
// rules, 2 to 19 the text view, 21 suggestions and the memory notice, 22 the
// edit field with the suggestions to its right, 23 the message line with the
// INS indicator at column 74.
#pragma once

#include "document.h"
#include "engine.h"

#include <cstdint>

// ---- Correction state ----

// The document's OK ALL pairs (old word, replacement), in recorded order.
// Emptied by the shell when a document starts, released when it is done.
extern pair_record* replace_list;

constexpr int edit_field_size = 31;  // at most 30 characters, then zeros
constexpr int edit_max_chars = 30;

// The miss_list entry now offered; null once every entry has been offered.
extern list_node* cur_entry;
// The word being corrected, always zero-filled behind the word.
extern char edit_field[edit_field_size];

// ---- Correction loop ----

// Walks the user through the misspelled words of the segment in text_buf.
// head is the segment's miss_list, updated when entries at its front are
// removed; the caller releases what remains afterwards.
void correct_segment(list_node** head);

// Rows 0 to 20 of the correction screen with the view laid out from
// view_start; leaves the window on row 23.
void draw_correction_screen();
// Writes text on row 0 in yellow, keeping the window's bounds; the cursor
// ends at the window's top-left corner and the attribute stays yellow.
void show_title_line(const char* text);
// Row 23 alone, yellow, cleared, text from column 0; the window stays there.
void show_message_line(const char* text);
// 80 equals signs in light grey from column 0 of row (window-relative).
void draw_rule(int16_t row);
// Clears all 31 bytes of field, then copies the word at the entry's
// position, at most 30 characters.
void take_current_word(char* field, const list_node* entry);

// The run of word characters (letters, token joiners) that starts at p,
// never reading at or beyond limit (one past the last readable byte).
int word_length(const char* p, const char* limit);
const char* word_end(const char* p, const char* limit);
// One past text_buf's last byte: the limit for positions in the text.
const char* text_limit();
// The length that a replacement at p takes out of the text: the word's
// length, but never more than the 30 characters the edit field shows.
int replaced_length(const char* p);

// ---- Text view ----

constexpr int line_start_count = 20;
extern char* view_start;
extern char* line_starts[line_start_count];

// Lays the text out from view_start into the current window, filling
// line_starts; draws each row when draw is set. Attribute light grey after.
void layout_view(bool draw);
// Draws count characters of the text from p at the cursor with the marking
// of misspelled words. Returns true when the window became full.
bool draw_view_line(const char* p, int count);
// Moves view_start forward until the current word lies in the view's first
// three rows; then clears rows 2 to 19 and leaves the window on them.
void scroll_to_current();
// True when the current word begins before the view's 16th row as last
// laid out.
bool current_visible();
// A plain document's view rule: view_start moves (either way) only when the
// current word would not be in the view's first 15 rows or would have fewer
// than three rows of text above it (when the text has them); it then moves
// so that the word stands on the view's fourth row. The window is not
// touched; the caller draws.
void keep_context_for_current();

// ---- Correction commands ----

// Replaces the entry's word in text_buf by word (zero-terminated, at most 30
// characters). Later entries follow the text; an entry whose word began
// inside the replaced text is removed and released. Returns false (after the
// memory notice) when the result would not fit: text and entries unchanged.
bool replace_one(const char* word, list_node* entry);
// OK ALL: replaces this occurrence, records the pair and replaces the later
// matching occurrences of the segment, removing their entries.
void replace_all(const char* word, list_node* entry);
// Applies every recorded pair to the segment's list, from cur_entry (the
// head) on.
void apply_replace_list();
// Replaces and removes every entry from e on whose word matches old_word;
// prev is the entry before e (e itself when e is the list's head).
void replace_matching(const char* old_word, const char* replacement, list_node* e, list_node* prev);
// True when a later word may be replaced under a pair recorded for old_word:
// the same letters, and no more capitals than old_word had.
bool same_word_case(const char* old_word, const char* later_word);
// Moves the text from pos to its last character by distance; fails, after
// the memory notice, when the text would reach text_buf_size characters.
bool make_room(int distance, char* pos);
// Adds distance to the position of e and of every entry after it.
void shift_entries(int distance, list_node* e);
// Appends a copy of the pair to replace_list; on allocation failure shows
// the memory notice and records nothing.
void remember_pair(const char* old_word, const char* replacement);
// "Text buffer memory limit exceeded." on rows 21 to 23, until a key.
void memory_notice();

// ---- Word editor ----

// Edits field in the current window's row from column 0 and returns the key
// that ended editing: F1 to F6, Esc given back as F2.
int16_t edit_word(char* field, int max_chars);
// A plain document's field as its word was offered. While selected is set
// the field is drawn in the selection attribute and the first character
// typed replaces the whole word; a key that moves or deletes in the field
// drops the selection first and then acts as on any field. Up gives the
// offered word back, selected again.
struct offered_field {
  bool selected = false;
  char word[edit_field_size] = {};
};
// The field holds word as offered, selected.
void offer_field(offered_field* offer, const char* word);
// edit_word that also ends on the keys of the zero-terminated list
// also_ends (null for none), returning that key: a plain document's digits,
// Ctrl-C and F8. offer (null for the data disk's document, whose field has
// no selection) is kept across calls: the selection outlives a key that
// ends editing (F1, a digit past the list, Ctrl-C answered no).
int16_t edit_word_until(char* field, int max_chars, const int16_t* also_ends, offered_field* offer);
// "INS" at row 23, column 74 in insert mode, blank otherwise; window and
// cursor are kept.
void show_ins_indicator(bool insert_mode);

// ---- Suggestion picker ----

// Checks the field's word and, when it is misspelled, lets the user pick a
// suggestion. Returns the result field (valid until the next call): the
// chosen suggestion or the field as it was.
const char* pick_suggestion(const char* field);
// Draws shown suggestion i at its place, marked when mark is set.
void draw_choice(int i, bool mark);

// ---- A plain document's correction screen ----

constexpr int max_numbered = 9;  // digits 1 to 9
// The suggestions for word (the current word as offered), computed once, for
// draw_numbered_suggestions and the digits.
void offer_numbered_suggestions(const char* word);
// Row 21 from LOOK-UP's first column: "1 which  2 witch ...", as many as fit.
void draw_numbered_suggestions();
// Suggestion n (1 to 9) as shown; null past the shown list's end.
const char* numbered_suggestion(int n);
// Row 20's rule with the file's name, which file of how many, and the line of
// the current word.
void draw_place_row();

// ---- Undo (a plain document) ----
//
// Every answer given in the current file can be taken back, last first,
// across its parts: the file's later parts are read and checked again after.

// A part of a plain file begins: its mark, its checked list from head (before
// the replace-all pairs apply), replace_list's length and the counts. The
// file's first part forgets the answers of the file before.
void undo_start_part(const list_node* head);
// Records the answer about to be given to cur_entry: key (F4, F5 or F6) with
// word, the field as it goes into the text.
void undo_record(int16_t key, const char* word);
// The newest answer's F6 added word to the user dictionary.
void undo_note_add(const char* word);
enum class undo_outcome { nothing, undone, add_kept, no_memory };
// Takes back the newest answer of the file: its part is loaded again when it
// is an earlier one, its answers before that one given again, the list from
// *head rebuilt with cur_entry at its word, and its user-dictionary add taken
// back. nothing: no answer to take back; add_kept: undone, but the add could
// not be taken out of the file; no_memory: nothing changed.
undo_outcome undo_last(list_node** head);

// ---- Help page ----

// Shows help.txt (plainhlp.txt for a plain document) from the current drive
// until a key; rows 0 to 23 are left
// cleared.
void show_help();
