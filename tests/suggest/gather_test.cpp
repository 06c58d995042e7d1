// The candidate window: which blocks of the main dictionary a request reads,
// which of their words become candidates, and what a failed read does.
#include "suggest.h"

#include "engine_fixture.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> gathered(const char* word) {
  candidate* list = gather_candidates(main_index, "MAINDICT.HUF", huff_tree, word);
  std::vector<std::string> words = candidate_words(list);
  free_candidates(list);
  std::sort(words.begin(), words.end());
  return words;
}

using words = std::vector<std::string>;

// With blocks of one word each, the letter b's six words are six blocks:
// bead beak beam in the first table, bean bear beat in the second.
class OneWordBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(dict.load({"bead", "beak", "beam", "bean", "bear", "beat"}, 1, error)) << error;
    letter_slot* b = main_index['b' - 'a'];
    ASSERT_EQ(b->first_count, 4);  // three blocks and the end record
    ASSERT_EQ(b->second_count, 4);
  }
  void TearDown() override { platform_fail_file_call(0); }
  engine_fixture dict;
};

TEST_F(OneWordBlocks, ReadsTheBlockBeforeTheHomeBlockAndTheOneAfter) {
  struct {
    const char* word;
    words expected;
  } cases[] = {
      {"beaa", {"bead", "beak", "beam"}},  // before the first key: the first three blocks
      {"bead", {"bead", "beak", "beam"}},  // home is the letter's first block
      {"beak", {"bead", "beak", "beam"}},
      {"beam", {"beak", "beam", "bean"}},  // on into the second table
      {"bean", {"beam", "bean", "bear"}},  // home opens the second table: back across the seam
      {"bear", {"bean", "bear", "beat"}},
      {"beat", {"bear", "beat"}},          // the second table's end stops the scan
      {"BEZZ", {"bear", "beat"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gathered(c.word), c.expected) << c.word;
    EXPECT_EQ(spell_error, spell_ok) << c.word;
  }
}

TEST_F(OneWordBlocks, AFailedReadCountsAndTheNextAttemptReadsTheSameBlock) {
  // A request's file calls: open, then a seek and a read per block, then close.
  struct {
    long failing_call;
    words expected;
    int16_t error;
  } cases[] = {
      {1, {}, spell_open_failed},
      {2, {"beam", "bean"}, spell_short_read},  // beam's seek fails: beam again, then bean
      {3, {"beam", "bean"}, spell_short_read},  // beam's read fails
      {5, {"beam", "bean"}, spell_short_read},  // bean's read fails: bean again
      {7, {"beam", "bean"}, spell_short_read},  // bear's read fails: no attempt left
      {8, {"beam", "bean", "bear"}, spell_close_failed},
  };
  for (const auto& c : cases) {
    spell_error = spell_ok;
    long before = platform_file_calls();
    platform_fail_file_call(c.failing_call);
    EXPECT_EQ(gathered("bean"), c.expected) << "failing call " << c.failing_call;
    EXPECT_EQ(spell_error, c.error) << "failing call " << c.failing_call;
    platform_fail_file_call(0);
    if (c.failing_call == 8) {
      EXPECT_EQ(platform_file_calls() - before, 8);
    }
  }
}

TEST_F(OneWordBlocks, AWordOfTheLetterBeforeFindsOnlyThatLettersBlocks) {
  // c has no words, so its slot is b's: the scan reads b's blocks and keeps
  // no word, since none begins with c.
  EXPECT_EQ(main_index['c' - 'a'], main_index['b' - 'a']);
  EXPECT_EQ(gathered("cean"), words{});
}

TEST(GatherCandidates, KeepsTheSameInitialAndLengthsWithinOne) {
  engine_fixture dict;
  std::string error;
  ASSERT_TRUE(dict.load({"ca", "cab", "cabs", "Cabot", "cable", "cables", "cabled", "dabs"}, 2048,
                        error))
      << error;
  EXPECT_EQ(gathered("cabs"), (words{"Cabot", "cab", "cable", "cabs"}));
  EXPECT_EQ(gathered("CABS"), (words{"Cabot", "cab", "cable", "cabs"}));
  EXPECT_EQ(gathered("ca"), (words{"ca", "cab"}));
}

TEST(GatherCandidates, AWordBeginningWithAnApostropheOpensNoFile) {
  engine_fixture dict;
  std::string error;
  ASSERT_TRUE(dict.load({"tis", "this"}, 2048, error)) << error;
  long before = platform_file_calls();
  EXPECT_EQ(gather_candidates(main_index, "MAINDICT.HUF", huff_tree, "'tis"), nullptr);
  EXPECT_EQ(platform_file_calls(), before);
  EXPECT_EQ(spell_error, spell_ok);
}

}  // namespace
