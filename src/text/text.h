// Text as people write it, for every way in but the data-disk document
// (orthova FILE, orthova-list's list mode, -a and -l): its encoding, what is
// skipped, and the word rule. It hands out word spans, nothing else; the
// front ends look the spans up (spell_check_words in engine.h).
//
// The word rule:
// - A word is a run of letters: the 52 ASCII letters and, from 0x80 up, the
//   letters of the line's encoding (is_high_letter: in UTF-8 a well-formed
//   sequence for a letter, in Latin-1 one of its letter bytes). Digits,
//   hyphens, punctuation, symbols, spaces and bytes that are not valid in the
//   line's encoding separate words.
// - An apostrophe, ASCII ' or the typographic U+2019 (UTF-8 lines only),
//   belongs to a word only between two letters: 'quoted' gives quoted,
//   students' gives students, don't and isn’t stay whole. A few elided forms
//   ('tis, 'em, 'n', o'clock ...) are words of their own, accepted as they
//   stand (word_span::known).
// - Skipped, never handed out: URLs (scheme://..., www.…, mailto:), e-mail
//   addresses, host names (dot-joined parts ending in a known top-level
//   domain, or followed by a path), file paths (/usr/bin, ~/x, ./x, C:\x),
//   and tokens that mix letters with digits or underscores (x86_64, mp3,
//   snake_case, 42nd, 1990s), so that a number with its suffix is accepted.
//
// Encodings: UTF-8, Latin-1, or decided line by line (by_line, for files: a
// line whose bytes from 0x80 up are all well-formed UTF-8, or which holds at
// least one well-formed multibyte sequence, is UTF-8 and any stray byte in it
// separates words; a line whose bytes from 0x80 up form no sequence at all
// is Latin-1). Spans count offsets in characters from the start of their
// line: bytes in Latin-1, sequences in UTF-8 (an invalid byte counts one).
//
// Ranges: a caller that knows a document's format gives the byte ranges of
// it that hold text; words are then taken only inside them, and a range's
// edge ends a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Characters ----

// The UTF-8 sequence at p, reading no byte at or beyond limit: its length
// (1 to 4) with *code_point set, or 0 when the bytes there are not a
// well-formed sequence (a lone byte from 0x80 up, a cut, overlong or
// surrogate sequence, a value beyond U+10FFFF). An ASCII byte is a sequence
// of length 1.
int utf8_sequence(const char* p, const char* limit, char32_t* code_point);
// True for a code point from U+0080 up that is taken as a letter: everything
// but the Latin-1 symbols and spaces (U+0080 to U+00BF, U+00D7, U+00F7), the
// punctuation, symbol and pictograph blocks (U+2000 to U+2BFF, U+3000 to
// U+303F, U+1F000 to U+1FAFF), variation selectors and the byte-order mark.
// A Latin-1 byte is a letter when its code point is one.
bool is_high_letter(char32_t code_point);

// ---- Encodings ----

enum class text_encoding : uint8_t { utf8, latin1, by_line };

// Whether line (no line end in it) is read as UTF-8 under encoding.
bool line_is_utf8(std::string_view line, text_encoding encoding);
// A UTF-8 word as a Latin-1 line holds it (each character up to U+00FF as
// its byte), for a correction written into such a line. False, *out
// untouched, when a character lies beyond U+00FF or a byte is no UTF-8.
bool utf8_as_latin1(std::string_view word, std::string* out);

// ---- Word spans ----

struct text_range {
  size_t start = 0;   // byte index in the text
  size_t length = 0;  // bytes
};

struct word_span {
  size_t start = 0;   // byte index in the text
  size_t length = 0;  // bytes
  size_t offset = 0;  // characters before it on its line
  bool high = false;  // holds a letter from 0x80 up
  bool known = false; // accepted by the rule itself: one letter, an elided form
  bool utf8 = true;   // its line is read as UTF-8
  bool typographic = false;  // holds U+2019
};

// Whether the span's bytes are its lookup form already (no U+2019, no
// Latin-1 letter), so that a caller can look them up where they stand.
inline bool span_spelled_as_stored(const word_span& span) { return !span.typographic && (span.utf8 || !span.high); }

// TeX mode's state between texts (lines); a default value is a fresh start.
// In TeX mode a command (a backslash and its letters, or a backslash and one
// other character) is not a word, and the first braced argument (with any
// bracketed options before it) of the commands that take names rather than
// text (\ref, \cite, \label, \begin, \end, ...) is passed over; such an
// argument may run over several lines.
struct tex_state {
  bool after_command = false;  // a name-taking command waits for its argument
  int bracket_depth = 0;       // inside its [options]
  int brace_depth = 0;         // inside its {argument}
};

struct text_scan {
  text_encoding encoding = text_encoding::by_line;
  tex_state* tex = nullptr;                       // TeX mode when given; updated
  const std::vector<text_range>* ranges = nullptr;  // null: the whole text
  // A token of ASCII letters and plain punctuation between blanks (most of
  // running text) is taken in one step; false sends every token through the
  // whole rule, the reference the quick step is tested against. The spans
  // are the same either way.
  bool plain_tokens_at_once = true;
  // When given, the words of such tokens of two letters or more (ASCII
  // letters alone, their lookup forms where they stand) are appended here,
  // in text order, instead of among the spans, so that a caller can look
  // them up all together; every other span is handed out as before.
  std::vector<text_range>* plain_words = nullptr;
};

// The word spans of text, in text order.
std::vector<word_span> text_words(std::string_view text, const text_scan& scan);

// The span's word as the dictionaries spell it: each U+2019 as ', a Latin-1
// line's letters in UTF-8.
std::string span_lookup_form(std::string_view text, const word_span& span);

// The words of a text that a front end looks up: every span but the known
// ones, each with its lookup form (the bytes where they stand when they are
// spelled as stored; otherwise a copy in forms), ready for
// spell_check_words. The pointers stay valid while text and the record do.
struct lookup_words {
  std::vector<word_span> spans;
  std::vector<const char*> words;
  std::vector<size_t> lengths;
  std::vector<std::string> forms;
};
void text_lookup_words(std::string_view text, const text_scan& scan, lookup_words& out);

// The length in bytes of the word that starts at byte at of text under the
// rule (by_line), as text_words hands it out there; 0 when no word starts
// there.
size_t text_word_length_at(std::string_view text, size_t at);

// word with each U+2019 written as ': how a word of text is typed (the
// correction screen's edit field).
std::string with_ascii_apostrophes(std::string_view word);

// A correction's replacement for a word that the writer spelled old_word
// (bytes as in the text): replacement (typed with ASCII apostrophes) with
// its apostrophes written as the writer wrote them: the nth apostrophe of
// the replacement as the nth of old_word (its last when it has fewer), so
// wrold’s corrected to world's is written world’s.
std::string keep_writers_apostrophes(std::string_view old_word, std::string_view replacement);

// ---- Loads of plain text ----

// Where a load of length bytes of plain text (starting at text) is cut so
// that no token is split between two loads: after its last blank (space,
// tab, line end); without one, so that no word and no UTF-8 sequence is
// split; a load with neither boundary is kept whole.
long plain_load_cut_length(const char* text, long length);
