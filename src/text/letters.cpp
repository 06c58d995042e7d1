// Bytes from 0x80 up: UTF-8 sequences, which of them are letters, how a line
// is read, and the load cut of plain text.
#include "text.h"

#include "words.h"

#include <cstdint>
#include <cstring>

namespace {

uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }
bool is_continuation(uint8_t c) { return (c & 0xC0) == 0x80; }
bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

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

bool utf8_as_latin1(std::string_view word, std::string* out) {
  std::string latin1;
  const char* end = word.data() + word.size();
  for (const char* p = word.data(); p < end;) {
    char32_t cp = 0;
    const int n = utf8_sequence(p, end, &cp);
    if (n == 0 || cp > 0xFF) return false;
    latin1 += static_cast<char>(cp);
    p += n;
  }
  *out = std::move(latin1);
  return true;
}

size_t first_high_byte(std::string_view text, size_t from, size_t to) {
  // Eight bytes a step until a step holds one, then that step byte by byte.
  size_t k = from;
  for (; k + 8 <= to; k += 8) {
    uint64_t eight;
    std::memcpy(&eight, text.data() + k, sizeof eight);
    if (eight & 0x8080808080808080u) break;
  }
  for (; k < to; ++k)
    if (static_cast<uint8_t>(text[k]) >= 0x80) return k;
  return to;
}

bool line_is_utf8(std::string_view line, text_encoding encoding) {
  if (encoding != text_encoding::by_line) return encoding == text_encoding::utf8;
  // A file's line: UTF-8 unless its bytes from 0x80 up form no sequence at
  // all, so that one stray byte in a UTF-8 line changes nothing else on it.
  // Most lines are ASCII: one pass over them, eight bytes a step.
  uint64_t any_high = 0;
  size_t k = 0;
  for (; k + 8 <= line.size(); k += 8) {
    uint64_t eight;
    std::memcpy(&eight, line.data() + k, sizeof eight);
    any_high |= eight;
  }
  for (; k < line.size(); ++k) any_high |= static_cast<uint8_t>(line[k]);
  if ((any_high & 0x8080808080808080u) == 0) return true;
  bool high = false;
  const char* end = line.data() + line.size();
  for (const char* p = line.data(); p < end;) {
    if (byte_at(p) < 0x80) {
      ++p;
      continue;
    }
    char32_t cp = 0;
    int n = utf8_sequence(p, end, &cp);
    if (n > 1) return true;
    high = high || n == 0;
    p += n > 0 ? n : 1;
  }
  return !high;
}

long plain_load_cut_length(const char* text, long length) {
  long cut = length;
  while (cut > 0 && !is_blank(byte_at(text + cut - 1))) --cut;
  if (cut > 0) return cut;
  cut = length;
  while (cut > 0 && (is_word_char_at(text, text + cut - 1) || byte_at(text + cut - 1) >= 0x80)) --cut;
  if (cut > 0 && byte_at(text + cut - 1) == code_prefix && (cut == 1 || byte_at(text + cut - 2) != code_prefix))
    --cut;
  return cut > 0 ? cut : length;
}
