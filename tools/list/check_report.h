// orthova-list --check: the report for continuous integration and commit
// hooks. Each misspelled occurrence of a file is one line,
//   FILE:LINE:COLUMN: WORD (SUGGESTION, SUGGESTION, SUGGESTION)
// with LINE and COLUMN counted from 1 and COLUMN in characters (bytes in a
// line that is not UTF-8); a word without suggestions has no parentheses.
// In JSON each occurrence is one line holding an object:
//   {"file": ..., "line": ..., "column": ..., "word": ..., "suggestions": [...]}
// The file's words are taken in the format forced names, or (null) the one
// its name says (document_words.h),
// with the project word lists above it (project_words.h) accepted.
#pragma once

#include "formats.h"

#include <cstddef>
#include <cstdio>
#include <string>

enum class check_format { text, json };

// Checks the whole of in, shown as name; lists is the path whose folders'
// .orthova-words count (empty: none). Adds the lines printed to printed.
// False when in could not be read (errno set), or when the dictionary
// could not be read (spell_error set); nothing is printed for it then.
bool check_report(const std::string& name, const std::string& lists, std::FILE* in, const format_choice* forced,
                  const format_options& settings, check_format format, std::FILE* out, size_t& printed);
