// The words of one line of editor text, as the pipe protocol and list mode
// from standard input take them, with the offsets editors count.
//
// A word starts with a letter and runs over letters and apostrophes; an
// apostrophe belongs to it only between two letters ('quoted' gives quoted,
// don't stays whole). Letters are the 52 ASCII letters and, from 0x80 up,
// the letters of the plain-file word rule (words.h): in a Latin-1 line every
// byte, in a UTF-8 line every character is_high_letter takes (a dash, a
// quotation mark or a space from 0x80 up parts words). A word holding a
// letter from 0x80 up is foreign: the dictionaries' alphabet cannot spell it,
// so it is passed over whole, never looked up in pieces.
//
// Offsets count characters from the start of the line: bytes for Latin-1,
// characters for UTF-8, where a byte that is not part of a valid sequence
// counts as one character and separates words (it is passed over).
//
// In TeX mode, a command (a backslash and its letters, or a backslash and one
// other character) is not a word, and the first braced argument (with any
// bracketed options before it) of the commands that take names rather than
// text (\ref, \cite, \label, \begin, \end, ...) is passed over; such an
// argument may run over several lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

enum class line_encoding { automatic, utf8, latin1 };

struct line_word {
  size_t start = 0;   // byte index in the line
  size_t length = 0;  // bytes
  size_t offset = 0;  // characters before it in the line
  bool foreign = false;
};

// TeX mode's state between lines; a default value is a fresh start.
struct tex_state {
  bool after_command = false;  // a name-taking command waits for its argument
  int bracket_depth = 0;       // inside its [options]
  int brace_depth = 0;         // inside its {argument}
};

// Whether a line is taken as UTF-8: always with utf8, never with latin1,
// and with automatic when the line is valid UTF-8 holding at least one
// character from 0x80 up (Latin-1 text almost never is).
bool line_is_utf8(std::string_view line, line_encoding encoding);

// The words of line in order. tex is null in plain mode; in TeX mode it
// carries the state from the line before and is updated.
std::vector<line_word> scan_line(std::string_view line, bool utf8, tex_state* tex);
