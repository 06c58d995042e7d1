// The extended suggester: a second way to answer a suggestion request, beside
// the classic one (make_suggestions), over every word the loaded dictionaries
// hold (fast, main and user), for any first letter and any length.
//
// Design:
// - The index (built once, from a plain list of words with their size levels,
//   at SPELL_INIT when the extended suggestions are wanted or at the first
//   request that needs it) holds each distinct word folded to lower case, in
//   sorted order, packed into one text buffer, with how many characters it
//   shares with the word before it, its dictionary form (the case it is
//   written in: "John", "NASA") and its size level. The sorted keys with
//   their shared-prefix lengths are a trie laid flat: a depth-first walk of
//   the trie is a pass over the keys in order.
// - Candidates: (1) every word within a small edit distance of the request
//   (insertions, deletions, substitutions, neighbouring letters exchanged),
//   found by that walk with one row of the edit-distance table per trie
//   level, a subtree being passed over as soon as its row exceeds the bound;
//   (2) every word with the request's sound-alike key (sound_key), from a hash
//   table of the keys, whatever its distance ("nite" finds "night"); (3) user
//   words, few and added at any time, compared one by one.
// - Ranking: a weighted edit distance (edit_cost) that knows the keyboard and
//   the common letter confusions, plus a penalty when the sound-alike keys
//   differ, plus a prior from the word's size level (level 10 words are the
//   commonest and cost nothing). The common-misspelling table's correction
//   goes first where it applies.
// - Levels reach the program from the program disk: the disk build writes
//   WORDLVL.BIN beside the dictionaries (read_word_levels), one size level per
//   distinct lower-case word in this index's order, guarded by the word count
//   and a checksum of the words; a disk without the file, or whose file does
//   not match its words, ranks every word as if of one middle level.
//
// Memory: the index lives on the general C++ heap, not in the engine's pool
// or its 64 KiB heap budget, from its build to SPELL_TERM (about 12 bytes a
// word plus the words' text: some 2.5 MB for the shipped disk).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A word as the index takes it: its text as the dictionary holds it and its
// size level (10 the commonest, up to 95; level_unknown when not known).
struct dictionary_word {
  std::string text;
  uint8_t level;
};
constexpr uint8_t level_unknown = 0;
constexpr uint8_t level_user = 1;  // a word of the user dictionary

struct extended_index {
  std::vector<char> text;        // keys and forms, each closed by a zero byte
  std::vector<uint32_t> key_at;  // per entry, sorted by key: the key's offset
  std::vector<uint32_t> form_at; // the dictionary form's offset
  std::vector<uint8_t> shared;   // characters the key shares with the one before
  std::vector<uint8_t> level;
  std::vector<uint32_t> sound_hash;  // per entry: the sound-alike key's hash
  std::vector<uint32_t> sound_next;  // per entry: the next entry of its bucket + 1
  std::vector<uint32_t> sound_head;  // per bucket: its first entry + 1, 0 empty
  std::vector<dictionary_word> extra;  // user words, compared one by one
  bool built = false;
};

// Builds the index from words (any order, any case; repeats and forms equal
// ignoring case are merged: the lower-case form and the lowest level win).
// Words that are empty or longer than 29 characters are left out.
void build_extended_index(extended_index& index, const std::vector<dictionary_word>& words);
// Adds a word (a user word added during a session) to the index's extra words.
void add_extended_word(extended_index& index, std::string_view word, uint8_t level);
void clear_extended_index(extended_index& index);

// At most count suggestions for word, best first, as dictionary forms given
// the word's letter case (all capitals: all capitals; capitalised: the first
// letter a capital). correction, when not null, is the common-misspelling
// table's entry for the word: it goes first. Empty for a word of fewer than
// two or more than 29 characters.
std::vector<std::string> extended_suggestions(const extended_index& index, std::string_view word,
                                              int count, const char* correction);

// The sound-alike key of word (lower or upper case letters; other bytes are
// passed over) in out: consonant sounds by rules of English spelling
// ("phone" and "fone" give FN, "night" and "nite" NT), a leading vowel as A.
void sound_key(std::string_view word, std::string& out);

// The weighted edit distance from typed to intended (both lower case), in
// tenths of an edit: substitutions, insertions, deletions and neighbouring
// letters exchanged, cheaper where typists err: keyboard neighbours, vowels
// for vowels, letters that sound alike, a letter doubled or undoubled.
int edit_cost(std::string_view typed, std::string_view intended);

// The size levels of a word list in the index's order, as the disk build
// writes them (WORDLVL.BIN): "OWL1", the count of words (u32 big-endian), the
// FNV-1a hash of the words joined by zero bytes (u32), then one byte per
// word. The checksum and count let a reader refuse a file of other words.
std::vector<uint8_t> encode_word_levels(const std::vector<dictionary_word>& words);
// Applies such a file's levels to words (given as build_extended_index would
// order them: see order_words). False, and words unchanged, when the file
// does not match them.
bool apply_word_levels(std::vector<dictionary_word>& words, const uint8_t* data, size_t size);
// Sorts and merges words as the index does (lower-case keys, each once), so
// that the disk build and the program agree on the order.
void order_words(std::vector<dictionary_word>& words);
