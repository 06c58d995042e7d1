// The exact-form table inside the engine: its file's encoding (shared with
// the dictionary compiler, so that writer and reader cannot disagree), the
// load at SPELL_INIT and the words it holds for the suggesters.
#pragma once

#include "engine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* exact_form_file = "EXACTFRM.BIN";
// A word of the table: 2 to 29 characters, at most this many bytes of UTF-8.
constexpr size_t exact_max_bytes = 4 * 29;
// The largest file a reader takes (the shipped disks' tables are below 40 KB).
constexpr size_t exact_max_file = size_t{8} << 20;

// Whether w (UTF-8) may stand in the table: 2 to 29 characters of
// well-formed UTF-8, letters (ASCII, or from U+0080 up as the word forms
// count them) and apostrophes, a letter first, and either irregular case or
// a letter from 0x80 up: a word the classic dictionaries cannot hold.
bool exact_form_word(std::string_view w);

// The guard against another disk's table: FNV-1a over the bytes of the
// disk's MAINDICT.IDX and then its HUFFTREE.BIN, which differ between any two
// dictionaries the compiler writes.
uint32_t exact_disk_check(std::string_view main_index, std::string_view tree);

// The file's bytes for words (sorted in byte order, each exact_form_word,
// no repeats) on the disk whose check is disk_check.
std::vector<uint8_t> encode_exact_forms(const std::vector<std::string>& words, uint32_t disk_check);

// Why a file was refused, or exact_file_ok.
enum class exact_file_fault : int8_t { ok, header, size, checksum, order, word, disk };
const char* exact_fault_text(exact_file_fault fault);
// Decodes a file's bytes into its words (in order). disk_check is the
// loading disk's check; the file must name it. words is cleared first and
// left empty on a fault.
exact_file_fault decode_exact_forms(const uint8_t* data, size_t size, uint32_t disk_check,
                                    std::vector<std::string_view>& words);

// w in capitals (first_only: its first letter only): ASCII's and Latin-1's
// letters (café: CAFÉ, Café), every other byte as it is.
std::string exact_capitals(std::string_view w, bool first_only);

// SPELL_INIT: loads the table from the current drive. True when it loaded
// or the disk has none (an older disk); false when the file is there but
// unreadable, damaged or made for another disk's dictionaries: nothing of it
// is used and SPELL_INIT names it among its failures.
bool load_exact_forms();
// SPELL_TERM.
void release_exact_forms();
// spell_use_exact_forms's choice: whether SPELL_INIT loads the table.
bool exact_forms_wanted();
// The stored words, in byte order, from a successful load to SPELL_TERM
// (empty otherwise). Valid until SPELL_TERM.
const std::vector<std::string_view>& exact_form_words();
// spell_checksum_add over the loaded table's file; 0 when none is loaded.
uint64_t exact_forms_checksum();

// The suggestions the classic suggester offers from the table for word (a
// text word of ASCII letters and apostrophes): the stored words equal to it
// ignoring ASCII case, so that "mccarthy" is offered "McCarthy" and "iphone"
// "iPhone". Accented words are not offered for their accent-free spellings:
// those are words of the dictionaries themselves (cafe, not café).
std::vector<std::string_view> exact_case_matches(std::string_view word);

// SPELL_SUGGEST: list (the classic suggester's answer for the first word of
// first..last, owned by the caller) with exact_case_matches of that word put
// in front, cut to count. A match that cannot be copied is left out.
list_node* with_exact_case_matches(list_node* list, char* first, char* last, int16_t count);
