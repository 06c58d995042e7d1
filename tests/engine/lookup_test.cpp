// Choosing a block and finding a word in it, in both dictionaries.
#include "engine_fixture.h"

namespace {

using words = std::vector<std::string>;

TEST(CaseFits, DictionaryFormAgainstTextForm) {
  struct Case {
    const char *dict, *text;
    bool fits;
  } cases[] = {
      {"Paris", "Paris", true}, {"Paris", "PARIS", true}, {"Paris", "paris", false},
      {"NASA", "NASA", true},   {"NASA", "Nasa", false},  {"NASA", "nasa", false},
      {"the", "the", true},     {"the", "The", true},     {"the", "THE", true},
  };
  for (const Case& c : cases) EXPECT_EQ(case_fits(c.dict, c.text), c.fits) << c.dict << " " << c.text;
}

TEST_F(EngineTest, CaseFormsThroughTheCheckPass) {
  write_dicts({"the"}, {"Paris", "NASA", "bed", "zoo"});
  ASSERT_EQ(init(), words{});
  ASSERT_EQ(spell_error, 0);
  EXPECT_EQ(check("Paris PARIS paris NASA Nasa nasa the The THE x"), (words{"paris", "Nasa", "nasa"}));
}

// Letter b of the main dictionary: two tables of two blocks each.
//   first table:  [bad bag] [bat bed]   keys: first key "bed", record 1 "bag"
//   second table: [bet bid] [big bog]   keys: record 1 "bid"
// c has no entries and shares b's slot; d has one block.
class KeyBoundaries : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    hand_letter a{{{"am"}}, {}};
    hand_letter b{{{"bad", "bag"}, {"bat", "bed"}}, {{"bet", "bid"}, {"big", "bog"}}};
    hand_letter d{{{"dog"}}, {}};
    write_hand({a}, {a, b, {}, d});
    ASSERT_EQ(init(), words{});
    ASSERT_EQ(spell_error, 0);
  }
};

TEST_F(KeyBoundaries, EveryWordIsFoundInItsBlock) {
  letter_slot* b = main_index[1];
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->first_key, "bed");
  EXPECT_EQ(main_index[2], b);
  struct Case {
    const char* word;
    const index_entry* block;
  } cases[] = {
      {"bad", b->first_table},       // before record 1's key: the first block
      {"bag", b->first_table},       // equal to record 1's key: the block before it
      {"bat", b->first_table + 1},
      {"bed", b->first_table + 1},   // equal to the first key: the first table
      {"bet", b->second_table},      // after the first key: the second table
      {"bid", b->second_table},
      {"big", b->second_table + 1},
      {"bog", b->second_table + 1},
      {"bzzz", b->second_table + 1}, // after every key: the last block
  };
  for (const Case& c : cases) EXPECT_EQ(find_block(b, c.word), c.block) << c.word;
  EXPECT_EQ(check("bad bag bat bed bet bid big bog dog am"), words{});
}

TEST_F(KeyBoundaries, WordsNotHeldAreListed) {
  // bab sorts first, bee between blocks, bogs is longer than any word of its
  // block, cat has no entries of its own and is looked for among b's blocks.
  EXPECT_EQ(check("bab bee bogs cat bo"), (words{"bab", "bee", "bogs", "cat", "bo"}));
}

TEST_F(KeyBoundaries, EndRecordKeysAreIgnoredAndMainBlocksAreReadFromDisk) {
  // The hand-made end records carry "garbage end key": the loader gives them
  // end_key, and the walk stops there.
  EXPECT_EQ(main_index[1]->first_table[2].key, end_key);
  EXPECT_EQ(main_index[1]->second_table[2].key, end_key);
  // Each main-dictionary lookup is one seek and one read; the file is opened
  // and closed once per pass.
  long before = platform_file_calls();
  EXPECT_EQ(check("bed bid"), words{});
  EXPECT_EQ(platform_file_calls() - before, 1 + 2 * 2 + 1);
}

TEST_F(EngineTest, MissingLastLettersShareTheLastSlotAndItsImage) {
  // Fast dictionary with no words from x on: the image size comes from w's
  // second table, so w's last block is in memory.
  hand_letter a{{{"am"}}, {}};
  hand_letter w{{{"wag"}}, {{"wig"}, {"wok", "wow"}}};
  std::vector<hand_letter> fast(23);
  fast[0] = a;
  fast[22] = w;
  write_hand(fast, {a});
  ASSERT_EQ(init(), words{});
  ASSERT_EQ(spell_error, 0);
  EXPECT_EQ(fast_index[25], fast_index[22]);
  EXPECT_EQ(fast_index[1], fast_index[0]);
  EXPECT_EQ(check("wag wig wok wow zoo", SPELL_CHECK_FAST), words{"zoo"});
}

TEST_F(EngineTest, KeyOfTwentyNineCharacters) {
  std::string long_word(29, 'b');
  std::string longer = long_word;
  longer.back() = 'c';
  hand_letter a{{{"am"}}, {}};
  hand_letter b{{{"bat", long_word}, {longer}}, {}};
  write_hand({a}, {a, b});
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(std::string(main_index[1]->first_table[1].key), long_word);
  EXPECT_EQ(check(long_word + " " + longer + " bat"), words{});
}

TEST_F(EngineTest, RealisticDictionaryFindsEveryWord) {
  // Small blocks, so that most letters have many blocks in both tables.
  std::vector<std::string> main;
  for (const char* stem : {"al", "be", "co", "de", "ex", "fa", "go", "ha", "in", "ju", "ke",
                           "lo", "ma", "no", "ou", "pa", "qu", "re", "st", "tr", "un", "ve",
                           "wa", "xe", "yo", "ze"})
    for (const char* tail : {"", "d", "ll", "n't", "s", "sh", "t", "ter", "tering", "w"})
      main.push_back(std::string(stem) + tail);
  main.push_back("Paris");
  main.push_back("NASA");
  write_dicts({"the", "and", "of"}, main, 24);
  ASSERT_EQ(init(), words{});
  ASSERT_EQ(spell_error, 0);
  std::string text;
  for (const std::string& w : main) text += w + " ";
  text += "the and of alx bez";
  EXPECT_EQ(check(text), (words{"alx", "bez"}));
  EXPECT_EQ(check(text, SPELL_CHECK_FAST).size(), main.size() + 2);
}

}  // namespace
