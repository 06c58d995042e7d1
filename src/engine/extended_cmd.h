// The engine's commands for the extended suggester (inside the engine).
#pragma once

#include "engine.h"
#include "suggest_extended.h"

#include <vector>

// The size-level file of a program disk (format: encode_word_levels).
constexpr const char* word_level_file = "WORDLVL.BIN";

// Builds index from the loaded fast and main dictionaries, every level
// unknown: the words the disk build writes the levels of.
void build_from_walks(extended_index& index);

// The disk's language, for the extended suggester's keyboard and sound-alike
// key (disk_language.cpp): at SPELL_INIT from the disk's LANGUAGE.TXT (the
// disk's name, one word: german, french ...) on a disk of UTF-8 words, with
// no file call on another; English when the file is missing or unreadable
// or names no language the suggester knows.
constexpr const char* language_file = "LANGUAGE.TXT";
void load_disk_language(bool utf8_disk);
suggest_language disk_language();

// SPELL_INIT: builds the extended index when the extended suggester is
// chosen, or leaves it to the program's walk (spell_defer_extended_index).
void prepare_extended_index();
// Builds the extended index (at SPELL_INIT, or at the first
// SPELL_SUGGEST_EXTENDED without one): the disk's SUGGIDX.BIN, mapped and
// read in place until SPELL_TERM, when it was made from the disk's files as
// they are (extended_index_sources), else from the loaded dictionaries and
// WORDLVL.BIN; the user's words added either way. spell_error is left as it
// was.
void build_engine_extended_index();
// SPELL_TERM: the index is released.
void release_extended_index();
// SPELL_ADD_USER took word into the user dictionary: it is offered from now.
void note_user_word(const char* word);
// SPELL_SUGGEST_EXTENDED over first..last (first <= last).
list_node* suggest_extended(char* first, char* last, int16_t count);
// The engine's index (for measurements: every candidate of a request).
const extended_index& engine_extended_index();
// The exact-form table's index, the suggester's second (empty without a
// loaded table).
const extended_index& engine_exact_index();
