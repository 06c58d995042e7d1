// The table-driven word decoder: the same words as the bit decoder (one bit
// at a time down the Huffman tree), from the same blocks, several bits at a
// time.
//
// SPELL_INIT builds huff_table from huff_tree once; decode_word uses it for
// that tree and the bit decoder for any other tree, or when the table could
// not be had. The table is one heap allocation: an index of the next
// table_bits bits giving the leaf reached and the bits its code takes, or the
// inner node reached after table_bits bits (longer codes go on down the tree
// from there); the leaf texts with their lengths; those inner nodes.
//
// The decoders agree word for word on every block, faulty ones included: a
// block that ends inside a word or without its end word, a prefix longer than
// the previous word, a word over 29 characters, a tree without "#". Each of
// these reads as the end of the block. Neither reads past the block's last
// byte nor writes past the 30-byte buffer. After a successful word both leave
// the reader at the same bit; after a fault the position is of no use (every
// later call returns 0).
#pragma once

#include "dictionary.h"

constexpr int table_bits = 9;

struct decode_table;

// The table of tree (heap), or null when it cannot be allocated or the tree
// has a leaf text the table cannot hold (empty, or over 29 characters): the
// bit decoder serves then. Release with free_decode_table.
decode_table* build_decode_table(const tree_node* tree);
void free_decode_table(decode_table* table);
// Bytes the table takes from the heap.
size_t decode_table_size(const decode_table* table);
// The tree the table was built from.
const tree_node* decode_table_tree(const decode_table* table);

// The two decoders behind decode_word (same contract).
int table_decode_word(const decode_table* table, bit_reader* reader, char* buffer);
int bit_decode_word(const tree_node* tree, bit_reader* reader, char* buffer);

// Engine state from SPELL_INIT to SPELL_TERM: the table of huff_tree, or null.
extern decode_table* huff_table;
