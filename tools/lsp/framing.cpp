// Reading and writing framed messages.
#include "framing.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// The next byte, or -1 at the end of the input, on a read error or once
// the reader is stopped.
int next_byte(frame_reader& in) {
  while (in.next == in.have) {
    if (in.stop && in.stop->load()) return -1;
    pollfd p{in.fd, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const ssize_t got = read(in.fd, in.buffer, sizeof in.buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return -1;
    in.have = static_cast<size_t>(got);
    in.next = 0;
  }
  return static_cast<unsigned char>(in.buffer[in.next++]);
}

// Up to count bytes into out (buffered bytes first); 0 at the end.
size_t next_bytes(frame_reader& in, char* out, size_t count) {
  if (in.next == in.have) {
    const int c = next_byte(in);
    if (c < 0) return 0;
    --in.next;
  }
  const size_t n = count < in.have - in.next ? count : in.have - in.next;
  std::memcpy(out, in.buffer + in.next, n);
  in.next += n;
  return n;
}

// A header line longer than this is no header of ours: it is read past.
constexpr size_t max_header_line = 8192;

enum class line_status { line, too_long, end };

// One header line without its line end.
line_status read_header_line(frame_reader& in, std::string& line) {
  line.clear();
  bool too_long = false;
  int c;
  while ((c = next_byte(in)) >= 0) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return too_long ? line_status::too_long : line_status::line;
    }
    if (line.size() < max_header_line) line.push_back(static_cast<char>(c));
    else too_long = true;
  }
  return line_status::end;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The value of a Content-Length header: decimal digits, blanks around them.
bool parse_length(std::string_view value, size_t& length) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 12) return false;
  size_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  length = n;
  return true;
}

// Reads and drops count bytes; false when the input ends first.
bool skip_bytes(frame_reader& in, size_t count) {
  char buffer[65536];
  while (count > 0) {
    const size_t want = count < sizeof buffer ? count : sizeof buffer;
    const size_t got = next_bytes(in, buffer, want);
    if (got == 0) return false;
    count -= got;
  }
  return true;
}

}  // namespace

frame_status read_frame(frame_reader& in, std::string& body) {
  std::string line;
  bool have_length = false;
  bool header_bad = false;
  bool any_line = false;
  size_t length = 0;
  for (;;) {
    const line_status status = read_header_line(in, line);
    if (status == line_status::end) return frame_status::end;
    // A line that is no header (too long, no colon) is passed over: the
    // next Content-Length still finds its message.
    if (status == line_status::too_long) {
      any_line = true;
      continue;
    }
    if (line.empty()) {
      // Blank lines between messages are no header.
      if (!any_line) continue;
      break;
    }
    any_line = true;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (same_name(std::string_view(line).substr(0, colon), "Content-Length")) {
      size_t n;
      if (parse_length(std::string_view(line).substr(colon + 1), n) && !have_length) {
        length = n;
        have_length = true;
      } else {
        header_bad = true;
      }
    }
  }
  if (!have_length) return frame_status::bad_header;
  if (header_bad || length > max_message_size)
    return skip_bytes(in, length) ? frame_status::bad_header : frame_status::end;
  body.resize(length);
  size_t have = 0;
  while (have < length) {
    const size_t got = next_bytes(in, body.data() + have, length - have);
    if (got == 0) return frame_status::end;
    have += got;
  }
  return frame_status::message;
}

std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}
