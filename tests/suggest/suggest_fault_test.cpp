// Requests under failing allocations and failing file calls: what cannot be
// had is left out, nothing leaks, and the count still holds.
#include "suggest.h"

#include "engine_fixture.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using words = std::vector<std::string>;

// True when every word of part occurs in whole, in the same order.
bool is_subsequence(const words& part, const words& whole) {
  size_t j = 0;
  for (const std::string& w : part) {
    while (j < whole.size() && whole[j] != w) ++j;
    if (j == whole.size()) return false;
    ++j;
  }
  return true;
}

// True when part holds words of whole, each once. (A candidate left out
// shifts the alternation of the picks, so equal scores may change order.)
bool is_part(words part, words whole) {
  std::sort(part.begin(), part.end());
  std::sort(whole.begin(), whole.end());
  return std::adjacent_find(part.begin(), part.end()) == part.end() &&
         std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// Fewer candidates than the count, so that one left out cannot be replaced
// by another and every outcome is a part of the full answer.
class FaultyRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(dict.load({"hate", "hat", "he", "hoe", "hue", "Hal", "hath", "heat", "hot", "hit"},
                          2048, error))
        << error;
  }
  void TearDown() override {
    heap_fail_alloc(0);
    platform_fail_file_call(0);
  }
  engine_fixture dict;
};

TEST_F(FaultyRequests, EachFailingAllocationLeavesSomethingOutAndNothingElse) {
  long before = heap_alloc_calls();
  words full = suggest("hte", 20);
  long allocations = heap_alloc_calls() - before;
  long shorter = 0;
  ASSERT_EQ(full.size(), 11u);  // the, and the ten h words
  ASSERT_EQ(full[0], "the");
  for (long n = 1; n <= allocations; ++n) {
    heap_fail_alloc(n);
    words got = suggest("hte", 20);
    heap_fail_alloc(0);
    EXPECT_TRUE(is_part(got, full)) << "allocation " << n;
    if (got.size() < full.size()) ++shorter;
  }
  // Made good: a block's reader or buffer (the next attempt reads the block
  // again: two blocks here) and, with fewer suggestions than the count, a
  // failed copy (a later attempt copies the word again: a text and a node per
  // suggestion). Everything else leaves something out.
  EXPECT_EQ(shorter, allocations - 2 * 2 - 2 * static_cast<long>(full.size()));
}

TEST_F(FaultyRequests, ACopyThatCannotBeHadUsesUpAnAttempt) {
  words full = suggest("hte", 3);
  ASSERT_EQ(full.size(), 3u);
  // The copies are the request's last allocations: a text, then its list node,
  // per suggestion.
  long before = heap_alloc_calls();
  suggest("hte", 3);
  long total = heap_alloc_calls() - before;
  for (long from_end : {6, 5, 2, 1}) {
    heap_fail_alloc(total - from_end + 1);
    EXPECT_EQ(suggest("hte", 3), (words{full[0], full[1]})) << from_end;
  }
}

TEST_F(FaultyRequests, ACorrectionThatCannotBeStoredIsNotOffered) {
  words full = suggest("hte", 20);
  // Failing the allocation just before the copies (2 per suggestion) hits the
  // correction's node or copies.
  long before = heap_alloc_calls();
  suggest("hte", 20);
  long total = heap_alloc_calls() - before;
  heap_fail_alloc(total - 2 * static_cast<long>(full.size()));
  EXPECT_EQ(suggest("hte", 20), words(full.begin() + 1, full.end()));
}

TEST_F(FaultyRequests, EachFailingFileCallStillGivesAnAnswer) {
  long before = platform_file_calls();
  words full = suggest("hte", 20);
  long calls = platform_file_calls() - before;
  ASSERT_EQ(calls, 6);  // open, h's block and the empty block opening h's second table, close
  for (long n = 1; n <= calls; ++n) {
    platform_fail_file_call(n);
    words got = suggest("hte", 20);
    platform_fail_file_call(0);
    EXPECT_TRUE(is_subsequence(got, full)) << "call " << n;
    ASSERT_FALSE(got.empty()) << "call " << n;
    EXPECT_EQ(got[0], "the") << "call " << n;
    int16_t expected = n == 1 ? spell_open_failed : n == calls ? spell_close_failed : spell_short_read;
    EXPECT_EQ(spell_error, expected) << "call " << n;
    if (n == calls) {
      EXPECT_EQ(got, full);
    }
    if (n == 1) {
      EXPECT_EQ(got, words{"the"});
    }
  }
}

}  // namespace
