// The misspelled words of a whole document, for the programs that check
// text as people write it (orthova-list --check, orthova-lsp, the Enchant
// provider): every front end takes its words, verdicts and suggestions
// here, so the word rule and the formats change in this one place.
//
// A document is read in its format (formats.h: only the ranges it checks,
// over the whole document at once) and its words are those of the text
// word rule (text.h), looked up as list and pipe modes look words up
// (spell_check_words over resident.h's table). A word touching an html
// entity read as a letter is passed over whole.
//
// A word is correct when the rule accepts it (one letter, an elided form),
// it is among the accepted words (in a form they allow), or the
// dictionaries accept it (a word of letters from 0x80 up, or longer than
// 29 characters, by the exact-form table and the personal list).
#pragma once

#include "formats.h"
#include "project_words.h"
#include "text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The mode's name as --mode and the settings take it ("text", "markdown",
// "tex", "html", "email", "code").
const char* text_mode_name(text_mode mode);
// The mode of a name (formats.h's names, and "plain" for text); false for
// an unknown one.
bool text_mode_named(std::string_view name, text_mode& mode);
// The mode of a file from its name (formats.h's table).
text_mode text_mode_for_file(std::string_view path);

struct misspelling {
  size_t start = 0;       // byte offset of the word in the document
  size_t length = 0;      // bytes
  size_t line = 0;        // 0-based line
  size_t column = 0;      // characters before it in its line
  bool lookable = false;  // of the dictionaries' alphabet and length: suggestions can be asked
  std::string form;       // as it is looked up and suggested for (' for ’)
};

// The misspelled words of text in order, appended to out. False when the
// dictionaries could not be read (spell_error says how); nothing is
// appended then.
bool find_misspellings(std::string_view text, format_choice format, text_encoding encoding,
                       const accepted_words& accepted, std::vector<misspelling>& out,
                       const format_options& settings = {});

// At most count suggestions for a misspelled word, best first, from the
// chosen suggester (spell_suggest_code). Empty for a word the dictionaries'
// alphabet cannot spell; false when the dictionary could not be read.
bool word_suggestions(std::string_view word, int16_t count, std::vector<std::string>& out);

// Adds written (one word as the user typed it, ' or ’) for good: to
// USERDICT.TXT when it can hold it (isn’t as isn't), else to PERSONAL.TXT
// beside it (longer words, letters from 0x80 up, the 501st word on). True
// when the word is stored (a word the rule accepts by itself needs nothing);
// false when written is not one word or could not be written.
bool add_word_for_good(std::string_view written);
