// Helpers shared by the document's own files; not part of its public contract.
#pragma once

#include <cstdint>
#include <string>

// DOS's find-first error for a name that is not there.
constexpr int dos_error_no_more_files = 18;

// The name of the temporary file through which a segment file is rewritten.
extern const char temp_file_name[];

// A notice in the prompts' layout: two lines of ours on rows 9 and 11,
// "Press ENTER to continue." on row 13, light cyan; ENTER, F2 or Esc closes
// it (prompt_cancelled tells which). Window and cursor are restored.
void show_notice(const char* first, const char* second);

// DOS's directory search for name on the current drive: 0 with *size set,
// or the DOS error code (18 no such file, 3 no disk).
int find_file_size(const char* name, uint32_t* size);

// The question after F2 in a changed file, on rows 21 to 23. True for Y.
bool ask_save_changes();

// The plain document's load_segment and save_segment.
void plain_load_segment();
void plain_save_segment();

// A notice on rows 21 to 23: the text on row 22, what the keys do on row 23,
// light cyan. Waits for a key of the zero-terminated list and returns it.
int16_t show_row_notice(const char* text, const char* keys_line, const int16_t* keys);

// After a plain file's failed save, with text (the failure) on row 22:
// ENTER tries again, F3 writes the corrected text to another file, F2, Esc
// and Ctrl-C give the save up, and with it the corrections.
enum class plain_failure_choice { try_again, elsewhere, give_up };
plain_failure_choice ask_after_failed_save(const char* text);
// After a plain file's save whose rename is done but whose directory could
// not be flushed (text on row 22): true when ENTER asks to try the flush
// again, false when F2, Esc or Ctrl-C go on without it.
bool ask_after_unflushed_save(const char* text);
// The name of a file, edited on row 22 from *name (the label on row 21):
// printable characters are added, Backspace takes the last one off. True
// with *name set on ENTER (a name is never empty); false on Esc, F2 or
// Ctrl-C.
bool ask_file_name(const char* label, std::string* name);

// A file name as the screen shows it: each UTF-8 character one cell, its
// code page 437 glyph or a placeholder, as in the text view.
std::string shown_file_name(const std::string& name);
