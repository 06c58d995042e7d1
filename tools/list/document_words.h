// The misspelled words of a whole document, for the programs that check
// text as people write it (orthova-list --check, orthova-lsp, the Enchant
// provider): every front end takes its words, verdicts and suggestions
// here, so the word rule and the formats change in this one place.
//
// Today a document is taken line by line (a line feed ends a line, a
// carriage return before it belongs to the line end) with the words of an
// editor's line (pipe_words.h: letters and apostrophes between letters; a
// word holding a letter from 0x80 up is passed over whole), looked up as
// list and pipe modes look words up (resident.h). Every mode is read as
// plain text for now; the mode is carried so that the formats' ranges plug
// in here.
//
// A word is correct when it is one letter long, holds a letter from 0x80
// up, is among the accepted words (in a form they allow), or the
// dictionaries accept it; a word longer than 29 characters is misspelled
// and has no suggestions.
#pragma once

#include "pipe_words.h"
#include "project_words.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kinds of text a document may be.
enum class text_mode : uint8_t { plain, markdown, tex, html, email, code };

// The mode's name as --mode and the settings take it ("plain", "markdown",
// "tex", "html", "email", "code").
const char* text_mode_name(text_mode mode);
// The mode of a name; false for an unknown one.
bool text_mode_named(std::string_view name, text_mode& mode);
// The mode of a file from its name: .md and .markdown are markdown, .tex,
// .sty, .cls and .ltx tex, .html, .htm and .xhtml html, .eml and .mbox
// email, the common source files' endings code; anything else plain.
text_mode text_mode_for_file(std::string_view path);

struct misspelling {
  size_t start = 0;       // byte offset of the word in the document
  size_t length = 0;      // bytes
  size_t line = 0;        // 0-based line
  size_t column = 0;      // characters before it in its line
  bool lookable = false;  // of the dictionaries' alphabet and length: suggestions can be asked
};

// The misspelled words of text in order, appended to out. False when the
// dictionaries could not be read (spell_error says how); nothing is
// appended then.
bool find_misspellings(std::string_view text, text_mode mode, line_encoding encoding, const accepted_words& accepted,
                       std::vector<misspelling>& out);

// At most count suggestions for a misspelled word, best first, from the
// chosen suggester (spell_suggest_code). Empty for a word the dictionaries'
// alphabet cannot spell; false when the dictionary could not be read.
bool word_suggestions(std::string_view word, int16_t count, std::vector<std::string>& out);
