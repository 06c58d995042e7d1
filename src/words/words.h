// Word forms: what counts as a word, the letter-case classes and comparisons
// used everywhere, and the token reader of the Huffman tree file.
//
// Text is 8-bit bytes; only the 52 ASCII letters are letters to the scanner
// of document text. The case classes, upcase_word and word_cmp_folded also
// know the Latin letters of UTF-8 from U+00C0 to U+017F (latin_letter_at),
// so that the dictionaries of other languages keep the same rules; on ASCII
// words they are exactly the classic operations. A word of
// document text is a run of letters and apostrophes of 2 to 29 characters
// that does not begin right after the formatting-code byte 0x12. Every buffer
// that receives a word holds 30 bytes. Text ranges are inclusive: a pointer
// to the first byte and a pointer to the last.
//
// Every operation here is a pure function of its arguments, except
// upcase_word (changes its argument) and read_token (reads an open file).
// "buffer_start" is the first byte of the buffer under scan (the working
// text buffer, or a single-word buffer): nothing before it is ever read.
#pragma once

#include <cstdint>

constexpr int max_word_len = 29;
constexpr int word_buf_size = max_word_len + 1;
constexpr uint8_t code_prefix = 0x12;

// Inline: every scan and comparison asks it of each byte.
inline bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_word_joiner(uint8_t c);   // the apostrophe
bool is_token_joiner(uint8_t c);  // apostrophe, hyphen, number sign
bool is_vowel(uint8_t c);         // a e i o u in either case; y is not
bool char_in(uint8_t c, const char* s);
bool is_all_caps(const char* w);     // no lower-case letter; true for ""
bool is_all_lower(const char* w);    // no upper-case letter; true for ""
bool is_capitalised(const char* w);  // upper-case first byte, no later capital
// Paris, paris, PARIS are regular; McDonald, pARIS, PAris, 'Tis are not.
bool is_regular_case(const char* w);

// True when the byte at p is a letter or an apostrophe and the byte before it
// is not code_prefix; at the buffer's first byte the byte before is not read.
bool is_word_char_at(const char* buffer_start, const char* p);

// Where a load of length bytes from text (the buffer's start) is cut so that
// no word and no formatting code (code_prefix and its code byte) is split
// between two loads: the length kept, the bytes after it starting the next
// load. A load with no such boundary (all word characters) is kept whole.
long load_cut_length(const char* text, long length);

// The next word of the range start..end (start not after end), copied into
// word (30 bytes, zero-terminated). Sets *word_start and *resume. A word of
// 2 or more characters is returned with its start and the position where the
// next scan resumes. With no further word, both are end and the word is
// empty, or the one character at end when a word reached end (callers stop
// when the word start is end).
void next_word(const char* buffer_start, const char* start, const char* end, char* word,
               const char** word_start, const char** resume);

// Reads the next token (letters, apostrophes, hyphens, number signs; at most
// 29) from the open DOS file into buffer (30 bytes, cleared first). Returns
// true when the token ended before the end of the file, false when the file
// ended (or a read failed) first; the buffer then holds what was read. When
// read_failed is given it is set to whether a read failed (rather than the
// file ending). With high_bytes, bytes from 0x80 up are token bytes too (the
// leaves of a dictionary of UTF-8 words).
bool read_token(int file, char* buffer, bool* read_failed = nullptr, bool high_bytes = false);

// A letter at p: an ASCII letter, or a two-byte UTF-8 Latin letter from
// U+00C0 to U+017F. length is 0 when p holds none (and the rest is unset).
// folded is the ASCII letters it files under in a dictionary (é under "e",
// ß under "ss", œ under "oe"); partner is its other case when that is a
// code of its own (ß, whose capital is SS, has none and is neither case).
struct latin_letter {
  int length;
  bool upper;
  bool lower;
  const char* folded;
  char32_t partner;
};
latin_letter latin_letter_at(const char* p);

// Makes every lower-case letter upper case in place (ß stays: its capital
// is two letters).
void upcase_word(char* w);
// Three-way comparison with letters folded to lower case (bit 0x20 set) and
// other bytes by their code; a word that ends where the other goes on sorts
// first. Only the sign is meaningful.
int word_cmp_nocase(const char* a, const char* b);
// The dictionaries' order: the words compared with their letters folded
// (word_cmp_nocase with é as e, ß as ss), and words equal so compared by
// their letters in lower case, accents kept (fur before für). Zero only for
// words equal ignoring case; on ASCII words the same as word_cmp_nocase.
int word_cmp_folded(const char* a, const char* b);
