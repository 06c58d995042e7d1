// email mode (a message, or an mbox of them): the header lines are passed
// over but for the Subject's text, the signature after a "-- " line is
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
        if (e.subject) sink.check(i, content);
      } else {
        e.subject = starts_with_nocase(line, 0, "subject:");
        if (e.subject) sink.check(i + 8, content);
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
