// A plain document's characters on the screen: how one character of UTF-8
// text is shown (its code page 437 glyph, itself in the cells the terminal
// gives it, or a placeholder), the editing unit of the edit field (a
// character with the combining marks after it), words and names drawn
// character by character, and the field's UTF-8 against a Latin-1 line.
#include "correct.h"
#include "internal.h"

#include "cp437.h"
#include "document.h"
#include "engine.h"
#include "screen.h"
#include "text.h"

#include <cstring>
#include <uniwidth.h>

namespace {

constexpr char32_t byte_order_mark = 0xFEFF;

}  // namespace

shown_char shown_char_at(const char* p, const char* limit) {
  shown_char c;
  const auto byte = static_cast<uint8_t>(*p);
  if (byte < 0x80) {
    c.glyph = byte;
    c.placeholder = byte < 0x20 || byte == 0x7F;
    return c;
  }
  char32_t cp = 0;
  const int n = utf8_sequence(p, limit, &cp);
  if (n == 0) {
    c.placeholder = true;
    return c;
  }
  c.bytes = n;
  // A byte-order mark is no character of the text: editors do not show it.
  if (cp == byte_order_mark) {
    c.width = 0;
    return c;
  }
  if (const int code = cp437_code(cp); code >= 0) {
    c.glyph = static_cast<uint8_t>(code);
    return c;
  }
  // Outside the PC's glyphs: itself in the columns the terminal gives it; a
  // mark that combines with the character before it has none of its own;
  // control characters have no glyph at all.
  const int columns = uc_width(static_cast<ucs4_t>(cp), "UTF-8");
  if (columns == 0)
    c.width = 0;
  else if (columns == 1 || columns == 2)
    c.width = columns, c.unicode = cp;
  else
    c.placeholder = true;
  return c;
}

int put_shown_char(const shown_char& c, uint8_t placeholder_code) {
  if (c.width == 0) return 0;
  if (c.unicode == 0) return put_char(c.placeholder ? placeholder_code : c.glyph);
  int full = put_unicode(c.unicode);
  if (c.width == 2) full = put_unicode(unicode_second_cell);
  return full;
}

int plain_unit_bytes(const char* p, const char* limit) {
  if (p >= limit || *p == '\0') return 0;
  int n = shown_char_at(p, limit).bytes;
  while (p + n < limit && p[n] != '\0') {
    const shown_char next = shown_char_at(p + n, limit);
    if (next.width != 0) break;
    n += next.bytes;
  }
  return n;
}

int plain_unit_cells(const char* p, const char* limit) {
  if (p >= limit || *p == '\0') return 0;
  // A mark with no character before it still takes the cell it is shown in.
  const int width = shown_char_at(p, limit).width;
  return width == 0 ? 1 : width;
}

int put_plain_unit(const char* p, const char* limit, uint8_t placeholder_code) {
  const shown_char c = shown_char_at(p, limit);
  if (c.width == 0) return put_char(placeholder_code);
  return put_shown_char(c, placeholder_code);
}

int plain_text_cells(const char* text, size_t bytes) {
  const char* limit = text + bytes;
  int cells = 0;
  for (const char* p = text; p < limit && *p != '\0';) {
    cells += plain_unit_cells(p, limit);
    p += plain_unit_bytes(p, limit);
  }
  return cells;
}

void print_plain_text(const char* text, size_t bytes, int max_cells, uint8_t placeholder_code) {
  const char* limit = text + bytes;
  int cells = 0;
  for (const char* p = text; p < limit && *p != '\0';) {
    const int w = plain_unit_cells(p, limit);
    if (max_cells >= 0 && cells + w > max_cells) break;
    if (put_plain_unit(p, limit, placeholder_code) != 0) break;
    cells += w;
    p += plain_unit_bytes(p, limit);
  }
}

void print_word(const char* word, int count) {
  if (!doc_text_plain) {
    print_text(word, count);
    return;
  }
  const size_t bytes = count < 0 ? std::strlen(word) : strnlen(word, static_cast<size_t>(count));
  print_plain_text(word, bytes, -1, placeholder_cell);
}

int word_cells(const char* word) {
  const size_t bytes = std::strlen(word);
  return doc_text_plain ? plain_text_cells(word, bytes) : static_cast<int>(bytes);
}

field_word measure_field_word(const char* field, int max_lookup) {
  field_word w;
  const char* limit = field + edit_field_size - 1;
  if (!doc_text_plain) {
    w.bytes = word_length(field, limit);
    w.cells = w.bytes;
    w.looked_up = w.bytes < max_lookup ? w.bytes : max_lookup;
    return w;
  }
  // A disk of UTF-8 words takes such a word whole; the English disks'
  // suggesters would answer for an ASCII piece of it.
  const bool utf8_words = spell_words_in_utf8();
  while (field + w.bytes < limit) {
    const auto c = static_cast<uint8_t>(field[w.bytes]);
    if (c < 0x80 && word_length(field + w.bytes, field + w.bytes + 1) == 0) break;
    if (c >= 0x80 && !utf8_words) w.lookable = false;
    ++w.bytes;
  }
  w.cells = plain_text_cells(field, static_cast<size_t>(w.bytes));
  // A plain document's word is looked up whole: the suggestions for its
  // first characters alone (internationalize for internationalizaton) would
  // go in place of all of it. One longer than any dictionary word gets none.
  if (w.bytes > plain_lookup_bytes) w.lookable = false;
  if (w.lookable) w.looked_up = w.bytes;
  return w;
}

bool latin1_line_at(const char* p) {
  if (!doc_text_plain || text_start == nullptr || p < text_start || p > text_end) return false;
  // Lines as the text rule reads them: ended by line feeds.
  const char* first = p;
  while (first > text_start && first[-1] != '\n') --first;
  const char* last = p;
  while (last <= text_end && *last != '\n') ++last;
  return !line_is_utf8(std::string_view(first, static_cast<size_t>(last - first)), text_encoding::by_line);
}

bool fits_line_at(const char* p, const char* word) {
  std::string latin1;
  return !latin1_line_at(p) || utf8_as_latin1(word, &latin1);
}

std::string plain_field_form(std::string_view word, const char* p) {
  if (!latin1_line_at(p)) return with_ascii_apostrophes(word);
  word_span span;
  span.length = word.size();
  span.utf8 = false;
  return span_lookup_form(word, span);
}
