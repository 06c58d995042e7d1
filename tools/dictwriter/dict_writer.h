// Dictionary writer: turns two word lists into the five files the engine
// loads (FASTDICT.IDX, FASTDICT.HUF, MAINDICT.IDX, MAINDICT.HUF and the
// shared HUFFTREE.BIN), deterministically: the same words and options give
// the same bytes. A host-side library for the tools and for test fixtures;
// it writes with plain POSIX file I/O, not through the emulated PC.
//
// The files, as written here (all numbers big-endian, no headers):
//   .IDX  26 letter groups a..z. A group is count1 (2 bytes); 0 means the
//         letter has no words (and nothing else follows for it); otherwise
//         count1 records, count2 (2 bytes), count2 records. A record is a
//         30-byte key (text, zero-padded) and a 4-byte offset into .HUF.
//         Record j (from 1) of a table separates block j-1 and block j:
//         not less than every word of block j-1, less than every word of
//         block j. The first table's record 0 separates the two tables (it
//         is the slot's first key); the second table's record 0 has the
//         empty key, which nothing reads. The last record of each table is
//         the end record ("}}}}}}}}", the offset where the last block ends).
//   .HUF  the blocks, table after table, letter after letter. A block is a
//         bit stream (most significant bit first) of words in ascending
//         order, each a 4-bit prefix length (characters shared with the
//         previous word of the block, at most 15) and the Huffman codes of
//         the rest, ended by the code of "#"; an empty word (prefix 0, "#")
//         ends the block, and zero bits fill its last byte.
//   .BIN  the Huffman tree in preorder: 0x0B for an inner node followed by
//         its zero and one branches; a leaf is the mark byte 0x20, its text
//         and a line feed. Leaves are the characters that occur in the
//         words, "#" (end of word) and the pieces the options name.
//
// Word order is the engine's word_cmp_nocase order (letters folded: end of
// word < '#' < '\'' < '-' < letters); words equal ignoring case stay in one
// block, in descending plain byte order (so "polish" comes before "Polish"
// and "Nasa" before "NASA": the more permissive form is met first).
//
// Limits kept, or the write is refused: a block at most 32,767 bytes, a
// table at most 10,922 records, the fast data below 65,536 bytes, the keys
// of both indexes and the tree within the engine's pool (80 blocks of 512
// bytes, shared with the common-misspelling tree), words of
// 1 to 29 letters, apostrophes and hyphens beginning with a letter, codes
// of at most dict_max_code_length bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t dict_default_block_size = 2048;
constexpr uint32_t dict_max_block_size = 32767;
constexpr uint32_t dict_max_table_records = 10922;
constexpr uint32_t dict_max_fast_data = 65535;
constexpr int dict_max_word_len = 29;
// Longest Huffman code: the tree nests no deeper, well within what the
// engine's tree loader accepts.
constexpr int dict_max_code_length = 32;

struct dict_options {
  // Target size of a block in bytes: words go into a block while it stays
  // within this size. A block holds at least one word, and words equal
  // ignoring case are never split, so a block may exceed a tiny target (but
  // never dict_max_block_size).
  uint32_t block_size = dict_default_block_size;
  // The fast dictionary's target block size; 0 means block_size.
  uint32_t fast_block_size = 0;
  // Share of each letter's blocks (in percent, 1 to 99) that go into its
  // first table, rounded up; the rest go into the second. Every table gets
  // at least one block (an empty one if need be).
  uint32_t first_table_percent = 50;
  // Multi-character Huffman leaves (1 to 29 letters, apostrophes or
  // hyphens) offered besides the single characters; pieces that the words
  // never use are left out of the tree.
  std::vector<std::string> pieces;
};

// What was written, for reports and tests.
struct dict_table_stats {
  uint32_t words = 0;        // after sorting and removing duplicates
  uint32_t blocks = 0;       // including empty blocks that fill a table
  uint32_t records = 0;      // all tables, end records included
  uint32_t data_bytes = 0;   // size of the .HUF file
  uint32_t index_bytes = 0;  // size of the .IDX file
  uint32_t key_bytes = 0;    // sum of (key length + 1) over the keys the engine keeps
  uint32_t largest_block = 0;
  uint32_t largest_table = 0;  // records in the largest table
};

struct dict_stats {
  dict_table_stats fast;
  dict_table_stats main;
  uint32_t leaves = 0;           // leaves of the Huffman tree, "#" included
  uint32_t leaf_text_bytes = 0;  // sum of (leaf text length + 1)
  uint32_t tree_bytes = 0;       // size of HUFFTREE.BIN
  uint32_t pool_blocks = 0;      // 512-byte blocks of the engine's pool that SPELL_INIT takes
};

// Writes the five files into directory dir (which must exist), replacing
// files of those names. The lists need not be sorted; duplicates are
// dropped. Returns true, or false with a message in error when a word is
// not storable, a limit cannot be kept or a file cannot be written (files
// already written then stay). stats, when given, receives the figures.
bool write_dictionaries(const std::string& dir, const std::vector<std::string>& fast_words,
                        const std::vector<std::string>& main_words, const dict_options& options,
                        std::string& error, dict_stats* stats = nullptr);

// The engine's comparison: three-way, letters folded to lower case.
int dict_word_cmp(const std::string& a, const std::string& b);
// The writer's total order: dict_word_cmp, then descending plain bytes.
bool dict_word_less(const std::string& a, const std::string& b);
