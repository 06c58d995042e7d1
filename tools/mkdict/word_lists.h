// Word lists for the dictionary compiler: reading plain lists (one word a
// line), dropping what the checker can never look up, and keeping one case
// form per word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Why a line was dropped.
enum word_drop : int {
  drop_characters = 0,  // a character that is not a letter or an apostrophe
  drop_apostrophe,      // begins with an apostrophe: no letter slot
  drop_length,          // shorter than 2 or longer than 29
  drop_case,            // irregular case (McDonald, iPod): only a user word can be so
  drop_reason_count
};

struct word_counts {
  uint32_t lines = 0;                       // non-empty lines read
  uint32_t dropped[drop_reason_count] = {};
  uint32_t duplicates = 0;                  // the same word again
  uint32_t case_forms = 0;                  // forms left out for a more permissive one
  uint32_t kept = 0;
};

// Case class of a word of regular case, most permissive first: lower case
// accepts every regular form, Capitalised accepts itself and CAPS, CAPS only
// itself.
enum case_class : int { case_lower = 0, case_capitalised = 1, case_caps = 2 };
bool regular_case(const std::string& w);  // as the check pass judges it
case_class case_of(const std::string& w);  // w of regular case

// Why word w cannot be looked up, or -1 when it can. Letters are the ASCII
// ones, and with utf8 the Latin letters of UTF-8 too (the disks of other
// languages; latin_letter_at).
int drop_reason(const std::string& w, bool utf8 = false);

// Appends the words of a file, one a line (line ends LF or CRLF, blanks
// around a word ignored, any encoding: bytes from 0x80 up drop a word).
// False with a message in error when the file cannot be read.
bool read_word_file(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Filters the lines and keeps, of the forms of a word that are equal
// ignoring case, only the most permissive one. The result is sorted in the
// writer's order; counts is filled.
std::vector<std::string> select_words(const std::vector<std::string>& lines, word_counts& counts,
                                      bool utf8 = false);

// The forms of a kept word that the check pass must accept.
std::vector<std::string> accepted_forms(const std::string& w);
