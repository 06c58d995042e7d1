// The pipe protocol of the batch checker (orthova-list -a), which editors
// speak (ispell.el and flyspell.el among them), and list mode over lines
// (orthova-list -l). After a banner line, each input line is one request:
//   ^TEXT     check TEXT (the caret only escapes a line that would
//             otherwise be a command)
//   *WORD     add WORD to the personal dictionary for good
//   &WORD     add WORD in lower case
//   @WORD     accept WORD (each word of the line) for the rest of the session
//   #         save the personal dictionary: nothing to do, adds are written
//             at once
//   !  %      terse mode on (no '*' lines) / off
//   +  -      TeX mode on / off (off: back to the session's format)
//   ~TEXT     a formatter name of other checkers: accepted, ignored
//   TEXT      any other line is checked
// A checked line gives exactly one result line per word (text.h says what a
// word is; the tokens it skips get none), in order: "*" for a correct word, "& WORD N OFFSET: S1,
// S2, ..." for a misspelled word with N suggestions (at most 20, from the
// chosen suggester: spell_suggest_code), "# WORD
// OFFSET" for one without; then an empty line. OFFSET counts characters
// (bytes for Latin-1 lines) from the start of the input line, the caret
// included. One-letter words and elided forms are correct; a word with
// letters from 0x80 up is correct on a disk without the exact-form table,
// and otherwise judged by the personal dictionary and that table alone; a word longer than the dictionaries can hold (29 characters) is
// answered "#" whole unless it was accepted. Commands give no output.
//
// The personal dictionary is USERDICT.TXT on the program disk (its 500
// words of the dictionaries' alphabet, 2 to 29 characters), with
// PERSONAL.TXT beside it for every word beyond those 500 and every word it
// cannot hold whole (one word a line, no limit); or with -p FILE that file:
// UTF-8 or Latin-1 text, one word a line, read at the start (lines that are
// not one word are kept and ignored). Every add is written at once, under
// the file's lock, at the end found again under it, so that sessions adding
// at once lose nothing. Nothing is written to standard error during a
// session (editors read it as part of the pipe): a line that is not one word
// adds nothing, and a word that cannot be written is accepted for the
// session only.
#pragma once

#include "formats.h"
#include "text.h"

#include <cstdio>
#include <string>

struct pipe_options {
  // Without -i the client's text is Latin-1, as Emacs sends it to a checker
  // it does not know (its default and shipped dictionary entries).
  text_encoding encoding = text_encoding::latin1;
  bool tex = false;      // start in TeX mode
  // The document's format (--mode, -H, -X, -T): each line's words are looked
  // for only in the ranges it checks, the state carried from line to line
  // (a code fence or a comment opened on one line goes on over the next).
  format_choice format;
  format_options format_settings;
  std::string personal;  // the personal dictionary file; empty for USERDICT.TXT
};

// The version line of -v and the banner: the protocol's version first, as
// editors read the first number of it.
extern const char pipe_version_line[];

// Starts a session with options: reads the personal dictionary file (a
// missing file is an empty one, made at the first add). False, with a
// message on standard error, when the file could not be read.
bool pipe_start(const pipe_options& options);
// Prints the banner line.
void pipe_banner(std::FILE* out);
// Serves every line of in; output is flushed after each answer. False
// when in could not be read, or at once when the engine could not read its
// dictionary (spell_error is then left set, and the line gets no answer).
bool pipe_serve(std::FILE* in, std::FILE* out);
// List mode over lines: prints every misspelled word of in, one a line, in
// text order, with the same answers as the pipe protocol. False when in
// could not be read, or as pipe_serve when the dictionary could not be read.
bool pipe_list(std::FILE* in, std::FILE* out);
// Back to a new session with the default options: terse and TeX mode off,
// no word accepted, USERDICT.TXT as the personal dictionary.
void pipe_reset();
