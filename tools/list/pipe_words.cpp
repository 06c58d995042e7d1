// Words of editor lines: the two encodings, the letters from 0x80 up and
// TeX mode.
#include "pipe_words.h"

#include "words.h"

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
  char32_t code = 0;
  size_t length = 1;  // bytes
  bool valid = true;
};

// The character at line[i]: one byte for Latin-1; for UTF-8 a whole
// well-formed sequence, or one invalid byte.
text_char char_at(std::string_view line, size_t i, bool utf8) {
  text_char c;
  c.code = static_cast<uint8_t>(line[i]);
  if (!utf8 || c.code < 0x80) return c;
  char32_t code;
  const int n = utf8_sequence(line.data() + i, line.data() + line.size(), &code);
  if (n == 0) {
    c.valid = false;
    return c;
  }
  c.code = code;
  c.length = static_cast<size_t>(n);
  return c;
}

// The typographic apostrophe of "isn’t".
constexpr char32_t typographic_apostrophe = 0x2019;

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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
    if (c.code < 0x80 || (utf8 && !is_high_letter(c.code))) return false;
    if (foreign) *foreign = true;
    return true;
  };
  // Moves past the character at i (one, counted as one, whatever its bytes).
  const auto step = [&] {
    i += char_at(line, i, utf8).length;
    ++chars;
  };
  while (i < line.size()) {
    const char ch = line[i];
    if (tex && tex->brace_depth > 0) {
      // Inside a passed-over argument: only the braces count.
      if (ch == '\\') {
        step();
        if (i < line.size()) step();
        continue;
      }
      if (ch == '{') ++tex->brace_depth;
      if (ch == '}') --tex->brace_depth;
      step();
      continue;
    }
    if (tex && tex->after_command) {
      if (tex->bracket_depth > 0) {
        if (ch == '[') ++tex->bracket_depth;
        if (ch == ']') --tex->bracket_depth;
        step();
        continue;
      }
      if (ch == ' ' || ch == '\t' || ch == '*') {
        step();
        continue;
      }
      if (ch == '[' || ch == '{') {
        if (ch == '[') {
          tex->bracket_depth = 1;
        } else {
          tex->brace_depth = 1;
          tex->after_command = false;
        }
        step();
        continue;
      }
      tex->after_command = false;  // no argument: the text goes on as text
    }
    if (tex && ch == '\\') {
      size_t j = i + 1;
      while (j < line.size() && is_ascii_letter(static_cast<uint8_t>(line[j]))) ++j;
      if (j == i + 1) {
        // A one-character command (\\, \%, \{, ...).
        step();
        if (i < line.size()) step();
        continue;
      }
      tex->after_command = is_name_command(line.substr(i + 1, j - i - 1));
      chars += j - i;
      i = j;
      continue;
    }
    bool foreign = false;
    if (!letter_at(i, &foreign)) {
      step();
      continue;
    }
    line_word w;
    w.start = i;
    w.offset = chars;
    for (;;) {
      if (letter_at(i, &foreign)) {
        step();
      } else if (i < line.size() && line[i] == '\'' && letter_at(i + 1, nullptr)) {
        ++i, ++chars;
      } else if (utf8 && i < line.size() && char_at(line, i, true).code == typographic_apostrophe &&
                 letter_at(i + char_at(line, i, true).length, nullptr)) {
        // isn’t: one word, passed over whole as plain files pass it over.
        foreign = true;
        step();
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
