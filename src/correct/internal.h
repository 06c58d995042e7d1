// Helpers shared by the files of the correction module; not for other modules.
#pragma once

#include "engine.h"
#include "screen.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char key_help_text[] =
    "F1: HELP  F2: MENU   F3: LOOK-UP  F4: OK  F5: OK ALL  F6: OK ALL & ADD TO DICT.";

// The key-help line of the document in hand (a plain document has keys of
// its own).
const char* key_help_line();

// spell_cmd with command over first..last, asking for the program disk and
// trying again while a dictionary cannot be read.
list_node* look_up(int16_t command, char* first, char* last, int16_t count);

// The attribute of a marked cell (editor cursor, chosen suggestion).
inline uint8_t mark_attr() { return display_type == display_mono ? attr_mono_mark : attr_red_mark; }
// The attribute of a selected field's word: the field's colours reversed
// (black on cyan), black on grey on a monochrome display.
constexpr uint8_t attr_selected_field = 0x30;
inline uint8_t selected_attr() { return display_type == display_mono ? attr_mono_mark : attr_selected_field; }

// Copies at most max_chars characters of the word (letters and token
// joiners) at src into a field of field_size bytes, cleared first.
void copy_word(char* field, int field_size, const char* src, const char* limit, int max_chars);

// While set, memory_notice shows nothing and waits for no key: an undo that
// gives a part's answers again meets every refusal those answers met, and
// the user saw each of them then.
extern bool memory_notice_held;

// ---- A plain document's characters (plain_chars.cpp) ----

// The cell shown for a character the screen has no glyph for: a control
// character, or a byte from 0x80 up that is not part of a UTF-8 sequence.
inline constexpr uint8_t placeholder_cell = 0xFE;

// One character of UTF-8 text (bytes at p, none read at or beyond limit) as
// the screen shows it: its code page 437 glyph, itself (unicode, in one or
// two cells), nothing (width 0: a combining mark, a byte-order mark) or a
// placeholder (a control character, a byte that is no UTF-8 sequence, which
// counts as one character).
struct shown_char {
  int bytes = 1;
  int width = 1;
  uint8_t glyph = 0;          // the cell's code when unicode is 0
  char32_t unicode = 0;
  bool placeholder = false;
};
shown_char shown_char_at(const char* p, const char* limit);
// Writes the character's cells at the cursor (placeholder_code for a
// placeholder); returns as put_char, 0 for a character of no width.
int put_shown_char(const shown_char& c, uint8_t placeholder_code);

// The edit field's unit at p: a character with the combining marks after
// it, so that moving and deleting never split a character or leave a mark
// behind. Its bytes (0 at a zero byte or limit), its cells (at least one)
// and its drawing (the placeholder for a mark with no character before it).
int plain_unit_bytes(const char* p, const char* limit);
int plain_unit_cells(const char* p, const char* limit);
int put_plain_unit(const char* p, const char* limit, uint8_t placeholder_code);
// The cells of the text's units up to bytes or its zero byte.
int plain_text_cells(const char* text, size_t bytes);
// Writes the text's units at the cursor, at most max_cells cells (-1: no
// limit, stopping at a full window); a unit that would not fit whole is left
// out.
void print_plain_text(const char* text, size_t bytes, int max_cells, uint8_t placeholder_code);

// A word (a suggestion, the field's word) on the screen: for a plain
// document its UTF-8 characters, for the data disk's its bytes as code page
// 437 codes (print_text). count -1 for all of it, else at most count bytes.
void print_word(const char* word, int count);
// The cells print_word takes for the whole word.
int word_cells(const char* word);

// The field's word as LOOK-UP and the numbered suggestions take it: its run
// of letters and token joiners (and, for a plain document, of UTF-8
// characters), its cells on the screen, and the bytes of it that are looked
// up: for the data disk's document at most max_lookup characters, for a
// plain document the whole word (none when it is longer than
// plain_lookup_bytes, the dictionaries' longest word). On a disk of
// ASCII words the suggesters read ASCII words only: given a word holding
// letters from 0x80 up they would answer for a piece of it (caf of cafè, dz
// of łódz), which a pick would then put in place of the whole word, so such
// a word is not lookable there (the companion programs offer nothing for it
// either). A disk of UTF-8 words takes it whole.
struct field_word {
  int bytes = 0;
  int cells = 0;
  int looked_up = 0;
  bool lookable = true;
};
constexpr int plain_lookup_bytes = 29;
field_word measure_field_word(const char* field, int max_lookup);

// A plain document's lines whose bytes from 0x80 up form no UTF-8 sequence
// are Latin-1: their words stand in the field in UTF-8, and a correction is
// written back in Latin-1. Whether the loaded line holding p is one, and
// whether word (UTF-8) can be written there (every character up to U+00FF
// in a Latin-1 line).
bool latin1_line_at(const char* p);
bool fits_line_at(const char* p, const char* word);
// A word of the text at p as the edit field holds it: UTF-8 (a Latin-1
// line's letters converted), each typographic apostrophe as '.
std::string plain_field_form(std::string_view word, const char* p);
