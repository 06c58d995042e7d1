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
  uint32_t exact_forms = 0;                 // distinct dropped words the exact-form table holds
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
// around a word ignored, any encoding: a word with bytes from 0x80 up is
// dropped from the classic dictionaries, and kept in the exact-form table
// when it is well-formed UTF-8).
// False with a message in error when the file cannot be read.
bool read_word_file(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Filters the lines and keeps, of the forms of a word that are equal
// ignoring case, only the most permissive one. The result is sorted in the
// writer's order; counts is filled (exact_forms too). With utf8, words of
// the Latin letters from 0x80 up are kept (the other languages' disks).
std::vector<std::string> select_words(const std::vector<std::string>& lines, word_counts& counts,
                                      bool utf8 = false);

// The forms of a kept word that the check pass must accept.
std::vector<std::string> accepted_forms(const std::string& w);

// The lines' words that the classic dictionaries cannot hold and the
// exact-form table can (exact_form_word: McCarthy, iPhone, café),
// sorted in byte order without repeats.
std::vector<std::string> select_exact_words(const std::vector<std::string>& lines, bool utf8 = false);

// The accent-free spelling of a word holding Latin-1's accented letters
// (café: cafe, naïve: naive, Zürich: Zurich, encyclopædia: encyclopaedia),
// or empty when it holds no byte from 0x80 up, or a letter that has none
// (ð, þ, any letter beyond Latin-1).
std::string accent_free(const std::string& w);
// Appends to lines the accent-free spellings of its words (the disks take
// them: cafe, cliche, fiance are words of English text).
void add_accent_free_spellings(std::vector<std::string>& lines);
