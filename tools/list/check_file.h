// List mode of the batch checker: one file checked load by load as orthova
// checks a plain file (the text rule of text.h), each misspelled occurrence
// printed a line.
#pragma once

#include "formats.h"

#include <cstdio>
#include <string>

struct list_options {
  bool pipe = false;
  bool offsets = false;     // the occurrence's byte offset in its file first
  bool show_names = false;  // the file's name first (several files)
  bool format_given = false;  // --mode: format for every file; else each file's name says
  format_choice format;
  format_options format_settings;
};

// Checks file (read to its end, or to its end-of-file byte) through the
// loaded engine and prints "[NAME:][OFFSET ]WORD" lines to out, in text
// order; each word whole, as it stands in the file. False when
// file could not be read to its end, or when the engine could not read its
// dictionary (spell_error is then left set: nothing checked in that load is
// trusted, and no line of it is printed). In a format other than text the
// file is read whole first: only the words inside its checked ranges are
// looked at, each cut at its range's end, and a word that touches an html
// entity read as a letter is passed over.
bool check_file(const std::string& name, std::FILE* file, const list_options& options, std::FILE* out);
