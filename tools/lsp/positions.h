// Positions in a document as the protocol counts them: a 0-based line (a
// line ends at LF, CR LF or a lone CR) and a 0-based character counted in
// the negotiated encoding's code units (UTF-16 units, or UTF-8 bytes).
// Documents are UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

enum class position_encoding { utf16, utf8 };

struct text_position {
  size_t line = 0;
  size_t character = 0;
};

// The byte offset of each line's first byte.
std::vector<size_t> line_starts(std::string_view text);

// The byte offset of a position. A line past the last is the text's end; a
// character past its line's end is the line's end; a character inside a
// character's code units (half a surrogate pair) is the character's start.
size_t offset_of(std::string_view text, const std::vector<size_t>& starts, text_position at, position_encoding encoding);

// The position of a byte offset at a character's start (offset <= size).
text_position position_of(std::string_view text, const std::vector<size_t>& starts, size_t offset,
                          position_encoding encoding);
