// code mode: only comments and string literals are checked, in the comment
// and string syntax of the language (C and its kin, JavaScript, Go, Rust,
// Python, shell, Ruby, Lua). In strings, escapes, printf conversions and
// interpolations are passed over; in comments, an identifier in camelCase or
// snake_case is split into its parts, each checked as a word of its own when
// every part is a word (two letters or more), and passed over otherwise: it
// is never taken whole.
#include "formats_internal.h"

namespace {

constexpr size_t npos = std::string_view::npos;

struct code_syntax {
  std::string_view line_comment;  // "//", "#", "--"
  bool block_comments = false;    // /* ... */
  bool hash_at_word_start = false;  // shell: # starts a comment only there
  bool ruby_begin_end = false;    // =begin ... =end
  bool lua_long = false;          // --[[ ]] comments, [[ ]] strings
  bool single_quote_strings = false;  // else 'c' is a character literal
  bool single_quote_raw = false;  // shell: no escapes in '...'
  bool backtick_strings = false;  // JavaScript templates, Go raw strings
  bool backtick_raw = false;      // Go
  bool triple_quotes = false;     // Python
  bool rust_raw = false;          // r"..." r#"..."#
  bool strings_span_lines = false;  // a string may run over a line end
  char interpolation = 0;         // '$' (shell, JavaScript) or '#' (Ruby): ${...} #{...}
};

code_syntax syntax_of(code_language language) {
  code_syntax c;
  switch (language) {
    case code_language::c:
      c.line_comment = "//", c.block_comments = true;
      break;
    case code_language::javascript:
      c.line_comment = "//", c.block_comments = true, c.single_quote_strings = true, c.backtick_strings = true;
      c.interpolation = '$';
      break;
    case code_language::go:
      c.line_comment = "//", c.block_comments = true, c.backtick_strings = true, c.backtick_raw = true;
      break;
    case code_language::rust:
      c.line_comment = "//", c.block_comments = true, c.rust_raw = true, c.strings_span_lines = true;
      break;
    case code_language::python:
      c.line_comment = "#", c.single_quote_strings = true, c.triple_quotes = true;
      break;
    case code_language::shell:
      c.line_comment = "#", c.hash_at_word_start = true, c.single_quote_strings = true, c.single_quote_raw = true;
      c.strings_span_lines = true, c.interpolation = '$';
      break;
    case code_language::ruby:
      c.line_comment = "#", c.ruby_begin_end = true, c.single_quote_strings = true, c.strings_span_lines = true;
      c.interpolation = '#';
      break;
    case code_language::lua:
      c.line_comment = "--", c.lua_long = true, c.single_quote_strings = true;
      break;
  }
  return c;
}

bool is_identifier_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Whether a token of letters, digits and underscores is an identifier
// rather than a word: it holds an underscore, a digit beside letters, or a
// capital inside it after a small letter (camelCase) or before one after
// another capital (HTTPServer).
bool is_identifier(std::string_view t) {
  bool letter = false, digit = false;
  for (size_t k = 0; k < t.size(); ++k) {
    char c = t[k];
    if (c == '_') return true;
    letter = letter || is_ascii_letter(c);
    digit = digit || is_ascii_digit(c);
    if (k > 0 && is_upper(c) && is_lower(t[k - 1])) return true;
    if (k > 0 && is_upper(t[k - 1]) && is_upper(c) && k + 1 < t.size() && is_lower(t[k + 1])) return true;
  }
  return letter && digit;
}

struct part {
  size_t start, end;
};

// An identifier's parts: cut at underscores, between letters and digits,
// before a capital after a small letter, and before the last capital of a
// run of capitals that a small letter follows.
size_t split_identifier(std::string_view s, size_t from, size_t to, part* parts, size_t most) {
  size_t n = 0;
  size_t k = from;
  while (k < to && n < most) {
    while (k < to && s[k] == '_') ++k;
    if (k >= to) break;
    size_t start = k++;
    if (is_ascii_digit(s[start])) {
      while (k < to && is_ascii_digit(s[k])) ++k;
    } else {
      while (k < to && is_ascii_letter(s[k])) {
        if (is_upper(s[k]) && is_lower(s[k - 1])) break;
        if (is_upper(s[k - 1]) && is_upper(s[k]) && k + 1 < to && is_lower(s[k + 1])) break;
        ++k;
      }
    }
    parts[n++] = {start, k};
  }
  return k < to ? 0 : n;  // more parts than room: passed over
}

// A comment's text: identifiers split (or passed over), the rest checked.
void check_comment_text(std::string_view s, size_t from, size_t to, range_sink& sink) {
  constexpr size_t most_parts = 16;
  size_t run = from;
  bool join = true;
  for (size_t k = from; k < to;) {
    if (!is_identifier_char(s[k]) || (k > from && is_identifier_char(s[k - 1]))) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < to && is_identifier_char(s[end])) ++end;
    if (!is_identifier(s.substr(k, end - k))) {
      k = end;
      continue;
    }
    sink.check(run, k, join);
    part parts[most_parts];
    size_t n = split_identifier(s, k, end, parts, most_parts);
    bool words = n > 0;
    for (size_t j = 0; j < n && words; ++j)
      words = parts[j].end - parts[j].start >= 2 && is_ascii_letter(s[parts[j].start]);
    for (size_t j = 0; j < n && words; ++j) sink.check(parts[j].start, parts[j].end, false);
    run = k = end;
    join = false;
  }
  sink.check(run, to, join);
}

// A printf conversion (%s, %-10lu, %%) at s[k] == '%': its length, or 0.
size_t conversion_length(std::string_view s, size_t k, size_t to) {
  size_t p = k + 1;
  if (p < to && s[p] == '%') return 2;
  while (p < to && (s[p] == '-' || s[p] == '+' || s[p] == ' ' || s[p] == '#' || s[p] == '0')) ++p;
  while (p < to && (is_ascii_digit(s[p]) || s[p] == '*' || s[p] == '.')) ++p;
  while (p < to && (s[p] == 'h' || s[p] == 'l' || s[p] == 'L' || s[p] == 'q' || s[p] == 'j' || s[p] == 'z' || s[p] == 't')) ++p;
  if (p < to && is_ascii_letter(s[p])) return p + 1 - k;
  return 0;
}

// A string's text: escapes, conversions and interpolations passed over.
void check_string_text(std::string_view s, size_t from, size_t to, bool raw, char interpolation, range_sink& sink) {
  size_t run = from;
  for (size_t k = from; k < to;) {
    size_t skip = 0;
    char c = s[k];
    if (c == '\\' && !raw) {
      skip = k + 1 < to ? 2 : 1;
    } else if (c == '%') {
      skip = conversion_length(s, k, to);
    } else if (interpolation != 0 && c == interpolation && k + 1 < to && s[k + 1] == '{') {
      size_t close = s.find('}', k + 2);
      skip = (close == npos || close >= to ? to : close + 1) - k;
    } else if (interpolation == '$' && c == '$' && k + 1 < to && (is_ascii_letter(s[k + 1]) || s[k + 1] == '_')) {
      size_t e = k + 1;
      while (e < to && is_identifier_char(s[e])) ++e;
      skip = e - k;
    }
    if (skip == 0) {
      ++k;
      continue;
    }
    sink.check(run, k);
    k += skip;
    run = k;
  }
  sink.check(run, to);
}

// Where the comment or string that state opens ends, from p: its content's
// end and the position after its close, or npos when the chunk ends first.
// A string that may not run over a line end ends at it.
struct close_at {
  size_t content;
  size_t after;
};

bool is_triple(std::string_view s, size_t k, char quote) {
  return k + 3 <= s.size() && s[k] == quote && s[k + 1] == quote && s[k + 2] == quote;
}

// The close of a Lua long bracket of level '=' signs: "]", the signs, "]".
close_at long_close(std::string_view s, size_t p, int level) {
  for (size_t k = s.find(']', p); k != npos; k = s.find(']', k + 1)) {
    size_t e = k + 1;
    while (e < s.size() && s[e] == '=') ++e;
    if (e < s.size() && s[e] == ']' && e - k - 1 == static_cast<size_t>(level)) return {k, e + 1};
  }
  return {npos, npos};
}

close_at find_close(const code_scan_state& st, const code_syntax& syntax, std::string_view s, size_t p) {
  if (st.within == code_within::block_comment) {
    if (st.begin_end) {
      for (size_t k = p; k < s.size(); k = line_end_at(s, k) + 1) {
        if ((k == 0 || s[k - 1] == '\n') && s.compare(k, 4, "=end") == 0) return {k, line_end_at(s, k)};
        if (line_end_at(s, k) >= s.size()) break;
      }
      return {npos, npos};
    }
    if (syntax.lua_long) return long_close(s, p, st.level);
    size_t k = s.find("*/", p);
    return k == npos ? close_at{npos, npos} : close_at{k, k + 2};
  }
  if (st.within == code_within::long_string) return long_close(s, p, st.level);
  // A string.
  for (size_t k = p; k < s.size(); ++k) {
    char c = s[k];
    if (c == '\\' && !st.raw) {
      ++k;
      continue;
    }
    if (c == '\n' && !st.triple && !syntax.strings_span_lines && st.quote != '`' && st.level == 0)
      return {k, k};
    if (c != st.quote) continue;
    if (st.triple) {
      if (is_triple(s, k, st.quote)) return {k, k + 3};
      continue;
    }
    if (st.level > 0) {  // Rust r#"..."#
      size_t hashes = 0;
      while (k + 1 + hashes < s.size() && s[k + 1 + hashes] == '#') ++hashes;
      if (hashes >= static_cast<size_t>(st.level)) return {k, k + 1 + static_cast<size_t>(st.level)};
      continue;
    }
    return {k, k + 1};
  }
  // A one-line string at the chunk's end (a line without its end) ends there.
  if (!st.triple && !syntax.strings_span_lines && st.quote != '`' && st.level == 0) return {s.size(), s.size()};
  return {npos, npos};
}

// The long bracket [[ or [=*[ at s[k] == '[': its level, or -1.
int long_bracket(std::string_view s, size_t k) {
  size_t p = k + 1;
  while (p < s.size() && s[p] == '=') ++p;
  return p < s.size() && s[p] == '[' ? static_cast<int>(p - k - 1) : -1;
}

// A character literal at s[k] == '\'': its length, or 0 (a lifetime, a
// lone quote).
size_t character_literal(std::string_view s, size_t k) {
  size_t limit = line_end_at(s, k);
  if (k + 2 < limit && s[k + 1] == '\\') {
    size_t close = s.find('\'', k + 2);
    return close != npos && close < limit && close - k <= 12 ? close + 1 - k : 0;
  }
  for (size_t n = 2; n <= 5 && k + n < limit; ++n)
    if (s[k + n] == '\'') return n + 1;
  return 0;
}

}  // namespace

void scan_code(format_state& state, const scan_input& in, range_sink& sink) {
  code_scan_state& st = state.code;
  const code_syntax syntax = syntax_of(state.choice.language);
  std::string_view s = in.s;
  // The content of what st opens, from body: checked, then closed, carried
  // on, or (last, never closed) the rest is text from from. False then.
  const auto take = [&](size_t from, size_t body, size_t* p) {
    close_at c = find_close(st, syntax, s, body);
    bool comment = st.within == code_within::block_comment;
    size_t content = c.content == npos ? s.size() : c.content;
    if (c.content == npos && in.last) {
      st = code_scan_state{};
      state.rest_is_text = true;
      sink.check(from, s.size());
      return false;
    }
    if (comment)
      check_comment_text(s, body, content, sink);
    else
      check_string_text(s, body, content, st.raw, syntax.interpolation, sink);
    if (c.content == npos) {
      *p = s.size();
      return true;
    }
    st = code_scan_state{};
    *p = c.after;
    return true;
  };
  size_t p = 0;
  if (st.within != code_within::code && !take(0, 0, &p)) return;
  while (p < s.size()) {
    char c = s[p];
    bool line_start = p == 0 || s[p - 1] == '\n';
    if (syntax.ruby_begin_end && line_start && s.compare(p, 6, "=begin") == 0) {
      st.within = code_within::block_comment, st.begin_end = true;
      if (!take(p, line_end_at(s, p), &p)) return;
    } else if (syntax.lua_long && s.compare(p, 2, "--") == 0 && p + 2 < s.size() && s[p + 2] == '[' &&
               long_bracket(s, p + 2) >= 0) {
      int level = long_bracket(s, p + 2);
      st.within = code_within::block_comment, st.level = level;
      if (!take(p, p + 4 + static_cast<size_t>(level), &p)) return;
    } else if (!syntax.line_comment.empty() && s.compare(p, syntax.line_comment.size(), syntax.line_comment) == 0 &&
               (!syntax.hash_at_word_start || line_start || is_blank(s[p - 1]) || s[p - 1] == ';' ||
                s[p - 1] == '(' || s[p - 1] == '|' || s[p - 1] == '&')) {
      size_t end = content_end(s, p, line_end_at(s, p));
      check_comment_text(s, p + syntax.line_comment.size(), end, sink);
      p = end;
    } else if (syntax.block_comments && s.compare(p, 2, "/*") == 0) {
      st.within = code_within::block_comment;
      if (!take(p, p + 2, &p)) return;
    } else if (syntax.lua_long && c == '[' && long_bracket(s, p) >= 0) {
      int level = long_bracket(s, p);
      st.within = code_within::long_string, st.level = level;
      if (!take(p, p + 2 + static_cast<size_t>(level), &p)) return;
    } else if (syntax.rust_raw && c == 'r' && (p == 0 || !is_identifier_char(s[p - 1])) && p + 1 < s.size() &&
               (s[p + 1] == '"' || s[p + 1] == '#')) {
      size_t q = p + 1;
      while (q < s.size() && s[q] == '#') ++q;
      if (q >= s.size() || s[q] != '"') {
        ++p;
        continue;
      }
      st.within = code_within::string, st.quote = '"', st.raw = true, st.level = static_cast<int>(q - p - 1);
      if (!take(p, q + 1, &p)) return;
    } else if (c == '"' || (c == '\'' && syntax.single_quote_strings) || (c == '`' && syntax.backtick_strings)) {
      st.within = code_within::string, st.quote = c;
      st.raw = (c == '\'' && syntax.single_quote_raw) || (c == '`' && syntax.backtick_raw);
      size_t body = p + 1;
      if (syntax.triple_quotes && is_triple(s, p, c)) st.triple = true, body = p + 3;
      if (!take(p, body, &p)) return;
    } else if (c == '\'') {
      size_t n = character_literal(s, p);
      p += n > 0 ? n : 1;
    } else {
      ++p;
    }
  }
}
