// The word spans of a text: letters and the apostrophes between them, the
// tokens that are skipped, the elided forms, TeX mode and the ranges a
// format gives.
#include "text.h"
#include "text_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

bool is_ascii_letter(char c) { return static_cast<uint8_t>((static_cast<uint8_t>(c) | 0x20) - 'a') < 26; }

// The end of the run of ASCII letters from k, reading nothing at or beyond
// to. Eight bytes a step where eight are there: a word's end is then found
// without a branch a byte, which the processor cannot foresee at each
// word's end.
size_t ascii_letters_end(std::string_view text, size_t k, size_t to) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ones = 0x0101010101010101u;
    for (; to - k >= 8; k += 8) {
      uint64_t eight;
      std::memcpy(&eight, text.data() + k, sizeof eight);
      // Each byte folded and without its top bit (so no sum carries into
      // the next byte), then its top bit set where it lies from a to z and
      // was below 0x80.
      const uint64_t folded = (eight | 0x20 * ones) & 0x7F * ones;
      const uint64_t from_a = folded + (0x80 - 'a') * ones, past_z = folded + (0x80 - 'z' - 1) * ones;
      const uint64_t others = ~(from_a & ~past_z & ~eight) & 0x80 * ones;
      if (others != 0) return k + static_cast<size_t>(std::countr_zero(others)) / 8;
    }
  }
  while (k < to && is_ascii_letter(text[k])) ++k;
  return k;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_name_command(std::string_view name) {
  return std::find(name_commands.begin(), name_commands.end(), name) != name_commands.end();
}

// Signs that join the parts of an address or a path: a token does not
// start right after one of them.
bool joins_token(char c) {
  return is_ascii_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '@' || c == '-' || c == ':' ||
         c == '/' || c == '\\' || c == '~';
}

// What the token from at may be, from one look at its bytes: an address
// or a path (it holds a sign that joins one before any byte that ends one),
// or a run that mixes letters with digits or underscores (it holds a digit
// or an underscore before any byte that ends a run). Tokens that can be
// neither, most words, are never asked of the recognisers.
struct token_signs {
  bool address = false;
  bool mixed = false;
};

token_signs signs_of(std::string_view text, size_t at, size_t to) {
  token_signs t;
  bool address_open = true, run_open = true;
  for (size_t k = at; k < to && (address_open || run_open); ++k) {
    const char c = text[k];
    if (is_ascii_letter(c)) continue;
    if (is_digit(c) || c == '_') {
      t.mixed = t.mixed || run_open;
      continue;
    }
    if (c == '\'' || static_cast<uint8_t>(c) >= 0x80) {
      address_open = false;
      continue;
    }
    run_open = false;
    if (c == '.' || c == '@' || c == ':' || c == '/' || c == '\\' || c == '~') {
      t.address = t.address || address_open;
      address_open = false;
    } else if (c != '-' && c != '+' && c != '%') {
      address_open = false;
    }
  }
  return t;
}

// The bytes a plain token is made of (plain_token_end), by kind.
enum class plain_kind : uint8_t { other, letter, punctuation, stop, blank };

constexpr std::array<plain_kind, 256> plain_kinds = [] {
  std::array<plain_kind, 256> kinds{};
  for (int c = 'a'; c <= 'z'; ++c) kinds[c] = kinds[c - 'a' + 'A'] = plain_kind::letter;
  // Punctuation that the whole rule passes over byte by byte and that ends
  // a run of letters, an address and a mixed run wherever it stands (not
  // the signs of addresses, paths and numbers: - + % @ : / \ ~ _ . ').
  // A full stop or a colon may end a plain token (end. etc.: as:).
  for (char c : std::string_view("!\"#$&()*,;<=>?[]^`{|}")) kinds[static_cast<uint8_t>(c)] = plain_kind::punctuation;
  kinds['.'] = kinds[':'] = plain_kind::stop;
  for (char c : std::string_view(" \t\r\n")) kinds[static_cast<uint8_t>(c)] = plain_kind::blank;
  return kinds;
}();

bool is_blank(char c) { return plain_kinds[static_cast<uint8_t>(c)] == plain_kind::blank; }

// The blanks within a line: space, tab and CR.
constexpr std::array<bool, 256> line_blanks = [] {
  std::array<bool, 256> blanks{};
  blanks[' '] = blanks['\t'] = blanks['\r'] = true;
  return blanks;
}();

// One scan over text[from, to): the position, the characters counted on the
// current line, and that line's encoding.
struct scanner {
  std::string_view text;
  size_t to;
  size_t i;
  size_t chars = 0;
  bool utf8 = true;
  text_encoding encoding;
  // Where the line holding the next byte from 0x80 up at or after
  // high_from (and before to) starts, or the line holding to when none
  // does: a line that starts from high_from and before it is ASCII, so
  // most lines are not read again for their encoding.
  size_t high_from = std::string_view::npos;
  size_t high_line = 0;

  void read_line_from(size_t line_start) {
    if (encoding != text_encoding::by_line) {
      utf8 = encoding == text_encoding::utf8;
      return;
    }
    if (line_start < high_from || line_start > high_line) {
      const size_t high = first_high_byte(text, line_start, to);
      const size_t line_end = high == line_start ? std::string_view::npos : text.rfind('\n', high - 1);
      high_from = line_start;
      high_line = line_end == std::string_view::npos || line_end < line_start ? line_start : line_end + 1;
    }
    if (line_start < high_line) {
      utf8 = true;
      return;
    }
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    utf8 = line_is_utf8(text.substr(line_start, line_end - line_start), encoding);
  }
  // Moves past the line end at i.
  void pass_line_end() {
    ++i;
    chars = 0;
    read_line_from(i);
  }
  // The bytes of the character at k (an invalid byte is one).
  size_t char_length(size_t k) const {
    if (!utf8 || static_cast<uint8_t>(text[k]) < 0x80) return 1;
    char32_t cp = 0;
    int n = utf8_sequence(text.data() + k, text.data() + to, &cp);
    return n > 0 ? static_cast<size_t>(n) : 1;
  }
  // The bytes of the letter at k, 0 when no letter stands there.
  size_t letter_length(size_t k) const {
    if (k >= to) return 0;
    const auto c = static_cast<uint8_t>(text[k]);
    if (c < 0x80) return is_ascii_letter(static_cast<char>(c)) ? 1 : 0;
    if (!utf8) return is_high_letter(c) ? 1 : 0;
    char32_t cp = 0;
    int n = utf8_sequence(text.data() + k, text.data() + to, &cp);
    return n > 0 && is_high_letter(cp) ? static_cast<size_t>(n) : 0;
  }
  // The bytes of the apostrophe at k, 0 when none stands there.
  size_t apostrophe_length(size_t k) const {
    if (k >= to) return 0;
    if (text[k] == '\'') return 1;
    return utf8 && typographic_apostrophe_at(text, k, to) ? typographic_apostrophe_length : 0;
  }
  // Moves past the next n bytes, counting their characters.
  void advance(size_t n) {
    const size_t stop = std::min(i + n, to);
    while (i < stop) {
      if (static_cast<uint8_t>(text[i]) < 0x80 && text[i] != '\n') {
        ++i;
        ++chars;
        continue;
      }
      if (text[i] == '\n') {
        pass_line_end();
        continue;
      }
      i += char_length(i);
      ++chars;
    }
  }
  void step() { advance(char_length(i)); }
};

// In TeX mode: moves past a command or through a passed-over argument.
// True when the character at s.i was TeX's.
bool tex_step(scanner& s, tex_state& tex) {
  const char ch = s.text[s.i];
  if (tex.brace_depth > 0) {
    // Inside a passed-over argument: only the braces count.
    if (ch == '\\') {
      s.step();
      if (s.i < s.to) s.step();
      return true;
    }
    if (ch == '{') ++tex.brace_depth;
    if (ch == '}') --tex.brace_depth;
    s.step();
    return true;
  }
  if (tex.after_command) {
    if (tex.bracket_depth > 0) {
      if (ch == '[') ++tex.bracket_depth;
      if (ch == ']') --tex.bracket_depth;
      s.step();
      return true;
    }
    if (ch == ' ' || ch == '\t' || ch == '*') {
      s.step();
      return true;
    }
    if (ch == '[') {
      tex.bracket_depth = 1;
      s.step();
      return true;
    }
    if (ch == '{') {
      tex.brace_depth = 1;
      tex.after_command = false;
      s.step();
      return true;
    }
    tex.after_command = false;  // no argument: the text goes on as text
  }
  if (ch != '\\') return false;
  size_t j = s.i + 1;
  while (j < s.to && is_ascii_letter(s.text[j])) ++j;
  if (j == s.i + 1) {
    // A one-character command (\\, \%, \{, ...).
    s.step();
    if (s.i < s.to) s.step();
    return true;
  }
  tex.after_command = is_name_command(s.text.substr(s.i + 1, j - s.i - 1));
  s.advance(j - s.i);
  return true;
}

// The bytes of the run of letters, digits and underscores (with apostrophes
// between them) from s.i when it mixes letters with digits or underscores;
// 0 otherwise.
size_t mixed_run_length(const scanner& s) {
  bool letters = false, others = false;
  size_t k = s.i;
  for (;;) {
    if (size_t n = s.letter_length(k)) {
      letters = true;
      k += n;
    } else if (k < s.to && (is_digit(s.text[k]) || s.text[k] == '_')) {
      others = true;
      ++k;
    } else if (size_t a = s.apostrophe_length(k); a > 0 && k > s.i &&
               (s.letter_length(k + a) > 0 || (k + a < s.to && is_digit(s.text[k + a])))) {
      k += a;
    } else {
      break;
    }
  }
  return letters && others ? k - s.i : 0;
}

// The plain token that starts at s.i (a token's start: the range's start,
// or just after a blank): ASCII letters and plain punctuation, then perhaps
// full stops, colons and plain punctuation (end. etc. as:), up to a blank
// or the range's end. Nothing the whole rule recognises reads past a blank,
// and in such a token it finds no address, mixed run, apostrophe or elided
// form: its words are its runs of letters, one letter a known word. Those
// words are appended (to scan.plain_words when given, but one letter) and
// the scanner moved past the token; false, with nothing changed, when the
// token is anything else or when the letters just before its first stop are
// www and the stop a full stop, or mailto and a colon (which start
// addresses).
bool take_plain_token(scanner& s, const text_scan& scan, std::vector<word_span>& words) {
  const std::string_view text = s.text;
  const size_t at = s.i;
  // The words appended so far, taken back when the token is not plain.
  size_t added = 0, plain_added = 0;
  bool stops = false, plain = false;
  size_t k = at;
  for (;;) {
    const size_t run = k;
    k = ascii_letters_end(text, k, s.to);
    if (k > run) {
      if (stops) break;
      const size_t length = k - run;
      if (length > 1 && scan.plain_words) {
        scan.plain_words->push_back(text_range{run, length});
        ++plain_added;
      } else {
        word_span w;
        w.start = run;
        w.length = length;
        w.offset = s.chars + (run - at);
        w.known = length == 1;
        w.utf8 = s.utf8;
        words.push_back(w);
        ++added;
      }
    }
    const plain_kind kind = k == s.to ? plain_kind::blank : plain_kinds[static_cast<uint8_t>(text[k])];
    if (kind == plain_kind::blank) {
      plain = k > at;
      break;
    }
    if (kind == plain_kind::stop) {
      const std::string_view letters = text.substr(run, k - run);
      if (!stops && (text[k] == '.' ? letters == "www" : letters == "mailto")) break;
      stops = true;
    } else if (kind != plain_kind::punctuation) {
      break;
    }
    ++k;
  }
  if (!plain) {
    words.resize(words.size() - added);
    if (scan.plain_words) scan.plain_words->resize(scan.plain_words->size() - plain_added);
    return false;
  }
  s.chars += k - at;  // ASCII: a character a byte
  s.i = k;
  return true;
}

// Moves the scanner past the token that starts at s.i when it holds no
// ASCII letter, no apostrophe and no byte from 0x80 up (42, --, 3:16, %):
// every word, elided form and letter needs one of those, so the whole rule
// finds none there. False, the scanner unmoved, otherwise.
bool pass_letterless_token(scanner& s) {
  const size_t at = s.i;
  size_t k = at;
  for (; k < s.to && !is_blank(s.text[k]); ++k) {
    const char c = s.text[k];
    if (is_ascii_letter(c) || c == '\'' || static_cast<uint8_t>(c) >= 0x80) return false;
  }
  s.chars += k - at;
  s.i = k;
  return k > at;
}

// Plain and letterless tokens from s.i (a token's start), with the spaces,
// tabs, CRs and line ends after each (the whole rule passes over those
// blanks one by one, starting nothing; a line end reads the next line's
// encoding), up to a token of another kind or the range's end. False when
// the scanner did not move.
bool take_plain_tokens(scanner& s, const text_scan& scan, std::vector<word_span>& words) {
  const size_t at = s.i;
  for (;;) {
    if (!take_plain_token(s, scan, words) && !pass_letterless_token(s)) return s.i > at;
    for (;;) {
      size_t k = s.i;
      while (k < s.to && line_blanks[static_cast<uint8_t>(s.text[k])]) ++k;
      s.chars += k - s.i;
      s.i = k;
      if (s.i == s.to) return true;
      if (s.text[s.i] != '\n') break;
      s.pass_line_end();
    }
  }
}

void scan_range(std::string_view text, size_t from, size_t to, const text_scan& scan, std::vector<word_span>& words) {
  scanner s{text, to, from, 0, true, scan.encoding};
  size_t line_start = from == 0 ? std::string_view::npos : text.rfind('\n', from - 1);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  s.read_line_from(line_start);
  for (size_t k = line_start; k < from;) {
    k += s.char_length(k);
    ++s.chars;
  }
  while (s.i < to) {
    const char c = text[s.i];
    if (scan.plain_tokens_at_once && !scan.tex && (s.i == from || is_blank(text[s.i - 1]))) {
      if (take_plain_tokens(s, scan, words)) continue;
    }
    // Blanks and most punctuation start nothing: the common case, at once.
    if (!scan.tex && static_cast<uint8_t>(c) < 0x80 && c != '\n' && !is_ascii_letter(c) && !is_digit(c) &&
        c != '\'' && c != '/' && c != '~' && c != '.' && c != '\\' && c != '_') {
      ++s.i;
      ++s.chars;
      continue;
    }
    if (scan.tex && tex_step(s, *scan.tex)) continue;
    const bool token_start = s.i == from || !joins_token(text[s.i - 1]);
    const token_signs signs = signs_of(text, s.i, to);
    if (token_start && signs.address) {
      if (size_t n = skipped_token_length(text, s.i, to)) {
        s.advance(n);
        // Letters the address runs into (a byte from 0x80 up ends it) are
        // its own, never a word's start.
        while (size_t l = s.letter_length(s.i)) s.advance(l);
        continue;
      }
    }
    const bool after_letter = s.i > from && (is_ascii_letter(text[s.i - 1]) || is_digit(text[s.i - 1]));
    if (!after_letter) {
      if (size_t n = signs.mixed ? mixed_run_length(s) : 0) {
        s.advance(n);
        continue;
      }
      size_t n = c == '\'' || static_cast<uint8_t>(c) >= 0x80 ? elided_form_length(text, s.i, to, s.utf8) : 0;
      // A form ends its word: a letter from 0x80 up going on after it makes
      // it no form.
      if (n > 0 && s.letter_length(s.i + n) > 0) n = 0;
      if (n > 0) {
        word_span w;
        w.start = s.i;
        w.length = n;
        w.offset = s.chars;
        w.known = true;
        w.utf8 = s.utf8;
        words.push_back(w);
        s.advance(n);
        continue;
      }
    }
    size_t first = s.letter_length(s.i);
    if (first == 0) {
      s.step();
      continue;
    }
    word_span w;
    w.start = s.i;
    w.offset = s.chars;
    w.utf8 = s.utf8;
    size_t letters = 0;
    bool apostrophes = false;
    for (;;) {
      if (s.i < to && is_ascii_letter(text[s.i])) {
        ++letters;
        ++s.i;
        ++s.chars;
      } else if (size_t n = s.letter_length(s.i)) {
        w.high = w.high || static_cast<uint8_t>(text[s.i]) >= 0x80;
        ++letters;
        s.advance(n);
      } else if (size_t a = s.apostrophe_length(s.i); a > 0 && s.letter_length(s.i + a) > 0) {
        apostrophes = true;
        w.typographic = w.typographic || a > 1;
        s.advance(a);
      } else {
        break;
      }
    }
    w.length = s.i - w.start;
    w.known = letters == 1 || (apostrophes && is_elided_word(text.substr(w.start, w.length)));
    words.push_back(w);
  }
}

// The spans of text appended to words.
void add_text_words(std::string_view text, const text_scan& scan, std::vector<word_span>& words) {
  if (scan.ranges == nullptr) {
    scan_range(text, 0, text.size(), scan, words);
    return;
  }
  for (const text_range& r : *scan.ranges) {
    if (r.start >= text.size()) continue;
    scan_range(text, r.start, std::min(text.size(), r.start + r.length), scan, words);
  }
}

}  // namespace

std::vector<word_span> text_words(std::string_view text, const text_scan& scan) {
  std::vector<word_span> words;
  add_text_words(text, scan, words);
  return words;
}

std::string span_lookup_form(std::string_view text, const word_span& span) {
  std::string form;
  const std::string_view word = text.substr(span.start, span.length);
  for (size_t i = 0; i < word.size(); ++i) {
    const auto c = static_cast<uint8_t>(word[i]);
    if (span.utf8 && typographic_apostrophe_at(word, i, word.size())) {
      form += '\'';
      i += typographic_apostrophe_length - 1;
    } else if (!span.utf8 && c >= 0x80) {
      form += static_cast<char>(0xC0 | c >> 6);
      form += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      form += static_cast<char>(c);
    }
  }
  return form;
}

void text_lookup_words(std::string_view text, const text_scan& scan, lookup_words& out) {
  // The record's room is kept from text to text.
  out.spans.clear();
  out.words.clear();
  out.lengths.clear();
  out.forms.clear();
  add_text_words(text, scan, out.spans);
  std::erase_if(out.spans, [](const word_span& w) { return w.known; });
  for (const word_span& w : out.spans)
    if (!span_spelled_as_stored(w)) out.forms.push_back(span_lookup_form(text, w));
  // The copies are all made: their addresses hold from here on.
  size_t copy = 0;
  for (const word_span& w : out.spans) {
    if (span_spelled_as_stored(w)) {
      out.words.push_back(text.data() + w.start);
      out.lengths.push_back(w.length);
    } else {
      out.words.push_back(out.forms[copy].data());
      out.lengths.push_back(out.forms[copy].size());
      ++copy;
    }
  }
}

size_t text_word_length_at(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  size_t line_start = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  size_t line_end = text.find('\n', at);
  if (line_end == std::string_view::npos) line_end = text.size();
  text_range line{line_start, line_end - line_start};
  std::vector<text_range> ranges{line};
  text_scan scan;
  scan.ranges = &ranges;
  for (const word_span& w : text_words(text, scan))
    if (w.start == at) return w.length;
  return 0;
}
