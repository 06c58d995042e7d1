// Dictionary reader: a host-side decoder of the files dict_writer.h
// describes, independent of the engine, for the dump mode of the
// dictionary compiler and for tests. It reads the tree as the engine does
// (a leaf is a mark byte, then a token as the token reader takes it) and
// decodes every block in full, refusing anything that would make the engine
// read outside a block or a 30-byte word buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct dict_block_info {
  std::string key;       // the record's key ("" for the end record)
  uint32_t offset = 0;   // where the block begins in the data file
  uint32_t size = 0;     // bytes up to the next record's offset
  std::vector<std::string> words;  // decoded, end word excluded
};

struct dict_letter_info {
  bool present = false;         // count1 was not 0
  std::string first_key;        // the first table's record 0 key
  std::vector<dict_block_info> tables[2];  // blocks only (end records dropped)
  uint32_t table_end[2] = {0, 0};          // the end records' offsets
};

struct dict_contents {
  dict_letter_info letters[26];
  uint32_t data_size = 0;            // bytes in the .HUF file
  std::vector<std::string> leaves;   // the tree's leaf texts, in preorder
  std::vector<std::string> codes;    // each leaf's code, as '0' and '1' characters
  std::string end_code;              // the code of "#", as '0' and '1' characters
  int tree_depth = 0;                // the longest code
};

// Reads dir/HUFFTREE.BIN and dir/<name>.IDX and decodes dir/<name>.HUF
// (name is "FASTDICT" or "MAINDICT", matched exactly). Returns true, or
// false with a message in error naming the file and what is wrong.
bool read_dictionary(const std::string& dir, const std::string& name, dict_contents& out, std::string& error);

// Checks what lookup and the suggestion scan rely on: keys from record 1
// ascending and separating their blocks, the first key separating the two
// tables, words ascending through a letter's blocks and starting with the
// letter, every table at least one block, letter a present, the tables
// laid end to end, and the limits (block 32,767 bytes, table 10,922
// records, and for the fast dictionary data below 65,536 bytes).
// Returns true, or false with the first fault in error.
bool check_dictionary(const dict_contents& d, bool fast, std::string& error);

// All words of a dictionary, letter after letter, in file order.
std::vector<std::string> dictionary_words(const dict_contents& d);
