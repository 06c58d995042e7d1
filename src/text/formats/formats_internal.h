// What the modes share inside the folder: the sink that collects ranges,
// line and character helpers, and the html rules markdown reuses.
#pragma once

#include "formats.h"

#include <cstddef>
#include <string_view>

// Collects one chunk's ranges into format_ranges, positions shifted by base.
struct range_sink {
  format_ranges& out;
  size_t base;

  // Checks [start, end) of the chunk. With join, a range that begins where
  // the last one ended extends it; without, it stays a range of its own (a
  // word never runs from one range into the next).
  void check(size_t start, size_t end, bool join = true) {
    if (end <= start) return;
    if (join && !out.checked.empty() && out.checked.back().end == base + start) {
      out.checked.back().end = base + end;
      return;
    }
    out.checked.push_back({base + start, base + end});
  }
  void entity(size_t start, size_t end, char32_t code_point) {
    out.entities.push_back({base + start, base + end, code_point});
  }
};

// A chunk and whether nothing follows it.
struct scan_input {
  std::string_view s;
  bool last;
};

inline bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One past the end of the line that holds i (at its '\n', or the chunk's end).
inline size_t line_end_at(std::string_view s, size_t i) {
  size_t n = s.find('\n', i);
  return n == std::string_view::npos ? s.size() : n;
}
// The line's last byte that is not part of its end (a CR before the LF).
inline size_t content_end(std::string_view s, size_t begin, size_t end) {
  return end > begin && s[end - 1] == '\r' ? end - 1 : end;
}
// Whether s holds word at i, compared ignoring ASCII case.
bool starts_with_nocase(std::string_view s, size_t i, std::string_view word);

// ---- html rules (html.cpp), for html mode and the HTML inside markdown ----

// The entity at s[i] == '&' (&name; &#digits; &#xhex;): its length, with
// *code_point set, or 0 when there is none.
size_t html_entity_at(std::string_view s, size_t i, char32_t* code_point);
// Checks [from, to) as text, passing over and recording its entities.
void html_check_text(const scan_input& in, size_t from, size_t to, range_sink& sink);
// At s[i] == '<': the markup that begins there (a tag, with its readable
// attribute values checked; a comment; CDATA, whose content is checked; a
// declaration or instruction). Returns the position after it; i itself
// when no markup begins there (the '<' is text); s.size() when it runs
// past the chunk and last is false (state.within then says what is open).
// When it runs past the chunk with last set, returns the chunk's size with
// state.within set to text and *unclosed set.
size_t html_markup(const scan_input& in, size_t i, html_scan_state& state, range_sink& sink, bool* unclosed);
// Goes on with markup left open by an earlier chunk (state.within not
// text): the position after its close (state.within back to text), or the
// chunk's size when it is still open. *unclosed as for html_markup.
size_t html_continue(const scan_input& in, size_t i, html_scan_state& state, range_sink& sink, bool* unclosed);

// ---- The modes ----
void scan_text(format_state& state, const scan_input& in, range_sink& sink);
void scan_markdown(format_state& state, const scan_input& in, range_sink& sink);
void scan_html(format_state& state, const scan_input& in, range_sink& sink);
void scan_tex(format_state& state, const scan_input& in, range_sink& sink);
void scan_email(format_state& state, const scan_input& in, range_sink& sink);
void scan_code(format_state& state, const scan_input& in, range_sink& sink);
