// Suggestion generation and the common-misspelling table, on top of the
// engine's internal records (src/engine/dictionary.h).
//
// A request (SPELL_SUGGEST) takes the first word of its range, gathers
// candidates from at most three blocks of the main dictionary about the
// word's place (the block before the word's own, that block and the one
// after it, across the seam between a letter's two tables), keeps those of
// the same initial whose length is within one of the word's, orders them by
// word_skeleton, picks the count nearest the word's skeleton (alternating
// after and before it), ranks them by score_candidate, puts the
// common-misspelling table's correction in front, and gives the result the
// word's letter case. Candidate nodes with their copies come from the heap;
// a request keeps nothing but the list it returns.
//
// gather_candidates and pick_candidates are the pick over the whole list.
// A request for at most 32 suggestions gives the same result without the
// list: while the window is scanned it keeps only the count first
// candidates at or after the word's skeleton and the count last before it
// (the only ones the pick can reach), and makes nodes for those it takes.
// Larger requests go through the whole list.
#pragma once

#include "dictionary.h"

// ---- Suggestions ----

// The word a suggestion request is for, from first..last, into word (30
// bytes): next_word's on a disk of ASCII words; on a disk of UTF-8 words
// the first run of letters, apostrophes and bytes from 0x80 up, whole, at
// most max_word_len bytes (next_word would stop at the first accented
// letter). Both suggesters take their word so.
void take_request_word(const char* first, const char* last, char* word);

// SPELL_SUGGEST: at most count suggestions for the first word (of two or
// more characters) of first..last, best first; null when the range holds no
// such word or count is not positive. Texts are owned by the list:
// free_list_texts. The slots of index are all null when the main dictionary
// did not load; tree and missp may be null. A data file that cannot be
// opened sets spell_error to 1 and leaves only the table's correction; a
// block that cannot be read sets 3 (the attempt still counts); a failed
// close sets 5. Allocation failures leave a candidate, a correction or a
// copy out; they never fail the request.
list_node* make_suggestions(const letter_index& index, const char* data_name,
                            const tree_node* tree, const tree_node* missp, char* first,
                            char* last, int16_t count);

// A candidate: word and skeleton are copies owned by the node, held in the
// node's own heap allocation (released with it), except in a list's end
// node, whose both texts are end_key. A list (candidate list
// or result list) is doubly linked and closed by its end node, the one node
// whose next is null; an empty list is null.
struct candidate {
  char* word;
  char* skeleton;
  int8_t score;  // 0 to 5, set when picked
  candidate* prev;
  candidate* next;
  // The skeleton's first eight bytes as a big-endian number, zero bytes past
  // its end (set by insert_candidate): a list's order is decided on these
  // numbers, and on the bytes after them only when two are equal and full.
  uint64_t order = 0;
};

// The candidates of the blocks about word's place, in ascending skeleton
// order (plain bytes; a new candidate goes in front of equal ones). Null
// when there are none, when word has no letter slot (it begins with an
// apostrophe: no file is opened) or the data file cannot be opened
// (spell_error 1). Stores the open file's handle in the slot while it runs.
candidate* gather_candidates(const letter_index& index, const char* data_name,
                             const tree_node* tree, const char* word);

// The lower-case key of word in buffer (30 bytes, cleared first): its first
// character, then each further consonant, then each further vowel, each at
// its first appearance from the second character on; apostrophes, hyphens
// and number signs are skipped. hello gives hleo, recieve gives rcvei.
void word_skeleton(const char* word, char* buffer);

// Takes the count candidates nearest word's skeleton from *list (the first
// not below it, then alternately the next after and the next before), scores
// each and returns them as a result list in descending score, equal scores
// in the order taken. *list keeps the rest (its head may change; it may be
// left holding only its end node). A candidate that cannot be moved (no end
// node for the result can be had) is released and left out.
candidate* pick_candidates(candidate** list, const char* word, int16_t count);

// 5: c's word is word ignoring case; 4: same skeleton, or (equal lengths)
// two neighbouring skeleton characters exchanged; 3: c longer, its skeleton
// one character more; 2: c shorter, one less; 1: equal lengths, skeletons
// differ in one place; else 0.
int8_t score_candidate(const char* word, const candidate* c);

// Links a new candidate with copies of word and skeleton into *list (making
// the list with its end node when it is empty), in front of the first node
// whose skeleton is not below skeleton. False, and the list unchanged, when
// the node, a copy or the end node cannot be had. hint, when given, holds a
// node of the list (or null) where the search starts, and receives the new
// node: the place found is the same from anywhere.
bool insert_candidate(candidate** list, const char* word, const char* skeleton,
                      candidate** hint = nullptr);
// Releases a candidate or result list: every node and the copies it owns.
void free_candidates(candidate* list);

// ---- The common-misspelling table ----

// A node of the misspelling tree: the tree_node layout, with text the entry
// "misspelling-correction" (a constant, not a copy), zero the lower subtree
// and one the higher.
using missp_node = tree_node;

// The 90 entries in stored order, closed by an empty text.
extern const char* const* const comm_missp_table;

// Builds table (up to its empty text) into an unbalanced search tree in the
// pool, ordered by word_cmp_nocase of whole entries; an entry equal to one
// already in is skipped. Returns the root, or null when a node cannot be
// allocated (what was built stays in the pool until pool_release).
tree_node* build_comm_missp(const char* const* table = comm_missp_table);

// The correction for word (folded to lower case, its end sorting as a
// space), pointing into the constant entry; null when there is none or
// root is null.
const char* missp_lookup(const missp_node* root, const char* word);
