// The pipe protocol of the batch checker (orthova-list -a), which editors
// and other checkers' front ends speak. After a banner line, each input
// line is one request:
//   ^TEXT     check TEXT (the caret only escapes a line that would
//             otherwise be a command)
//   *WORD     add WORD to the user dictionary (SPELL_ADD_USER)
//   @WORD     accept WORD for the rest of the session
//   #         save the user dictionary (it is written as words are added)
//   !  %      terse mode on (no '*' lines) / off
//   + - ~     formatter modes of other checkers: accepted, ignored
//   TEXT      any other line is checked
// A checked line gives one result line per word, in order: "*" for a
// correct word, "& WORD N OFFSET: S1, S2, ..." for a misspelled word with
// N suggestions (at most 20, from the chosen suggester: spell_suggest_code),
// "# WORD OFFSET" for one
// without; then an empty line. OFFSET counts bytes from the start of the
// input line, the escaping caret included, as other checkers count.
// Commands give no output.
#pragma once

#include <cstdio>

// Prints the banner line.
void pipe_banner(std::FILE* out);
// Serves every line of in; output is flushed after each answer. False
// when in could not be read.
bool pipe_serve(std::FILE* in, std::FILE* out);
// Back to the state of a new session: terse mode off, no word accepted
// with @ (the state carries over from one served file to the next).
void pipe_reset();
