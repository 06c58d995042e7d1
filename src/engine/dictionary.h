// The engine's internal records and the operations shared inside the engine
// and with the suggestion generator (src/words/suggest*.cpp): the heap and
// the pool, letter slots and block tables, the Huffman tree, the block reader
// and word decoder, word lookup, and the loaders.
//
// Memory: small records that live from SPELL_INIT to SPELL_TERM (letter slots,
// index keys, tree nodes and leaf texts) come from the pool memory_buf, 80
// blocks of 512 bytes, released together by pool_release. Block tables, the
// fast dictionary's data image, block buffers, bit readers and list nodes come
// from the heap (heap_alloc / heap_free in engine.h).
#pragma once

#include "engine.h"
#include "words.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- The pool ----

constexpr int pool_block_size = 512;
constexpr int pool_max_blocks = 80;

struct pool_state {
  char* blocks[pool_max_blocks];  // blocks[0 .. count-1], from the heap
  int16_t count;
  char* position;  // next free byte of blocks[count-1]
};
extern pool_state memory_buf;

// Gives the pool its first block. Non-null on success; on failure the pool
// holds no block and null is returned.
void* pool_start();
// A piece of n bytes for a text (n up to 30): an odd-sized piece starts at an
// odd address so that the position stays even. A piece never crosses a
// block's end and never takes a block's last byte. Null when 80 blocks are
// held or the heap has no block left; the current block stays current, so a
// smaller request may still fit.
void* pool_alloc(size_t n);
// Like pool_alloc, but the piece starts at a multiple of alignof(void*), as a
// record holding pointers needs on this machine.
void* pool_alloc_record(size_t n);
// Returns every block to the heap, the last taken first; the pool is empty.
void pool_release();

// n+1 bytes from the pool / from the heap, for a text of n characters.
char* pool_text(size_t n);
char* heap_text(size_t n);
list_node* new_list_node();  // from the heap, fields unset

// ---- Records ----

// A node of the Huffman tree, and of the common-misspelling tree (entry text,
// lower subtree, higher subtree). An inner Huffman node has the empty text and
// both branches; a leaf has a text and no branches.
struct tree_node {
  const char* text;
  tree_node* zero;
  tree_node* one;
};
tree_node* new_tree_node();  // from the pool, fields unset

// The end key: the constant text that closes every block table (and the
// suggestion generator's candidate lists). It sorts after every word. The end
// record of a table is recognised by its key being this very pointer.
extern const char end_key[];

// A block-table record: block j of a table is the data from entry[j].offset
// up to entry[j+1].offset; the last entry is the end record (key end_key).
struct index_entry {
  const char* key;
  uint32_t offset;
};
index_entry* new_block_table(size_t n);  // n entries from the heap

constexpr int16_t kind_memory = 1;  // the fast dictionary: data image in memory
constexpr int16_t kind_disk = 2;    // the main dictionary: data read per block

// One initial letter's part of a dictionary. Every table the loader accepts
// holds at least two records (one block) and ends with its end record, so a
// walk from record 1 that stops at end_key stays inside the table.
struct letter_slot {
  const char* first_key;  // key of first_table[0]: decides the table
  int16_t kind;           // kind_memory or kind_disk
  uint16_t first_count;   // records in first_table, end record included
  uint16_t second_count;  // records in second_table, end record included
  uint8_t* data;          // kind_memory: the data image (shared by all slots)
  uint32_t data_size;     // kind_memory: size of the image in bytes
  int handle;             // kind_disk: the open data file, stored by each request
  index_entry* first_table;
  index_entry* second_table;
};
letter_slot* new_letter_slot();  // from the pool, fields unset

// 26 slot references, a to z. A letter without entries shares the slot of
// the letter before it. Every reference is null when the dictionary is not
// loaded.
using letter_index = std::array<letter_slot*, 26>;

// The slot for a word: by its first byte with bit 0x20 set. Null when the
// first byte is not a letter (a word beginning with an apostrophe has no
// slot) or the dictionary is not loaded.
letter_slot* slot_for(const letter_index& index, const char* word);

// Releases the block tables of every slot (each once, also when letters share
// a slot) and, for a memory-resident dictionary, its data image; sets all 26
// references to null. Slots and keys go with the pool.
void free_letter_index(letter_index& index);

// ---- Block reading and decoding ----

// Reads one block's bits, most significant bit of each byte first. The
// reader knows its block's end: past it no byte is read, and the decoder
// reports the end of the block.
struct bit_reader {
  const uint8_t* block_start;  // the block buffer (kind_disk) or image position
  const uint8_t* current;      // byte from which the next bit is taken
  int16_t bit_number;          // 7 (most significant) down to 0
  const uint8_t* block_end;    // one past the block's last byte
  bool overrun;                // a bit past the end was asked for
  bool ended;                  // the block's end word (or a fault) was decoded
  int16_t word_len;            // length of the word last decoded
};

// A reader over the block that begins at entry->offset and ends at
// (entry+1)->offset. kind_disk: reads the block from slot->handle into a heap
// buffer (a short read sets spell_error to 3). Null when the reader or the
// buffer cannot be had or the block cannot be read. entry must not be the
// table's end record. Release with close_block.
bit_reader* open_block(letter_slot* slot, const index_entry* entry);
// Releases the reader and, for kind_disk, its block buffer.
void close_block(letter_slot* slot, bit_reader* reader);

int read_bit(bit_reader* reader);         // 0 or 1; 0 past the block's end
int read_prefix_len(bit_reader* reader);  // 0 to 15
// Decodes Huffman codes into out (30 bytes) until the leaf "#"; returns the
// text's length, or -1 when the codes run past the block's end or the text
// would exceed 29 characters.
int decode_suffix(char* out, bit_reader* reader, const tree_node* tree);
// Decodes the block's next word into buffer (30 bytes) over the previous word
// and returns its length; 0 (and an empty buffer) at the end of the block.
// A fault in the block (codes past its end, a prefix longer than the previous
// word, a word over 29 characters) also reads as the end of the block, and
// every later call returns 0. The buffer's content before the first call of a
// block does not matter.
int decode_word(const tree_node* tree, bit_reader* reader, char* buffer);

// ---- Lookup ----

// True when the dictionary word fits the text word's case: a dictionary word
// in capitals needs capitals, a capitalised one must not be written in lower
// case.
bool case_fits(const char* dict_word, const char* text_word);
// The entry of the block that can hold word (the record before the one where
// the walk of the chosen table stops). slot must not be null.
const index_entry* find_block(const letter_slot* slot, const char* word);
// Searches the one block that begins at entry.
bool search_block(const tree_node* tree, letter_slot* slot, const index_entry* entry,
                  const char* word);
// True when the slot's dictionary holds word in a fitting case. False for a
// null tree or slot. For kind_disk the caller has stored the open data
// file's handle in slot->handle.
bool lookup_word(const tree_node* tree, letter_slot* slot, const char* word);

// ---- Loading ----

// Reads n bytes; when fewer come (or the read fails), sets spell_error to 3
// and returns false.
bool read_exact(int file, void* buffer, size_t n);
// Closes the file; a failed close sets spell_error to 5. Returns false then.
bool engine_close(int file);
// Whether a file of the current drive is known to be absent (find-first says
// no such file): creating it loses nothing, and an optional file that is
// not there is no failure. A failed search is not absence.
bool surely_absent(const char* name);

// Loads a dictionary into index (all null on entry). True on success. On
// failure the index is left all null, both files are closed, and spell_error
// holds 1 (an open failed), 3 (a short read) or what it held (an allocation
// failed, or the index breaks the format: a table of fewer than two records,
// over 10,922 records, a key without its zero byte, offsets that go down or
// make a block over 32,767 bytes, a memory-resident image of 65,536 bytes or
// more, or no entries for the letter a).
bool load_dictionary(int16_t kind, letter_index& index, const char* data_name,
                     const char* index_name);
// Loads the Huffman tree. Null when the file cannot be opened (spell_error 1),
// ends early (3), a node cannot be allocated, or the tree is unusable: its
// root is a leaf, a leaf's text is empty, it nests deeper than
// max_tree_depth, or it has no "#" leaf.
constexpr int max_tree_depth = 64;
tree_node* load_huff_tree(const char* name);

// ---- Engine state (SPELL_INIT to SPELL_TERM) ----

extern letter_index fast_index;
extern letter_index main_index;
extern tree_node* huff_tree;
extern tree_node* comm_missp;
// The dictionaries hold words in UTF-8 (a leaf of the tree holds a byte from
// 0x80 up): the disk of a language other than English. Set by load_huff_tree.
extern bool dict_utf8_words;

// ---- The user dictionary ----

constexpr int user_slots = 1609;
constexpr int16_t user_max_words = 500;
extern uint16_t* user_dict;  // user_slots tags, 0 = empty; null when not loaded
extern int16_t user_count;   // words taken in, at most user_max_words

uint32_t user_hash(const char* word);
uint16_t user_tag(const char* word);
bool user_find(const uint16_t* table, const char* word);   // false for a null table
void user_insert(uint16_t* table, const char* word);
// Enters word and its case forms, within the limit of 500 words.
void add_case_forms(const char* word);
// Next word of the open file into buffer (30 bytes); false at the end of the
// content (0x1A where a word could begin, or the end of the file).
bool read_user_word(int file, char* buffer);
// The words the table holds, as they were taken in: the file's from
// load_user_dict, then this run's adds, without those taken back.
const std::vector<std::string>& user_table_words();
// Allocates and fills user_dict from the file, creating the file (20 20 1A)
// when it does not exist. False when the table cannot be had (user_dict stays
// null) or the file can be neither opened nor created (spell_error 1, table
// freed); a file that exists but does not open is never recreated. A failed
// read ends the words and sets spell_error to 3; a short write when creating
// sets 4, a failed close 5 (the load still succeeds).
bool load_user_dict(const char* name);
// SPELL_ADD_USER: null, or a one-node list when the range holds no word.
// Beyond 500 words, with the personal list chosen, the word goes there.
list_node* user_add(uint16_t* table, const char* name, char* first, char* last);
// SPELL_TERM: this run's adds are forgotten (none can be taken back).
void forget_run_adds();
// Whether this run's last add not yet taken back is word.
bool last_run_add_is(const char* word);

// ---- The personal list and word-line files (personal_list.cpp) ----

constexpr const char* personal_list_name = "PERSONAL.TXT";

// Where an add wrote its bytes: written at offset at, over replaced (the
// bytes from at to the file's old end, moved behind or dropped); the word
// itself starts lead bytes into written.
struct file_record {
  long at = 0;
  size_t lead = 0;
  std::string written;
  std::string replaced;
};

// The forms a word is accepted in, judged from its first letter on, as the
// user dictionary enters them: the word; lower case adds Capitalised and
// CAPS, Capitalised adds CAPS. The count of forms (1 to 3).
int case_forms(const std::string& word, std::string forms[3]);
// The whole open file into content. False when it could not be read.
bool read_whole_file(int file, std::string& content);
// Opens the file for reading and writing, creating it (exclusively) when
// it is surely absent. A handle or -1.
int open_for_adding(const char* name);
// Writes bytes at offset at (and ends the file after them when truncate).
bool write_at(int file, long at, const std::string& bytes, bool truncate);
// Appends word on a line of its own to the file on the current drive under
// its lock, finding the end again under the lock (a last line without its
// line end is ended first); the file is made when absent. spell_ok,
// spell_open_failed, spell_short_read or spell_short_write (then nothing or
// part of the line was written). record, when given, says what was written.
int16_t append_word_line(const char* name, const std::string& word, file_record* record);
// Gives each one-word line of the file (no blanks inside; a CR and blanks at
// its end dropped) to take, read whole under a shared lock. spell_ok (also
// for a file surely absent), spell_open_failed or spell_short_read.
int16_t read_word_lines(const char* name, void (*take)(void* context, const std::string& word), void* context);
bool personal_list_chosen();
// SPELL_INIT: PERSONAL.TXT into memory when the list is chosen. False when
// the file is there but could not be read.
bool load_personal_list();
void release_personal_list();
// Takes word (and its forms) in; forget_personal_word lets the latest
// taking of it go again.
void remember_personal_word(const std::string& word);
void forget_personal_word(const std::string& word);
// Whether the loaded personal list holds the text word (length bytes).
bool personal_find(const char* word, size_t length);

// ---- Elided articles (elisions.cpp) ----

// One elided article a line (l', qu', dell'), on the disks of languages that
// write them joined to the next word; a disk without the file has none.
constexpr const char* elisions_name = "ELISIONS.TXT";
void load_elisions();     // at SPELL_INIT, on a disk of UTF-8 words; a missing or unreadable file gives none
void release_elisions();  // at SPELL_TERM
// The length of the elided article word (length bytes) begins with, ignoring
// case, when more follows it; 0 when it begins with none.
size_t elided_article(const char* word, size_t length);

// ---- The check pass ----

// SPELL_CHECK (main given) and SPELL_CHECK_FAST (main null): the positions of
// the words of first..last that no dictionary accepts, in text order.
list_node* check_range(const letter_index& fast, letter_index* main, const char* main_name,
                       const tree_node* tree, const uint16_t* table, char* first, char* last);
// The check pass's verdict for each of words[0..count) (zero-terminated, at
// most 29 bytes, letters of UTF-8 allowed), looked up one by one with the
// main dictionary's file opened once. False, with spell_error 1 and no
// verdict set, when that file cannot be opened.
bool check_single_words(const letter_index& fast, letter_index* main, const char* main_name,
                        const tree_node* tree, const uint16_t* table, const char* const* words,
                        size_t count, bool* accepted);
void show_percent(const char* first, const char* last, const char* word_start);
