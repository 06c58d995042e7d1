// The Huffman tree file, the bit reader and the word decoder.
#include "engine_fixture.h"

#include <cstring>

namespace {

// The tree of the worked example: th 00, e 01, n 10, # 11.
const std::string four_leaf_tree = "\x0B\x0B th\n e\n\x0B n\n #\n";

class Decode : public EngineTest {
 protected:
  tree_node* tree = nullptr;
  letter_slot slot{};
  index_entry table[2]{};
  std::string block;

  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(pool_start(), nullptr);
  }
  void TearDown() override {
    pool_release();
    EngineTest::TearDown();
  }
  void load_tree(const std::string& file) {
    put("HUFFTREE.BIN", file);
    tree = load_huff_tree("HUFFTREE.BIN");
  }
  // A reader over bytes as a memory-resident block.
  bit_reader* reader_over(const std::string& bytes) {
    block = bytes;
    slot.kind = kind_memory;
    slot.data = reinterpret_cast<uint8_t*>(block.data());
    table[0] = {"", 0};
    table[1] = {end_key, static_cast<uint32_t>(block.size())};
    return open_block(&slot, table);
  }
  // Every word decoded until the end of the block.
  std::vector<std::string> words_of(const std::string& bytes) {
    bit_reader* r = reader_over(bytes);
    std::vector<std::string> out;
    char buf[word_buf_size];
    std::memset(buf, 'x', sizeof buf);  // content before the first word does not matter
    for (int n = 0; n < 100 && decode_word(tree, r, buf) > 0; ++n) out.push_back(buf);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(decode_word(tree, r, buf), 0);  // stays at the end
    close_block(&slot, r);
    return out;
  }
};

std::string bits(const std::string& digits) {
  bit_writer w;
  for (char c : digits)
    if (c == '0' || c == '1') w.put(static_cast<uint32_t>(c - '0'), 1);
  return w.bytes;
}

TEST_F(Decode, TreeFileOfTwoLeaves) {
  load_tree(std::string("\x0B") + "\x01" "a\x01" "\x01" "#\x01");
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->zero, nullptr);
  EXPECT_STREQ(tree->text, "");
  EXPECT_STREQ(tree->zero->text, "a");
  EXPECT_STREQ(tree->one->text, "#");
  EXPECT_EQ(tree->zero->zero, nullptr);
  EXPECT_EQ(tree->one->one, nullptr);
  // Code 0 is the text a, code 1 ends a word.
  EXPECT_EQ(words_of(bits("0000 0 0 1  0010 0 1  0000 1")), (std::vector<std::string>{"aa", "aaa"}));
}

TEST_F(Decode, WorkedExampleThenThenEnd) {
  load_tree(four_leaf_tree);
  ASSERT_NE(tree, nullptr);
  bit_reader* r = reader_over(bits("0000 00 01 11  0011 10 11  0000 11"));
  ASSERT_NE(r, nullptr);
  char buf[word_buf_size] = {};
  EXPECT_EQ(decode_word(tree, r, buf), 3);
  EXPECT_STREQ(buf, "the");
  EXPECT_EQ(decode_word(tree, r, buf), 4);
  EXPECT_STREQ(buf, "then");
  EXPECT_EQ(decode_word(tree, r, buf), 0);
  EXPECT_STREQ(buf, "");
  close_block(&slot, r);
}

TEST_F(Decode, ReadBitTakesTheMostSignificantBitFirst) {
  load_tree(four_leaf_tree);
  bit_reader* r = reader_over("\xA5\x0F");
  std::string got;
  for (int i = 0; i < 16; ++i) got += static_cast<char>('0' + read_bit(r));
  EXPECT_EQ(got, "1010010100001111");
  EXPECT_FALSE(r->overrun);
  EXPECT_EQ(read_bit(r), 0);  // past the block: nothing is read
  EXPECT_TRUE(r->overrun);
  close_block(&slot, r);
}

// A faulty block reads as ending where the fault is: the words before it
// come out, nothing is read past the block and no buffer overflows.
TEST_F(Decode, FaultyBlocksEndAtTheFault) {
  load_tree(four_leaf_tree);
  std::string thirty_e = "0000";
  for (int i = 0; i < 30; ++i) thirty_e += " 01";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> words;
  } cases[] = {
      {"no end word", bits("0000 00 01 11  0011 10 11"), {"the", "then"}},
      {"block cut inside a word", bits("0000 00 01 11  0011 10"), {"the"}},
      {"prefix longer than the previous word", bits("0000 00 01 11  0100 10 11  0000 11"), {"the"}},
      {"first word with a prefix", bits("0001 00 11"), {}},
      {"word over 29 characters", bits(thirty_e + " 11"), {}},
      {"empty block", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(words_of(c.bytes), c.words) << c.what;
  // 14 characters, then a word that keeps them and adds 16: 30 in all.
  std::string fourteen = "0000", longer = "1110";
  for (int i = 0; i < 7; ++i) fourteen += " 00";
  for (int i = 0; i < 16; ++i) longer += " 01";
  EXPECT_EQ(words_of(bits(fourteen + " 11 " + longer + " 11  0000 11")),
            std::vector<std::string>{"ththththththth"});
}

// A tree file that cannot give a usable tree yields none.
TEST_F(Decode, UnusableTreeFilesYieldNoTree) {
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += '\x0B';
  deep += " a\n #\n";
  for (int i = 0; i < 70; ++i) deep += " b\n";
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty file", ""},
      {"a single leaf", " #\n"},
      {"no # leaf", "\x0B a\n b\n"},
      {"ends after an inner node", "\x0B\x0B"},
      {"ends inside the tree", "\x0B a\n"},
      {"an empty leaf at the end", "\x0B #\n "},
      {"an empty leaf", "\x0B #\n 1\n"},
      {"nested too deep", deep},
  };
  for (const Case& c : cases) {
    spell_error = 0;
    load_tree(c.file);
    EXPECT_EQ(tree, nullptr) << c.what;
  }
  spell_error = 0;
  EXPECT_EQ(load_huff_tree("MISSING.BIN"), nullptr);
  EXPECT_EQ(spell_error, spell_open_failed);
  // A leaf text that ends the file without a separator still counts.
  load_tree("\x0B a\n #");
  ASSERT_NE(tree, nullptr);
  EXPECT_STREQ(tree->one->text, "#");
}

}  // namespace
