// The table-driven decoder against the bit decoder: the same words, the same
// reader positions and the same end on every block, faulty ones included,
// and never a byte read outside the block (the sanitizer build watches the
// exactly sized block copies).
#include "decode_table.h"
#include "engine_fixture.h"

#include <cstring>
#include <deque>
#include <memory>
#include <random>

namespace {

// A block's bytes in a heap buffer of exactly their size.
struct exact_block {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size;
  explicit exact_block(const std::string& s) : bytes(new uint8_t[s.size() ? s.size() : 1]), size(s.size()) {
    if (size) std::memcpy(bytes.get(), s.data(), size);
  }
  bit_reader reader() const {
    const uint8_t* p = bytes.get();
    return bit_reader{p, p, 7, p + size, false, false, 0};
  }
};

// Decodes the block with both decoders, call by call, until two calls past
// its end; the words it holds. Reports the first disagreement.
std::vector<std::string> decode_both(const tree_node* tree, const decode_table* table,
                                     const std::string& bytes, const std::string& what) {
  exact_block block(bytes);
  bit_reader a = block.reader(), b = block.reader();
  char wa[word_buf_size], wb[word_buf_size];
  std::memset(wa, 'x', sizeof wa);
  std::memset(wb, 'y', sizeof wb);
  std::vector<std::string> words;
  int ends = 0;
  for (int call = 0; ends < 2 && call < 10000; ++call) {
    int na = bit_decode_word(tree, &a, wa);
    int nb = table_decode_word(table, &b, wb);
    EXPECT_EQ(na, nb) << what << ", call " << call;
    EXPECT_STREQ(wa, wb) << what << ", call " << call;
    EXPECT_EQ(a.ended, b.ended) << what << ", call " << call;
    if (na != nb || std::strcmp(wa, wb) != 0) break;
    if (na > 0) {
      EXPECT_EQ(a.current - a.block_start, b.current - b.block_start) << what << ", call " << call;
      EXPECT_EQ(a.bit_number, b.bit_number) << what << ", call " << call;
      words.push_back(wa);
    } else {
      ++ends;
    }
  }
  EXPECT_EQ(ends, 2) << what;
  return words;
}

// ---- The shipped program disk ----

class ProgramDisk : public EngineTest {};

TEST_F(ProgramDisk, EveryBlockDecodesAlikeWholeCutShortAndWithBitsFlipped) {
  for (const char* name : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"}) {
    std::string bytes = read_file(std::string(ORTHOVA_DISK_DIR) + "/" + name);
    if (bytes.empty()) GTEST_SKIP() << "no program disk at " << ORTHOVA_DISK_DIR;
    put(name, bytes);
  }
  ASSERT_EQ(init(), std::vector<std::string>{});
  ASSERT_NE(huff_table, nullptr);
  ASSERT_EQ(decode_table_tree(huff_table), huff_tree);
  size_t words = 0, blocks = 0;
  for (bool fast : {true, false}) {
    const letter_index& index = fast ? fast_index : main_index;
    std::string data = get(fast ? "FASTDICT.HUF" : "MAINDICT.HUF");
    const letter_slot* previous = nullptr;
    for (const letter_slot* slot : index) {
      if (slot == previous) continue;
      previous = slot;
      for (int t = 0; t < 2; ++t) {
        const index_entry* table = t == 0 ? slot->first_table : slot->second_table;
        uint16_t count = t == 0 ? slot->first_count : slot->second_count;
        for (uint16_t j = 0; j + 1 < count; ++j) {
          std::string block = data.substr(table[j].offset, table[j + 1].offset - table[j].offset);
          std::string what = std::string(fast ? "fast" : "main") + " block at " + std::to_string(table[j].offset);
          words += decode_both(huff_tree, huff_table, block, what).size();
          ++blocks;
          // Cut short: every length for the small fast blocks, a few for
          // the main ones. Flipped: every seventh bit of the fast blocks.
          for (size_t n = 0; n < block.size(); ++n)
            if (fast || n < 3 || n + 3 > block.size() || n == block.size() / 2)
              decode_both(huff_tree, huff_table, block.substr(0, n), what + " cut to " + std::to_string(n));
          if (!fast) continue;
          for (size_t bit = 0; bit < block.size() * 8; bit += 7) {
            std::string flipped = block;
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (0x80 >> (bit % 8)));
            decode_both(huff_tree, huff_table, flipped, what + " bit " + std::to_string(bit) + " flipped");
          }
        }
      }
    }
  }
  EXPECT_GT(blocks, 100u);
  EXPECT_GT(words, 100000u);
}

// ---- Trees made here ----

// A tree of tree_node records with each leaf's code.
struct made_tree {
  std::deque<tree_node> nodes;
  std::deque<std::string> texts;
  std::vector<std::pair<std::string, std::string>> leaves;  // text, code
  tree_node* root = nullptr;

  tree_node* leaf(const std::string& text, const std::string& code) {
    texts.push_back(text);
    nodes.push_back(tree_node{texts.back().c_str(), nullptr, nullptr});
    leaves.push_back({text, code});
    return &nodes.back();
  }
  tree_node* inner(tree_node* zero, tree_node* one) {
    nodes.push_back(tree_node{"", zero, one});
    return &nodes.back();
  }
  std::string code_of(const std::string& text) const {
    for (const auto& [t, c] : leaves)
      if (t == text) return c;
    return "";
  }
};

// Bits written as '0' and '1' digits (others ignored) into bytes, zero-filled.
std::string bits(const std::string& digits) {
  bit_writer w;
  for (char c : digits)
    if (c == '0' || c == '1') w.put(static_cast<uint32_t>(c - '0'), 1);
  return w.bytes;
}

// A deterministic generator of small numbers (mt19937's output is fixed by
// the standard; the distributions are not).
struct numbers {
  std::mt19937 engine{20240611};
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine() % n); }
};

// A random tree: lopsided enough for codes well past the table's bits, with
// texts of one to three characters and now and then a long one; "#" on one
// leaf, on two, or (in one tree of eight) on none.
made_tree random_tree(numbers& rnd) {
  made_tree t;
  const std::string chars = "abcdefghijklmnopqrstuvwxyz'-";
  size_t budget = 20 + rnd.below(200);
  auto text = [&] {
    uint32_t len = rnd.below(20) == 0 ? 4 + rnd.below(26) : 1 + rnd.below(3);
    std::string s;
    for (uint32_t i = 0; i < len; ++i) s += chars[rnd.below(static_cast<uint32_t>(chars.size()))];
    return s;
  };
  auto make = [&](auto& self, const std::string& code) -> tree_node* {
    bool leaf = !code.empty() && (code.size() >= 22 || t.nodes.size() >= budget || rnd.below(100) < 40);
    if (leaf) return t.leaf(text(), code);
    tree_node* zero = self(self, code + "0");
    tree_node* one = self(self, code + "1");
    return t.inner(zero, one);
  };
  t.root = make(make, "");
  uint32_t ends = rnd.below(8) == 0 ? 0 : 1 + rnd.below(2);
  for (uint32_t i = 0; i < ends; ++i) {
    auto& [leaf_text, code] = t.leaves[rnd.below(static_cast<uint32_t>(t.leaves.size()))];
    leaf_text = "#";
    tree_node* node = t.root;
    for (char c : code) node = c == '1' ? node->one : node->zero;
    t.texts.push_back("#");
    node->text = t.texts.back().c_str();
  }
  return t;
}

// A block of the tree's codes: words with prefixes mostly in range, suffixes
// of a few leaves, "#" after each, and (mostly) the end word.
std::string random_block(const made_tree& t, numbers& rnd) {
  std::string digits;
  std::string end = t.code_of("#");
  uint32_t prev = 0;
  uint32_t words = rnd.below(12);
  for (uint32_t w = 0; w < words; ++w) {
    uint32_t prefix = rnd.below(10) == 0 ? rnd.below(16) : rnd.below(std::min(prev, 15u) + 1);
    for (int b = 3; b >= 0; --b) digits += static_cast<char>('0' + (prefix >> b & 1));
    uint32_t len = prefix, codes = rnd.below(6);
    for (uint32_t c = 0; c < codes; ++c) {
      const auto& [text, code] = t.leaves[rnd.below(static_cast<uint32_t>(t.leaves.size()))];
      digits += code;
      len += text == "#" ? 0 : static_cast<uint32_t>(text.size());
    }
    digits += end;
    prev = len;
  }
  if (rnd.below(4) != 0) digits += "0000" + end;
  std::string bytes = bits(digits);
  if (!bytes.empty() && rnd.below(3) == 0) {
    uint32_t bit = rnd.below(static_cast<uint32_t>(bytes.size() * 8));
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (0x80 >> (bit % 8)));
  }
  if (rnd.below(4) == 0) bytes.resize(rnd.below(static_cast<uint32_t>(bytes.size() + 1)));
  return bytes;
}

TEST(DecodeTable, RandomTreesAndBlocksDecodeAlike) {
  numbers rnd;
  size_t words = 0, long_codes = 0;
  for (int tree_no = 0; tree_no < 300; ++tree_no) {
    made_tree t = random_tree(rnd);
    decode_table* table = build_decode_table(t.root);
    ASSERT_NE(table, nullptr) << "tree " << tree_no;
    for (const auto& [text, code] : t.leaves) long_codes += code.size() > table_bits;
    for (int block_no = 0; block_no < 40; ++block_no) {
      std::string what = "tree " + std::to_string(tree_no) + ", block " + std::to_string(block_no);
      std::string bytes = block_no % 5 == 4 ? std::string() : random_block(t, rnd);
      if (block_no % 5 == 4)  // plain random bytes
        for (uint32_t n = rnd.below(40); n > 0; --n) bytes += static_cast<char>(rnd.below(256));
      words += decode_both(t.root, table, bytes, what).size();
    }
    free_decode_table(table);
  }
  // The cases meant: many words, and codes that go past the index.
  EXPECT_GT(words, 10000u);
  EXPECT_GT(long_codes, 1000u);
}

// The faults of a block, on a tree of the worked example's codes for short
// codes and a lopsided one for codes longer than the index.
TEST(DecodeTable, FaultyBlocksEndAlike) {
  made_tree four;  // th 00, e 01, n 10, # 11
  four.root = four.inner(four.inner(four.leaf("th", "00"), four.leaf("e", "01")),
                         four.inner(four.leaf("n", "10"), four.leaf("#", "11")));
  // A comb: the code of x is 1 (the leaf "#"), then 01, 001, ...; the leaf
  // "z" sits behind fifteen zeros and "y" behind fourteen and a one.
  made_tree comb;
  tree_node* deep = comb.inner(comb.leaf("z", std::string(15, '0')), comb.leaf("y", std::string(14, '0') + "1"));
  for (int d = 13; d >= 0; --d) {
    std::string code(static_cast<size_t>(d), '0');
    deep = comb.inner(deep, comb.leaf(d == 0 ? "#" : std::string(1, static_cast<char>('a' + d)), code + "1"));
  }
  comb.root = deep;
  made_tree no_end;  // a 0, b 1
  no_end.root = no_end.inner(no_end.leaf("a", "0"), no_end.leaf("b", "1"));

  std::string e30 = "0000", z = std::string(15, '0'), y = std::string(14, '0') + "1";
  for (int i = 0; i < 30; ++i) e30 += " 01";
  std::string fourteen = "0000", longer = "1110";
  for (int i = 0; i < 7; ++i) fourteen += " 00";
  for (int i = 0; i < 16; ++i) longer += " 01";
  struct Case {
    const char* what;
    made_tree* tree;
    std::string bytes;
    std::vector<std::string> words;
  } cases[] = {
      {"whole block", &four, bits("0000 00 01 11  0011 10 11  0000 11"), {"the", "then"}},
      {"no end word", &four, bits("0000 00 01 11  0011 10 11"), {"the", "then"}},
      {"cut inside a word", &four, bits("0000 00 01 11  0011 10"), {"the"}},
      {"cut inside the prefix", &four, bits("0000 00 01 11  00"), {"the"}},
      {"prefix longer than the previous word", &four, bits("0000 00 01 11  0100 10 11  0000 11"), {"the"}},
      {"word over 29 characters", &four, bits(e30 + " 11"), {}},
      {"prefix and suffix over 29 characters", &four, bits(fourteen + " 11 " + longer + " 11  0000 11"),
       {"ththththththth"}},
      {"empty block", &four, "", {}},
      {"long codes", &comb, bits("0000" + z + y + "1  0001" + y + "1  0000 1"), {"zy", "zy"}},
      {"long code cut within the index's bits", &comb, bits("0000 0001" + z + "1  0001 0000"), {"dz"}},
      {"long code cut after the index's bits", &comb, bits("0000 0001" + z + "1  0001" + std::string(12, '0')),
       {"dz"}},
      {"tree without #: the word runs too long", &no_end, bits("0000 0101 1010 0101 1010 0101 1010 0101 10"), {}},
      {"tree without #: the block ends first", &no_end, bits("0000 0101"), {}},
  };
  for (Case& c : cases) {
    decode_table* table = build_decode_table(c.tree->root);
    ASSERT_NE(table, nullptr) << c.what;
    EXPECT_EQ(decode_both(c.tree->root, table, c.bytes, c.what), c.words) << c.what;
    free_decode_table(table);
  }
}

// Without memory for the table, or for a tree the table cannot serve, there
// is no table (and decode_word falls back on the bit decoder).
TEST(DecodeTable, NoTableWithoutMemoryOrForUnusableTrees) {
  made_tree t;
  t.root = t.inner(t.leaf("a", "0"), t.leaf("#", "1"));
  heap_fail_alloc(1);
  EXPECT_EQ(build_decode_table(t.root), nullptr);
  heap_fail_alloc(0);
  made_tree empty_leaf;
  empty_leaf.root = empty_leaf.inner(empty_leaf.leaf("", "0"), empty_leaf.leaf("#", "1"));
  EXPECT_EQ(build_decode_table(empty_leaf.root), nullptr);
  EXPECT_EQ(build_decode_table(t.root->zero), nullptr);  // a leaf for a root
  EXPECT_EQ(build_decode_table(nullptr), nullptr);
}

}  // namespace
