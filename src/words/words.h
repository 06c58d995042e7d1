// Word forms and suggestions: what counts as a word, the letter-case classes
// and comparisons used everywhere, the token reader of the Huffman tree file,
// suggestion generation and the common-misspelling table.
//
// Text is 8-bit bytes; only the 52 ASCII letters are letters. A word of
// document text is a run of letters and apostrophes of 2 to 29 characters
// that does not begin right after the formatting-code byte 0x12. Every buffer
// that receives a word holds 30 bytes. Text ranges are inclusive: a pointer
// to the first byte and a pointer to the last.
#pragma once

#include <cstdint>

constexpr int max_word_len = 29;
constexpr int word_buf_size = max_word_len + 1;
constexpr uint8_t code_prefix = 0x12;

bool is_letter(uint8_t c);
bool is_word_joiner(uint8_t c);   // the apostrophe
bool is_token_joiner(uint8_t c);  // apostrophe, hyphen, number sign
bool is_vowel(uint8_t c);         // a e i o u in either case; y is not
bool char_in(uint8_t c, const char* s);
bool is_all_caps(const char* w);
bool is_all_lower(const char* w);
bool is_capitalised(const char* w);
bool is_regular_case(const char* w);

// True when the byte at p is a letter or an apostrophe and the byte before it
// is not code_prefix; at the buffer's first byte the byte before is not read.
bool is_word_char_at(const char* buffer_start, const char* p);

// The next word of the range start..end (start not after end), copied into
// word (30 bytes). Sets *word_start and *resume; for no further word both are
// end and the word is empty (or the one character at end).
void next_word(const char* buffer_start, const char* start, const char* end, char* word,
               const char** word_start, const char** resume);

// Makes every lower-case letter upper case in place.
void upcase_word(char* w);
// Three-way comparison with letters folded to lower case (bit 0x20 set).
int word_cmp_nocase(const char* a, const char* b);
