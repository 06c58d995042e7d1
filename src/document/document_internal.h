// Helpers shared by the document's own files; not part of its public contract.
#pragma once

#include <cstdint>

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
