// Character classes, case classes, the word scanner and the token reader.
#include "words.h"

#include "platform.h"

#include <cstring>

namespace {

constexpr uint8_t apostrophe = 0x27;

uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }

// One byte from the file, or false at its end or on a read error (which
// *failed records).
bool read_byte(int file, uint8_t* c, bool* failed) {
  long n = dos_read(file, c, 1);
  if (n < 0 && failed) *failed = true;
  return n == 1;
}

}  // namespace

bool is_word_joiner(uint8_t c) { return c == apostrophe; }
bool is_token_joiner(uint8_t c) { return c == apostrophe || c == '-' || c == '#'; }

bool is_vowel(uint8_t c) {
  switch (c | 0x20) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return true;
    default: return false;
  }
}

bool char_in(uint8_t c, const char* s) {
  for (; *s; ++s)
    if (byte_at(s) == c) return true;
  return false;
}

namespace {

// Each letter of w in turn (a byte that is no letter steps alone).
template <typename Test>
bool no_letter(const char* w, Test test) {
  while (*w) {
    const latin_letter l = latin_letter_at(w);
    if (l.length > 0 && test(l)) return false;
    w += l.length > 0 ? l.length : 1;
  }
  return true;
}

// Where w's second character begins.
const char* after_first(const char* w) {
  const latin_letter l = latin_letter_at(w);
  return w + (l.length > 0 ? l.length : 1);
}

}  // namespace

bool is_all_caps(const char* w) { return no_letter(w, [](const latin_letter& l) { return l.lower; }); }

bool is_all_lower(const char* w) { return no_letter(w, [](const latin_letter& l) { return l.upper; }); }

bool is_capitalised(const char* w) {
  const latin_letter first = latin_letter_at(w);
  return first.length > 0 && first.upper && is_all_lower(after_first(w));
}

bool is_regular_case(const char* w) {
  if (*w == 0) return true;
  const char* rest = after_first(w);
  const latin_letter first = latin_letter_at(w);
  if (first.length > 0 && first.upper) return is_all_lower(rest) || is_all_caps(rest);
  return is_all_lower(rest);
}

bool is_word_char_at(const char* buffer_start, const char* p) {
  uint8_t c = byte_at(p);
  if (!is_letter(c) && !is_word_joiner(c)) return false;
  return p == buffer_start || byte_at(p - 1) != code_prefix;
}

long load_cut_length(const char* text, long length) {
  long cut = length;
  while (cut > 0 && is_word_char_at(text, text + cut - 1)) --cut;
  // A prefix byte whose code byte would start the next load goes with it
  // (a prefix that is itself a code byte stays).
  if (cut > 0 && byte_at(text + cut - 1) == code_prefix && (cut == 1 || byte_at(text + cut - 2) != code_prefix))
    --cut;
  return cut > 0 ? cut : length;
}

void next_word(const char* buffer_start, const char* start, const char* end, char* word,
               const char** word_start, const char** resume) {
  const char* p = start;
  for (;;) {
    while (!is_word_char_at(buffer_start, p)) {
      if (p == end) {
        word[0] = 0;
        *word_start = end;
        *resume = end;
        return;
      }
      ++p;
    }
    const char* found = p;
    int n = 0;
    while ((is_letter(byte_at(p)) || is_word_joiner(byte_at(p))) && n < max_word_len) {
      word[n++] = *p;
      if (p == end) break;
      ++p;
    }
    word[n] = 0;
    if (n >= 2 || found == end) {
      *word_start = found;
      *resume = p;
      return;
    }
    // A one-character word is never reported; p is past it, so the scan
    // moves on (a lone character at end was handled above).
  }
}

bool read_token(int file, char* buffer, bool* read_failed, bool high_bytes) {
  auto token_byte = [high_bytes](uint8_t c) { return is_letter(c) || is_token_joiner(c) || (high_bytes && c >= 0x80); };
  std::memset(buffer, 0, word_buf_size);
  if (read_failed) *read_failed = false;
  uint8_t c;
  if (!read_byte(file, &c, read_failed)) return false;
  while (!token_byte(c))
    if (!read_byte(file, &c, read_failed)) return false;
  int n = 0;
  do {
    buffer[n++] = static_cast<char>(c);
    if (!read_byte(file, &c, read_failed)) return false;
  } while (token_byte(c) && n < max_word_len);
  return true;
}

void upcase_word(char* w) {
  while (*w) {
    const latin_letter l = latin_letter_at(w);
    if (l.length == 1 && l.lower) {
      *w = static_cast<char>(byte_at(w) & ~0x20);
    } else if (l.length == 2 && l.lower && l.partner >= 0x80 && l.partner < 0x800) {
      w[0] = static_cast<char>(0xC0 | (l.partner >> 6));
      w[1] = static_cast<char>(0x80 | (l.partner & 0x3F));
    }
    w += l.length > 0 ? l.length : 1;
  }
}

int word_cmp_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    uint8_t x = byte_at(a), y = byte_at(b);
    if (x == y) {
      if (x == 0) return 0;
      continue;  // equal bytes fold alike
    }
    if (x == 0 || y == 0) return x == 0 ? -1 : 1;
    if (is_letter(x)) x |= 0x20;
    if (is_letter(y)) y |= 0x20;
    if (x != y) return x < y ? -1 : 1;
  }
}
