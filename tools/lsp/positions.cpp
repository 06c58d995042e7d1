// Byte offsets to and from the protocol's positions.
#include "positions.h"

#include <algorithm>
#include <cstdint>

namespace {

// The bytes of the UTF-8 character that starts with lead.
size_t sequence_length(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

size_t code_units(size_t bytes, position_encoding encoding) {
  if (encoding == position_encoding::utf8) return bytes;
  return bytes == 4 ? 2 : 1;  // characters above U+FFFF take a surrogate pair
}

// Where the content of the line starting at start ends (before its line end).
size_t line_content_end(std::string_view text, size_t start) {
  size_t i = start;
  while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
  return i;
}

}  // namespace

std::vector<size_t> line_starts(std::string_view text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') starts.push_back(i + 1);
  }
  return starts;
}

size_t offset_of(std::string_view text, const std::vector<size_t>& starts, text_position at, position_encoding encoding) {
  if (at.line >= starts.size()) return text.size();
  const size_t end = line_content_end(text, starts[at.line]);
  size_t i = starts[at.line];
  size_t units = 0;
  while (i < end) {
    const size_t bytes = std::min(sequence_length(static_cast<uint8_t>(text[i])), end - i);
    const size_t n = code_units(bytes, encoding);
    if (units + n > at.character) break;
    units += n;
    i += bytes;
  }
  return i;
}

text_position position_of(std::string_view text, const std::vector<size_t>& starts, size_t offset,
                          position_encoding encoding) {
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  text_position p;
  p.line = static_cast<size_t>(after - starts.begin()) - 1;
  size_t i = starts[p.line];
  while (i < offset) {
    const size_t bytes = std::min(sequence_length(static_cast<uint8_t>(text[i])), offset - i);
    p.character += code_units(bytes, encoding);
    i += bytes;
  }
  return p;
}
