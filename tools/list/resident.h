// The batch checker's lookups: both dictionaries held in memory, or the
// engine's own check pass.
//
// resident_walk walks the loaded engine's fast and main dictionaries once
// (spell_walk) into one hash table of their deciding entries, keyed by the
// word with letters folded to lower case, each with the most permissive case
// form of its entries (a word in both dictionaries is accepted in any form
// either accepts). find_misses then answers as SPELL_CHECK does, word for
// word: a word of irregular case or one beginning with an apostrophe goes to
// the user dictionary only; any other word is correct when the table holds
// it in a fitting form, or else when the user's own words accept it
// (spell_user_accepts: the user dictionary's tags and the personal list, in
// memory), so that words added during a session count at once. The engine's
// check pass is never entered: a table miss costs one more probe.
//
// Without a table (never loaded, or released) find_misses is SPELL_CHECK.
//
// The table is the same whether walked at start or mapped from the program
// disk's CHECKTBL.BIN (engine.h gives its layout), which the disk build
// writes with resident_write from a walked table: one builder.
#pragma once

#include "text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Holds the table for the loaded engine (after a successful SPELL_INIT,
// drive A current): mapped read-only from disk_dir's CHECKTBL.BIN when its
// header is whole and it was made from the dictionary files disk_dir holds
// now. Else (no file, a damaged header, from other files, or disk_dir null)
// no table for now: the engine's lookups answer, and find_misses walks the
// dictionaries into the table (resident_walk) once 4,000 words have gone
// through them (ORTHOVA_LIST_WALK_AFTER, when set, says how many; 0 walks
// here), the words after the walk answered by the table; a walk that fails
// leaves the engine's lookups. The mapped table's blocks are checked as
// lookups first read them, and a damaged one is given up in the same way.
// The answers are the same either way. False only when the walk made here
// fails.
bool resident_load(const char* disk_dir);
// Walks the engine's dictionaries into the table, feeding the same walk to
// the extended suggester's index when it deferred to it. False when a
// dictionary could not be read whole (spell_error tells how: spell_walk's
// result); no table is held then. Dictionaries whose words take more than
// 16 MiB are not held either (true: the engine's lookups serve). Once
// loaded, the table never reads the dictionaries again: a main dictionary
// that goes away later fails only the requests that read it (suggestions).
bool resident_walk();
// Whether the table held is mapped from CHECKTBL.BIN.
bool resident_mapped();
// Writes the walked table held to dir/CHECKTBL.BIN (beside, then renamed
// over), stamped with the checksum of the loaded disk's dictionary files
// (drive A current; dir must hold the same files). False when no walked
// table is held or a file could not be read or written.
bool resident_write(const std::string& dir);

void resident_release();
bool resident_loaded();

// True when the table accepts word (length bytes, not zero-ended: ASCII
// letters and inner apostrophes, 2 to 29 of them, as text's spans give)
// in the case it is written, which makes it correct whatever else the
// lookups would ask. False says nothing: no table, a word of another kind
// (irregular case, a byte from 0x80 up, capitals holding SS), or one the
// table lacks; spell_check_words decides those.
bool resident_accepts_plain(const char* word, size_t length);

// resident_accepts_plain for a word of ASCII letters alone (the words of
// text's plain tokens), which need not be sorted byte by byte.
bool resident_accepts_letters(const char* word, size_t length);
// resident_accepts_letters for each of count words of text (ranges of
// ASCII letters alone: text_scan's plain_words), its answer in accepted[k]
// (1 or 0). The lookups overlap: each word's slot is fetched a few words
// before it is probed, so that their waits on memory are not taken one by
// one.
void resident_accepts_letter_words(std::string_view text, const text_range* words, size_t count, uint8_t* accepted);

// The start of each misspelled word of first..last, in text order, as
// SPELL_CHECK lists them; appended to misses. False when an engine command
// failed (spell_error set: the dictionaries could not be read; only without
// a table); what was found is appended all the same.
bool find_misses(char* first, char* last, std::vector<const char*>& misses);
// find_misses as a miss list, for spell_check_words: the list of
// SPELL_CHECK's answers, with spell_error set (spell_short_read when a
// lookup failed and the failed command's error is gone) when one failed.
struct list_node;
list_node* resident_check(char* first, char* last);
