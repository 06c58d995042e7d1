// Plain text's bytes from 0x80 up: UTF-8 sequences, which of them are
// letters, the rule that passes a word touching one over whole, and the
// load cut that keeps such words together.
#include "words.h"

namespace {

uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }
bool is_continuation(uint8_t c) { return (c & 0xC0) == 0x80; }
bool is_run_char(uint8_t c) { return is_letter(c) || is_word_joiner(c); }

// The UTF-8 sequence that ends at last (the byte at last is its final
// byte): its start, or null when no well-formed sequence ends there.
const char* sequence_ending_at(const char* buffer_start, const char* last) {
  const char* lead = last;
  for (int back = 0; back < 3 && lead > buffer_start && is_continuation(byte_at(lead)); ++back) --lead;
  char32_t cp = 0;
  int n = utf8_sequence(lead, last + 1, &cp);
  return n > 0 && lead + n == last + 1 ? lead : nullptr;
}

// The typographic apostrophe that word processors put in "isn’t": between
// two letters it is part of the word, which is then passed over whole
// rather than offered as "isn" and "t".
constexpr char32_t typographic_apostrophe = 0x2019;

// Whether the high byte at p is part of a letter: a well-formed sequence
// for a letter, or any byte that is not part of a well-formed sequence, or
// a typographic apostrophe with a letter on its other side too.
bool high_letter_at(const char* buffer_start, const char* p, const char* limit, bool after_word) {
  char32_t cp = 0;
  if (after_word) {
    // A sequence begins right after the word.
    int n = utf8_sequence(p, limit, &cp);
    if (n > 0 && cp == typographic_apostrophe) return p + n < limit && is_letter(byte_at(p + n));
    return n == 0 || is_high_letter(cp);
  }
  const char* lead = sequence_ending_at(buffer_start, p);
  if (lead == nullptr) return true;
  utf8_sequence(lead, p + 1, &cp);
  if (cp == typographic_apostrophe) return lead > buffer_start && is_letter(byte_at(lead - 1));
  return is_high_letter(cp);
}

}  // namespace

int utf8_sequence(const char* p, const char* limit, char32_t* code_point) {
  if (p >= limit) return 0;
  uint8_t c = byte_at(p);
  if (c < 0x80) {
    *code_point = c;
    return 1;
  }
  int n = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (limit - p < n) return 0;
  for (int i = 1; i < n; ++i) {
    uint8_t b = byte_at(p + i);
    if (!is_continuation(b)) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code_point = cp;
  return n;
}

bool is_high_letter(char32_t cp) {
  if (cp < 0x80) return false;
  if (cp <= 0xBF || cp == 0xD7 || cp == 0xF7) return false;
  if (cp >= 0x2000 && cp <= 0x2BFF) return false;
  if (cp >= 0x3000 && cp <= 0x303F) return false;
  if (cp >= 0xFE00 && cp <= 0xFE0F) return false;
  if (cp == 0xFEFF) return false;
  if (cp >= 0x1F000 && cp <= 0x1FAFF) return false;
  return true;
}

bool is_passed_over_whole(const char* buffer_start, const char* word, const char* limit) {
  const char* first = word;
  while (first > buffer_start && is_run_char(byte_at(first - 1))) --first;
  const char* end = word;
  while (end < limit && is_run_char(byte_at(end))) ++end;
  if (first > buffer_start && byte_at(first - 1) >= 0x80 &&
      high_letter_at(buffer_start, first - 1, limit, false))
    return true;
  return end < limit && byte_at(end) >= 0x80 && high_letter_at(buffer_start, end, limit, true);
}

long plain_load_cut_length(const char* text, long length) {
  long cut = length;
  while (cut > 0 && (is_word_char_at(text, text + cut - 1) || byte_at(text + cut - 1) >= 0x80)) --cut;
  if (cut > 0 && byte_at(text + cut - 1) == code_prefix && (cut == 1 || byte_at(text + cut - 2) != code_prefix))
    --cut;
  return cut > 0 ? cut : length;
}
