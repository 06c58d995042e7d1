// Dictionary files made by hand, byte by byte, for tests that need exact
// block boundaries or files that break the format.
//
// The tree of every hand-made dictionary has 32 leaves of 5-bit codes: the
// letters a to z (codes 0 to 25), the apostrophe (26), the hyphen (27), "#"
// (28) and the pieces "th", "er", "in" (29 to 31, unused by the encoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bits written most significant first; the last byte is filled with zeros.
struct bit_writer {
  std::string bytes;
  int used = 8;  // bits used in the last byte
  void put(uint32_t value, int nbits);
};

// HUFFTREE.BIN of the 32-leaf tree.
std::string hand_tree_file();
// The 5-bit code of a leaf character of the 32-leaf tree.
uint32_t hand_code(char c);
// One block: the words front-coded (prefix at most 15), each ended by "#",
// then the empty end word.
std::string hand_block(const std::vector<std::string>& words);

// One record of an index file: key zero-padded to 30 bytes (a key of 30
// bytes has no zero), offset big-endian.
std::string index_record(const std::string& key, uint32_t offset);
std::string be16(uint16_t n);

// A letter's two tables, each a list of blocks of words. Keys are made as
// a writer makes them: the key of record j is the last word of block j-1,
// the first key the last word of the first table's last block, and the
// second table's record 0 key is empty. An empty second list stands for one
// empty block.
struct hand_letter {
  std::vector<std::vector<std::string>> first, second;
};

// The .IDX and .HUF of 26 letters (a letter with no tables gets count1 0).
struct hand_files {
  std::string index, data;
};
hand_files hand_dictionary(const std::vector<hand_letter>& letters);
