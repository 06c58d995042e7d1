// markdown mode: code (fenced, indented, inline), link and image targets,
// autolinks, reference definitions, front matter and HTML (by the html
// rules) are passed over; headings, paragraphs, emphasis, link texts, image
// descriptions and table cells are checked.
#include "formats_internal.h"

namespace {

constexpr size_t npos = std::string_view::npos;

struct line_span {
  size_t begin;    // first byte
  size_t content;  // end of the content (before CR LF or LF)
  size_t next;     // first byte of the next line
};

line_span line_at(std::string_view s, size_t i) {
  size_t end = line_end_at(s, i);
  return {i, content_end(s, i, end), end < s.size() ? end + 1 : s.size()};
}

// Up to three spaces of indentation, as block markers allow: the position
// after them, or npos for four or more (or a tab).
size_t after_small_indent(std::string_view s, const line_span& l) {
  size_t p = l.begin;
  while (p < l.content && s[p] == ' ' && p - l.begin < 4) ++p;
  if (p - l.begin >= 4 || (p < l.content && s[p] == '\t')) return npos;
  return p;
}

bool is_blank_line(std::string_view s, const line_span& l) {
  for (size_t p = l.begin; p < l.content; ++p)
    if (!is_blank(s[p])) return false;
  return true;
}

bool is_code_indent(std::string_view s, const line_span& l) {
  return l.content > l.begin && (s[l.begin] == '\t' || s.compare(l.begin, 4, "    ") == 0);
}

size_t run_of(std::string_view s, size_t p, size_t limit, char c) {
  size_t n = 0;
  while (p + n < limit && s[p + n] == c) ++n;
  return n;
}

// A fence that opens a code block: its character and length, or 0.
size_t opening_fence(std::string_view s, const line_span& l, char* fence) {
  size_t p = after_small_indent(s, l);
  if (p == npos || p >= l.content || (s[p] != '`' && s[p] != '~')) return 0;
  size_t n = run_of(s, p, l.content, s[p]);
  if (n < 3) return 0;
  // A backtick fence's info string holds no backtick (``` a ` b is a code span).
  if (s[p] == '`' && s.substr(p + n, l.content - p - n).find('`') != npos) return 0;
  *fence = s[p];
  return n;
}

bool closes_fence(std::string_view s, const line_span& l, char fence, size_t length) {
  size_t p = after_small_indent(s, l);
  if (p == npos) return false;
  size_t n = run_of(s, p, l.content, fence);
  if (n < length) return false;
  for (p += n; p < l.content; ++p)
    if (!is_blank(s[p])) return false;
  return true;
}

bool closes_front_matter(std::string_view s, const line_span& l, char kind) {
  std::string_view text = s.substr(l.begin, l.content - l.begin);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return kind == '+' ? text == "+++" : text == "---" || text == "...";
}

// The line after the one that closes a block (a fence, front matter), from
// from on; npos when no line does.
template <typename closes>
size_t after_closing_line(std::string_view s, size_t from, closes closing) {
  for (size_t p = from; p < s.size();) {
    line_span l = line_at(s, p);
    if (closing(l)) return l.next;
    p = l.next;
  }
  return npos;
}

bool is_list_item(std::string_view s, const line_span& l) {
  size_t p = after_small_indent(s, l);
  if (p == npos || p >= l.content) return false;
  if (s[p] == '-' || s[p] == '*' || s[p] == '+') return p + 1 >= l.content || is_blank(s[p + 1]);
  size_t d = p;
  while (d < l.content && is_ascii_digit(s[d]) && d - p < 9) ++d;
  if (d == p || d >= l.content || (s[d] != '.' && s[d] != ')')) return false;
  return d + 1 >= l.content || is_blank(s[d + 1]);
}

// A reference definition "[label]: target": the position after the colon,
// or npos. A footnote's "[^1]:" is not one: its text is prose.
size_t reference_definition(std::string_view s, const line_span& l) {
  size_t p = after_small_indent(s, l);
  if (p == npos || p >= l.content || s[p] != '[' || p + 1 >= l.content || s[p + 1] == '^') return npos;
  size_t close = s.find(']', p + 1);
  if (close == npos || close >= l.content || close == p + 1 || close + 1 >= l.content || s[close + 1] != ':')
    return npos;
  return close + 2;
}

bool is_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// An autolink <scheme:...> or <name@host> at s[p] == '<': its end, or npos.
size_t autolink_end(std::string_view s, size_t p, size_t limit) {
  size_t close = s.find('>', p + 1);
  if (close == npos || close >= limit || close == p + 1) return npos;
  std::string_view inside = s.substr(p + 1, close - p - 1);
  for (char c : inside)
    if (c == ' ' || c == '<' || c == '\t') return npos;
  size_t colon = inside.find(':');
  bool scheme = colon != npos && colon >= 2 && is_ascii_letter(inside[0]);
  for (size_t k = 0; scheme && k < colon; ++k)
    scheme = is_ascii_letter(inside[k]) || is_ascii_digit(inside[k]) || inside[k] == '+' || inside[k] == '.' || inside[k] == '-';
  bool address = inside.find('@') != npos && inside.find('@') > 0;
  return scheme || address ? close + 1 : npos;
}

// The ')' that closes a link target opened at s[p] == '(', parentheses
// nesting, within the line; npos when none does.
size_t target_end(std::string_view s, size_t p, size_t limit) {
  int depth = 0;
  for (size_t k = p; k < limit; ++k) {
    if (s[k] == '\\') {
      ++k;
    } else if (s[k] == '(') {
      ++depth;
    } else if (s[k] == ')' && --depth == 0) {
      return k;
    }
  }
  return npos;
}

// Where the paragraph that holds p ends: at its first blank line after p,
// or the chunk's end.
size_t paragraph_end(std::string_view s, size_t p) {
  for (size_t k = line_end_at(s, p); k < s.size(); k = line_end_at(s, k + 1)) {
    line_span l = line_at(s, k + 1);
    if (k + 1 >= s.size() || is_blank_line(s, l)) return k + 1 < s.size() ? k + 1 : s.size();
  }
  return s.size();
}

struct inline_result {
  size_t end;              // where the scan stopped (past limit when HTML ran on)
  bool rest_is_text = false;
};

// The inline content of [from, limit): code spans, links' targets, autolinks,
// HTML and entities passed over, the rest checked.
inline_result scan_inline(format_state& st, const scan_input& in, size_t from, size_t limit, range_sink& sink) {
  std::string_view s = in.s;
  size_t run = from;
  size_t p = from;
  while (p < limit) {
    char c = s[p];
    if (c == '\\' && p + 1 < limit && is_punctuation(s[p + 1])) {
      p += 2;
    } else if (c == '`') {
      size_t n = run_of(s, p, limit, '`');
      size_t close = npos;
      for (size_t k = p + n; k < limit;) {
        size_t m = run_of(s, k, limit, '`');
        if (m == n) {
          close = k;
          break;
        }
        k += m > 0 ? m : 1;
      }
      if (close == npos) {
        p += n;  // no span of as many backticks closes it: they are text
        continue;
      }
      sink.check(run, p);
      p = run = close + n;
    } else if (c == ']' && p + 1 < limit && (s[p + 1] == '(' || s[p + 1] == '[')) {
      size_t close = s[p + 1] == '(' ? target_end(s, p + 1, limit) : s.find(']', p + 2);
      if (close == npos || close >= limit) {
        ++p;
        continue;
      }
      sink.check(run, p + 1);
      p = run = close + 1;
    } else if (c == '<') {
      size_t link = autolink_end(s, p, limit);
      if (link != npos) {
        sink.check(run, p);
        p = run = link;
        continue;
      }
      sink.check(run, p);
      run = p;
      bool unclosed = false;
      size_t next;
      if (p + 1 < limit && (s[p + 1] == '!' || s[p + 1] == '?')) {
        // A comment (or declaration) may run over blank lines and chunks.
        next = html_markup(in, p, st.markdown.html, sink, &unclosed);
        if (unclosed) {
          sink.check(p, s.size());
          return {s.size(), true};
        }
      } else {
        // A tag is one only within its paragraph; one that does not close
        // there is a '<' of the text.
        const scan_input paragraph{s.substr(0, paragraph_end(s, p)), true};
        const size_t checked_before = sink.out.checked.size();
        const size_t entities_before = sink.out.entities.size();
        next = html_markup(paragraph, p, st.markdown.html, sink, &unclosed);
        if (unclosed) {
          sink.out.checked.resize(checked_before);
          sink.out.entities.resize(entities_before);
          st.markdown.html = html_scan_state{};
          next = p;
        }
      }
      if (next == p) {
        ++p;
        continue;
      }
      if (next > limit) return {next};
      p = run = next;
    } else if (c == '&') {
      char32_t cp = 0;
      size_t n = html_entity_at(s.substr(0, limit), p, &cp);
      if (n == 0) {
        ++p;
        continue;
      }
      sink.check(run, p);
      sink.entity(p, p + n, cp);
      p = run = p + n;
    } else {
      ++p;
    }
  }
  sink.check(run, limit);
  return {limit};
}

// From a block left open by an earlier chunk: the position after it, or
// npos when it takes the rest of this chunk too.
size_t continue_block(format_state& st, const scan_input& in, range_sink& sink) {
  markdown_scan_state& m = st.markdown;
  std::string_view s = in.s;
  size_t after = npos;
  if (m.front_matter) {
    char kind = m.fence_char;
    after = after_closing_line(s, 0, [&](const line_span& l) { return closes_front_matter(s, l, kind); });
  } else if (m.fence_char != 0) {
    char fence = m.fence_char;
    size_t length = m.fence_length;
    after = after_closing_line(s, 0, [&](const line_span& l) { return closes_fence(s, l, fence, length); });
  } else if (m.html.within != html_within::text) {
    bool unclosed = false;
    size_t end = html_continue(in, 0, m.html, sink, &unclosed);
    if (unclosed) {
      st.rest_is_text = true;
      sink.check(0, s.size());
      return npos;
    }
    return m.html.within == html_within::text ? end : npos;
  } else {
    return 0;
  }
  if (after != npos) {
    m.front_matter = false;
    m.fence_char = 0;
    m.fence_length = 0;
    m.previous_blank = false;
    return after;
  }
  if (in.last) {
    m.front_matter = false;
    m.fence_char = 0;
    st.rest_is_text = true;
    sink.check(0, s.size());
  }
  return npos;
}

}  // namespace

void scan_markdown(format_state& st, const scan_input& in, range_sink& sink) {
  markdown_scan_state& m = st.markdown;
  std::string_view s = in.s;
  size_t i = continue_block(st, in, sink);
  if (i == npos) return;
  if (s.empty()) {  // an empty line (the pipe's lines come without ends)
    m.started = true;
    m.previous_blank = true;
    return;
  }
  bool mid_line = i > 0 && s[i - 1] != '\n';  // HTML carried in ended inside a line
  while (i < s.size()) {
    line_span l = line_at(s, i);
    const bool first_line = !m.started;
    m.started = true;
    if (mid_line) {
      mid_line = false;
      inline_result r = scan_inline(st, in, i, l.content, sink);
      if (r.rest_is_text) return;
      i = r.end > l.content ? r.end : l.next;
      mid_line = r.end > l.content && i > 0 && s[i - 1] != '\n';
      continue;
    }
    const bool blank = is_blank_line(s, l);
    // Front matter: a YAML (---) or TOML (+++) block as the text's first line.
    std::string_view first = s.substr(l.begin, l.content - l.begin);
    if (first_line && (first == "---" || first == "+++")) {
      char kind = first[0];
      size_t after = after_closing_line(s, l.next, [&](const line_span& c) { return closes_front_matter(s, c, kind); });
      if (after != npos) {
        i = after;
        continue;
      }
      if (!in.last) {
        m.front_matter = true;
        m.fence_char = kind;
        return;
      }
      // An unclosed opening: a thematic break and text after it.
    }
    char fence = 0;
    if (size_t length = opening_fence(s, l, &fence); length > 0) {
      size_t after = after_closing_line(s, l.next, [&](const line_span& c) { return closes_fence(s, c, fence, length); });
      if (after != npos) {
        i = after;
        m.previous_blank = false;
        m.indented_code = false;
        continue;
      }
      if (!in.last) {
        m.fence_char = fence;
        m.fence_length = static_cast<uint8_t>(length > 255 ? 255 : length);
        return;
      }
      st.rest_is_text = true;
      sink.check(l.begin, s.size());
      return;
    }
    if (blank) {
      m.previous_blank = true;
      i = l.next;
      continue;
    }
    if (is_code_indent(s, l) && (m.indented_code || (m.previous_blank && !m.in_list))) {
      m.indented_code = true;
      m.previous_blank = false;
      i = l.next;
      continue;
    }
    m.indented_code = false;
    if (is_list_item(s, l))
      m.in_list = true;
    else if (m.previous_blank && l.content > l.begin && !is_blank(s[l.begin]))
      m.in_list = false;
    m.previous_blank = false;
    size_t from = l.begin;
    if (size_t target = reference_definition(s, l); target != npos) {
      i = l.next;
      continue;
    }
    inline_result r = scan_inline(st, in, from, l.content, sink);
    if (r.rest_is_text) {
      st.rest_is_text = true;
      return;
    }
    if (r.end > l.content) {
      i = r.end;
      mid_line = i > 0 && s[i - 1] != '\n' && m.html.within == html_within::text;
      if (m.html.within != html_within::text) return;  // open into the next chunk
      continue;
    }
    i = l.next;
  }
}
