// Helpers shared by the files of the correction module; not for other modules.
#pragma once

#include "engine.h"
#include "screen.h"

#include <cstdint>

inline constexpr char key_help_text[] =
    "F1: HELP  F2: MENU   F3: LOOK-UP  F4: OK  F5: OK ALL  F6: OK ALL & ADD TO DICT.";

// The key-help line of the document in hand (a plain document has keys of
// its own).
const char* key_help_line();

// spell_cmd with command over first..last, asking for the program disk and
// trying again while a dictionary cannot be read.
list_node* look_up(int16_t command, char* first, char* last, int16_t count);

// The attribute of a marked cell (editor cursor, chosen suggestion).
inline uint8_t mark_attr() { return display_type == display_mono ? attr_mono_mark : attr_red_mark; }

// Copies at most max_chars characters of the word (letters and token
// joiners) at src into a field of field_size bytes, cleared first.
void copy_word(char* field, int field_size, const char* src, const char* limit, int max_chars);

// While set, memory_notice shows nothing and waits for no key: an undo that
// gives a part's answers again meets every refusal those answers met, and
// the user saw each of them then.
extern bool memory_notice_held;
