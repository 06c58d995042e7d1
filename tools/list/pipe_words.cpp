// Words of editor lines: the two encodings, the letters from 0x80 up and
// TeX mode.
#include "pipe_words.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

// The commands whose first braced argument names something (a label, a key,
// a file, an environment, a length) rather than holding text.
constexpr std::array<std::string_view, 30> name_commands = {
    "ref",        "eqref",    "pageref",   "autoref",      "cref",         "Cref",
    "cite",       "citep",    "citet",     "nocite",       "label",        "begin",
    "end",        "input",    "include",   "includegraphics", "usepackage", "documentclass",
    "bibliography", "bibliographystyle", "url", "href",    "pagestyle",    "thispagestyle",
    "newcommand", "renewcommand", "setlength", "vspace",   "hspace",       "color"};

struct text_char {
  uint32_t code = 0;
  size_t length = 1;  // bytes
  bool valid = true;
};

// The character at line[i]: one byte for Latin-1; for UTF-8 a whole valid
// sequence (no overlong form, no surrogate, at most U+10FFFF), or one
// invalid byte.
text_char char_at(std::string_view line, size_t i, bool utf8) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(line[k]); };
  text_char c;
  c.code = byte(i);
  if (!utf8 || c.code < 0x80) return c;
  size_t need;
  uint32_t min;
  if (c.code >= 0xC2 && c.code <= 0xDF) {
    need = 1, min = 0x80, c.code &= 0x1F;
  } else if (c.code >= 0xE0 && c.code <= 0xEF) {
    need = 2, min = 0x800, c.code &= 0x0F;
  } else if (c.code >= 0xF0 && c.code <= 0xF4) {
    need = 3, min = 0x10000, c.code &= 0x07;
  } else {
    c.valid = false;
    return c;
  }
  if (i + need >= line.size()) {
    c.valid = false;
    return c;
  }
  for (size_t k = 1; k <= need; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      c.valid = false;
      return c;
    }
    c.code = (c.code << 6) | (byte(i + k) & 0x3F);
  }
  if (c.code < min || c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF)) {
    c.valid = false;
    return c;
  }
  c.length = need + 1;
  return c;
}

bool is_ascii_letter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letters from 0x80 up: those of Latin-1 and the Latin extensions, the
// combining accents (a decomposed é is e and U+0301), Greek and Cyrillic.
// Punctuation, signs and spaces from 0x80 up are not letters.
bool is_foreign_letter(uint32_t c) {
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x2AF) return c != 0xD7 && c != 0xF7;
  if (c >= 0x300 && c <= 0x36F) return true;
  if (c >= 0x370 && c <= 0x3FF) return c != 0x37E && c != 0x387;
  if (c >= 0x400 && c <= 0x52F) return c < 0x482 || c > 0x489;
  return c >= 0x1E00 && c <= 0x1FFF;
}

bool is_name_command(std::string_view name) {
  for (std::string_view n : name_commands)
    if (n == name) return true;
  return false;
}

}  // namespace

bool line_is_utf8(std::string_view line, line_encoding encoding) {
  if (encoding != line_encoding::automatic) return encoding == line_encoding::utf8;
  bool multibyte = false;
  for (size_t i = 0; i < line.size();) {
    text_char c = char_at(line, i, true);
    if (!c.valid) return false;
    multibyte = multibyte || c.length > 1;
    i += c.length;
  }
  return multibyte;
}

std::vector<line_word> scan_line(std::string_view line, bool utf8, tex_state* tex) {
  std::vector<line_word> words;
  size_t i = 0;
  size_t chars = 0;  // characters before line[i]
  const auto letter_at = [&](size_t k, bool* foreign) {
    if (k >= line.size()) return false;
    text_char c = char_at(line, k, utf8);
    if (!c.valid) return false;
    if (is_ascii_letter(c.code)) return true;
    if (c.code < 0x80 || (utf8 && !is_foreign_letter(c.code))) return false;
    if (foreign) *foreign = true;
    return true;
  };
  while (i < line.size()) {
    const char ch = line[i];
    if (tex && tex->brace_depth > 0) {
      // Inside a passed-over argument: only the braces count.
      if (ch == '\\' && i + 1 < line.size()) {
        i += 2, chars += 2;
        continue;
      }
      if (ch == '{') ++tex->brace_depth;
      if (ch == '}') --tex->brace_depth;
      ++i, ++chars;
      continue;
    }
    if (tex && tex->after_command) {
      if (tex->bracket_depth > 0) {
        if (ch == '[') ++tex->bracket_depth;
        if (ch == ']') --tex->bracket_depth;
        ++i, ++chars;
        continue;
      }
      if (ch == ' ' || ch == '\t' || ch == '*') {
        ++i, ++chars;
        continue;
      }
      if (ch == '[' || ch == '{') {
        if (ch == '[') {
          tex->bracket_depth = 1;
        } else {
          tex->brace_depth = 1;
          tex->after_command = false;
        }
        ++i, ++chars;
        continue;
      }
      tex->after_command = false;  // no argument: the text goes on as text
    }
    if (tex && ch == '\\') {
      size_t j = i + 1;
      while (j < line.size() && is_ascii_letter(static_cast<uint8_t>(line[j]))) ++j;
      if (j == i + 1) {
        // A one-character command (\\, \%, \{, ...); a following UTF-8
        // character counts as one.
        size_t after = j < line.size() ? j + char_at(line, j, utf8).length : j;
        chars += 1 + (after > j ? 1 : 0);
        i = after;
        continue;
      }
      tex->after_command = is_name_command(line.substr(i + 1, j - i - 1));
      chars += j - i;
      i = j;
      continue;
    }
    bool foreign = false;
    if (!letter_at(i, &foreign)) {
      text_char c = char_at(line, i, utf8);
      i += c.length;
      ++chars;
      continue;
    }
    line_word w;
    w.start = i;
    w.offset = chars;
    for (;;) {
      if (letter_at(i, &foreign)) {
        i += char_at(line, i, utf8).length;
        ++chars;
      } else if (i < line.size() && line[i] == '\'' && letter_at(i + 1, nullptr)) {
        ++i, ++chars;
      } else {
        break;
      }
    }
    w.length = i - w.start;
    w.foreign = foreign;
    words.push_back(w);
  }
  return words;
}
