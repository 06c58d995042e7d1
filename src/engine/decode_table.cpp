// The table-driven word decoder and the building of its table.
#include "decode_table.h"

#include <cstring>

decode_table* huff_table = nullptr;

namespace {

constexpr uint32_t table_size = 1u << table_bits;
// An index entry: the bits the code takes (1 to table_bits) in the low four
// bits and the leaf's number above them; 0 bits: the code is longer, and the
// number is that of the inner node reached after table_bits bits.
constexpr int used_bits = 4;
constexpr uint16_t used_mask = (1u << used_bits) - 1;
static_assert(table_bits < (1 << used_bits), "bits used must fit an entry");
constexpr uint32_t max_numbers = 1u << (16 - used_bits);
static_assert(table_size * max_word_len < 65536, "text offsets must fit 16 bits");

// Slack after the texts, so that a short text is copied as eight bytes.
constexpr size_t copy_width = 8;

struct leaf_info {
  uint16_t text;  // offset of the text in texts
  uint8_t len;    // 0 for the end-of-word leaf "#"
};

}  // namespace

struct decode_table {
  const tree_node* tree;
  size_t size;
  const tree_node** inner;  // inner nodes at depth table_bits
  leaf_info* leaves;        // leaves at depth table_bits or less
  char* texts;              // their texts, unterminated
  uint16_t entry[table_size];
};

namespace {

bool is_end_leaf(const tree_node* leaf) { return std::strcmp(leaf->text, "#") == 0; }

struct counts {
  uint32_t inner = 0, leaves = 0, text_bytes = 0;
};

// True when every leaf text under node is 1 to 29 characters, as the tree
// loader makes them: the decoders agree only on such trees.
bool leaves_usable(const tree_node* node) {
  if (node->zero) return leaves_usable(node->zero) && leaves_usable(node->one);
  size_t len = std::strlen(node->text);
  return len > 0 && len <= static_cast<size_t>(max_word_len);
}

// Counts what the table holds of the tree down to depth table_bits.
void count_nodes(const tree_node* node, int depth, counts& c) {
  if (!node->zero) {
    size_t len = std::strlen(node->text);
    ++c.leaves;
    if (!is_end_leaf(node)) c.text_bytes += static_cast<uint32_t>(len);
    return;
  }
  if (depth == table_bits) {
    ++c.inner;
    return;
  }
  count_nodes(node->zero, depth + 1, c);
  count_nodes(node->one, depth + 1, c);
}

struct filler {
  decode_table* table;
  uint32_t inner = 0, leaves = 0, text_bytes = 0;

  // Fills the entries of every table_bits-bit run that starts with code
  // (depth bits) under node.
  void fill(const tree_node* node, int depth, uint32_t code) {
    if (!node->zero) {
      leaf_info& leaf = table->leaves[leaves];
      leaf.text = static_cast<uint16_t>(text_bytes);
      leaf.len = 0;
      if (!is_end_leaf(node)) {
        leaf.len = static_cast<uint8_t>(std::strlen(node->text));
        std::memcpy(table->texts + text_bytes, node->text, leaf.len);
        text_bytes += leaf.len;
      }
      uint32_t shift = static_cast<uint32_t>(table_bits - depth);
      auto e = static_cast<uint16_t>(leaves << used_bits | static_cast<uint32_t>(depth));
      for (uint32_t i = code << shift; i < (code + 1) << shift; ++i) table->entry[i] = e;
      ++leaves;
      return;
    }
    if (depth == table_bits) {
      table->inner[inner] = node;
      table->entry[code] = static_cast<uint16_t>(inner << used_bits);
      ++inner;
      return;
    }
    fill(node->zero, depth + 1, code << 1);
    fill(node->one, depth + 1, code << 1 | 1);
  }
};

// The next bits of a block, most significant first, in a 64-bit window.
// Bytes are taken only from inside the block; past its end the window fills
// with zero bits, and `taken` (bits consumed since the reader's byte) tells
// against `limit` (the bits left in the block) whether a code ran past it.
struct bit_window {
  uint64_t bits = 0;  // the window, next bit in the top bit
  int avail = 0;      // bits in the window (zero fill included)
  const uint8_t* next;
  const uint8_t* end;
  uint32_t taken = 0;
  uint32_t limit;

  bit_window(const uint8_t* from, const uint8_t* block_end)
      : next(from), end(block_end),
        limit(from < block_end ? static_cast<uint32_t>(block_end - from) * 8u : 0u) {}

  // At least 57 bits in the window.
  void refill() {
    if (avail > 56) return;
    if (end - next >= 8) {
      // Eight bytes at once; the bits that overlap the window are the same
      // bits at the same places, so the OR leaves them as they were.
      uint64_t v;
      std::memcpy(&v, next, sizeof v);
      v = __builtin_bswap64(v);
      bits |= v >> avail;
      next += (63 - avail) >> 3;
      avail |= 56;
      return;
    }
    while (avail <= 56) {
      uint64_t byte = next < end ? *next++ : 0;
      bits |= byte << (56 - avail);
      avail += 8;
    }
  }
  uint32_t peek(int n) const { return static_cast<uint32_t>(bits >> (64 - n)); }
  void skip(int n) {
    bits <<= n;
    avail -= n;
    taken += static_cast<uint32_t>(n);
  }
  bool overrun() const { return taken > limit; }
};

// The end of the block, or a fault that ends it just the same.
int end_of_block(bit_reader* reader, char* buffer) {
  buffer[0] = 0;
  reader->ended = true;
  reader->word_len = 0;
  return 0;
}

// A code ran past the block's end: the bit decoder would have read every
// bit of the block and asked for one more.
int overran(bit_reader* reader, char* buffer) {
  reader->current = reader->block_end;
  reader->bit_number = 7;
  reader->overrun = true;
  return end_of_block(reader, buffer);
}

}  // namespace

decode_table* build_decode_table(const tree_node* tree) {
  if (!tree || !tree->zero || !leaves_usable(tree)) return nullptr;
  counts c;
  count_nodes(tree, 0, c);
  if (c.inner > max_numbers || c.leaves > max_numbers) return nullptr;
  size_t size = sizeof(decode_table) + c.inner * sizeof(const tree_node*) +
                c.leaves * sizeof(leaf_info) + c.text_bytes + copy_width;
  auto* table = static_cast<decode_table*>(heap_alloc(size));
  if (!table) return nullptr;
  auto* rest = reinterpret_cast<char*>(table + 1);
  table->tree = tree;
  table->size = size;
  table->inner = reinterpret_cast<const tree_node**>(rest);
  table->leaves = reinterpret_cast<leaf_info*>(rest + c.inner * sizeof(const tree_node*));
  table->texts = reinterpret_cast<char*>(table->leaves + c.leaves);
  std::memset(table->texts + c.text_bytes, 0, copy_width);
  filler f{table};
  f.fill(tree, 0, 0);
  return table;
}

void free_decode_table(decode_table* table) { heap_free(table); }

size_t decode_table_size(const decode_table* table) { return table->size; }

const tree_node* decode_table_tree(const decode_table* table) { return table->tree; }

int decode_word(const tree_node* tree, bit_reader* reader, char* buffer) {
  if (huff_table && huff_table->tree == tree) return table_decode_word(huff_table, reader, buffer);
  return bit_decode_word(tree, reader, buffer);
}

int table_decode_word(const decode_table* table, bit_reader* reader, char* buffer) {
  if (reader->ended) return end_of_block(reader, buffer);
  bit_window in(reader->current, reader->block_end);
  in.refill();
  in.skip(7 - reader->bit_number);
  int n = static_cast<int>(in.peek(4));
  in.skip(4);
  if (in.overrun()) return overran(reader, buffer);
  if (n > reader->word_len) return end_of_block(reader, buffer);
  int len = n;
  for (;;) {
    in.refill();
    uint16_t e = table->entry[in.peek(table_bits)];
    int used = e & used_mask;
    const char* text;
    int add;
    if (used != 0) {
      in.skip(used);
      const leaf_info& leaf = table->leaves[e >> used_bits];
      text = table->texts + leaf.text;
      add = leaf.len;
    } else {
      // A code longer than the index: on down the tree a bit at a time.
      in.skip(table_bits);
      const tree_node* node = table->inner[e >> used_bits];
      while (node->zero && !in.overrun()) {
        if (in.avail == 0) in.refill();
        node = in.peek(1) ? node->one : node->zero;
        in.skip(1);
      }
      text = node->text;
      add = is_end_leaf(node) ? 0 : static_cast<int>(std::strlen(text));
    }
    if (in.overrun()) return overran(reader, buffer);
    if (add == 0) break;  // the leaf "#"
    if (len + add > max_word_len) return end_of_block(reader, buffer);
    if (used != 0 && add <= static_cast<int>(copy_width) && len + copy_width <= word_buf_size)
      std::memcpy(buffer + len, text, copy_width);  // what lands past the word stays in the buffer
    else
      std::memcpy(buffer + len, text, static_cast<size_t>(add));
    len += add;
  }
  buffer[len] = 0;
  if (len == 0) return end_of_block(reader, buffer);
  reader->current += in.taken >> 3;
  reader->bit_number = static_cast<int16_t>(7 - (in.taken & 7));
  reader->word_len = static_cast<int16_t>(len);
  return len;
}
