// List mode of the batch checker: one file checked load by load as orthova
// checks a plain file (the text rule of text.h), each misspelled occurrence
// printed a line.
#pragma once

#include <cstdio>
#include <string>

struct list_options {
  bool pipe = false;
  bool offsets = false;     // the occurrence's byte offset in its file first
  bool show_names = false;  // the file's name first (several files)
};

// Checks file (read to its end, or to its end-of-file byte) through the
// loaded engine and prints "[NAME:][OFFSET ]WORD" lines to out, in text
// order; each word whole, as it stands in the file. False when
// file could not be read to its end, or when the engine could not read its
// dictionary (spell_error is then left set: nothing checked in that load is
// trusted, and no line of it is printed).
bool check_file(const std::string& name, std::FILE* file, const list_options& options, std::FILE* out);
