// email mode (a message, or an mbox of them): the header lines are passed
// over but for the Subject's text (less its encoded words), the signature after a "-- " line is
// passed over, and so, when asked (skip_quoted), are quoted lines (">").
#include "formats_internal.h"

namespace {

// "Name: value" with a header's name (printable, no space, no colon), or
// the "From " line that starts a message in an mbox.
bool is_header_line(std::string_view line) {
  if (line.rfind("From ", 0) == 0) return true;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t k = 0; k < colon; ++k)
    if (line[k] <= ' ' || line[k] > '~') return false;
  return true;
}

// The Subject's text, its encoded words (=?charset?Q?...?=, as mail
// clients write a subject with letters from 0x80 up) passed over.
void check_subject(std::string_view s, size_t from, size_t to, range_sink& sink) {
  size_t run = from;
  for (size_t k = from; k + 1 < to; ++k) {
    if (s[k] != '=' || s[k + 1] != '?') continue;
    // charset ? encoding ? text ?=
    size_t q1 = s.find('?', k + 2);
    size_t q2 = q1 == std::string_view::npos ? q1 : s.find('?', q1 + 1);
    size_t close = q2 == std::string_view::npos ? q2 : s.find("?=", q2 + 1);
    if (close == std::string_view::npos || close + 2 > to) continue;
    sink.check(run, k);
    k = close + 1;
    run = close + 2;
  }
  sink.check(run, to);
}

}  // namespace

void scan_email(format_state& st, const scan_input& in, range_sink& sink) {
  email_scan_state& e = st.email;
  std::string_view s = in.s;
  // An empty chunk is an empty line (the pipe's lines come without ends).
  for (size_t i = 0; i < s.size() || (i == 0 && s.empty());) {
    size_t end = line_end_at(s, i);
    size_t content = content_end(s, i, end);
    size_t next = end < s.size() ? end + 1 : s.size();
    std::string_view line = s.substr(i, content - i);
    // An mbox's next message starts with "From " after a blank line.
    bool message_start = !e.started || (e.previous_blank && line.rfind("From ", 0) == 0 && !e.in_headers);
    e.started = true;
    if (message_start) {
      e.in_headers = is_header_line(line);
      e.signature = false;
      e.subject = false;
    }
    if (e.in_headers) {
      if (line.empty()) {
        e.in_headers = false;
      } else if (is_blank(line[0])) {
        if (e.subject) check_subject(s, i, content, sink);
      } else {
        e.subject = starts_with_nocase(line, 0, "subject:");
        if (e.subject) check_subject(s, i + 8, content, sink);
      }
    } else if (line == "-- ") {
      e.signature = true;
    } else if (!e.signature && !(st.options.skip_quoted && !line.empty() && line[0] == '>')) {
      sink.check(i, content);
    }
    e.previous_blank = line.empty();
    if (s.empty()) break;
    i = next;
  }
}
