// SPELL_SUGGEST through spell_cmd: the table's correction, the count, letter
// case, and the requests that find nothing.
#include "suggest.h"

#include "engine_fixture.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

using words = std::vector<std::string>;

// One block per letter holds every word, so the window is the whole letter.
class SmallDictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(dict.load({"hate", "hat", "he", "hoe", "hue", "Hal", "the", "then", "tech", "ten",
                           "tide", "work", "worker", "words"},
                          2048, error))
        << error;
  }
  engine_fixture dict;
};

// The first n results of the word's own candidates, as make_suggestions
// ranks them before the table's correction goes in front.
words ranked(const char* word, int16_t n) {
  candidate* list = gather_candidates(main_index, "MAINDICT.HUF", huff_tree, word);
  candidate* result = pick_candidates(&list, word, n);
  words out = candidate_words(result);
  free_candidates(list);
  free_candidates(result);
  return out;
}

TEST_F(SmallDictionary, TheTablesCorrectionComesFirst) {
  words got = suggest("hte", 20);
  // Skeletons he hla hoe hta htae hue; hte (hte) sits before hue, so the
  // picks are hue, then downwards hate hat hoe Hal he, scored 1 3 1 1 0 2.
  EXPECT_EQ(got, (words{"the", "hate", "he", "hue", "hat", "hoe", "Hal"}));
  words results = ranked("hte", 20);
  ASSERT_FALSE(results.empty());
  words expected = {"the"};
  expected.insert(expected.end(), results.begin(), results.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(spell_error, spell_ok);
}

TEST_F(SmallDictionary, TheCountIsNeverExceededAndTheCorrectionPushesTheLowestOut) {
  for (int16_t n : {1, 2, 3, 4}) {
    words results = ranked("hte", n);
    ASSERT_EQ(results.size(), static_cast<size_t>(n));
    words expected = {"the"};
    expected.insert(expected.end(), results.begin(), results.end() - 1);
    EXPECT_EQ(suggest("hte", n), expected) << "count " << n;
  }
  // Without a correction the count is filled from the results alone.
  EXPECT_EQ(suggest("hxe", 3), ranked("hxe", 3));
  EXPECT_EQ(suggest("hxe", 3).size(), 3u);
  EXPECT_EQ(suggest("hte", 0), words{});
  EXPECT_EQ(suggest("hte", -1), words{});
}

TEST_F(SmallDictionary, ACorrectionAlreadyAmongTheResultsKeepsItsPlace) {
  words got = suggest("teh", 20);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got, ranked("teh", 20));
  EXPECT_EQ(std::count(got.begin(), got.end(), "the"), 1);
  EXPECT_EQ(got[0], "the");   // scored 4, the best here
  EXPECT_EQ(got[1], "then");  // 3, picked before tech
  EXPECT_EQ(got[2], "tech");  // 3
  // In capitals the comparison ignores case.
  words caps = suggest("TEH", 20);
  EXPECT_EQ(std::count(caps.begin(), caps.end(), "THE"), 1);
}

TEST_F(SmallDictionary, SuggestionsTakeTheWordsLetterCase) {
  words lower = suggest("hte", 20);
  ASSERT_EQ(lower.size(), 7u);  // the, and every h word of 2 to 4 letters
  EXPECT_NE(std::find(lower.begin(), lower.end(), "Hal"), lower.end());

  words caps = suggest("HTE", 20);
  words capitalised = suggest("Hte", 20);
  words irregular = suggest("hTe", 20);
  ASSERT_EQ(caps.size(), lower.size());
  ASSERT_EQ(capitalised.size(), lower.size());
  EXPECT_EQ(irregular, lower);  // dictionary forms: "Hal" stays, "the" lower case
  for (size_t i = 0; i < lower.size(); ++i) {
    std::string up = lower[i], cap = lower[i];
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    cap[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[0])));
    EXPECT_EQ(caps[i], up);
    EXPECT_EQ(capitalised[i], cap);
  }
  EXPECT_EQ(caps[0], "THE");
  EXPECT_EQ(capitalised[0], "The");
}

TEST_F(SmallDictionary, AWordTheDictionaryHoldsComesBackFirst) {
  words got = suggest("work", 20);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "work");
  EXPECT_EQ(suggest("wrk", 20), (words{"work"}));    // 3; worker and words are too long
  EXPECT_EQ(suggest("worke", 2), (words{"worker", "work"}));  // nearest two: 4, 2
}

TEST_F(SmallDictionary, RangesWithoutAWordOfTwoLettersOpenNoFile) {
  for (const char* text : {"a", "...", "", "I", " x 9 ", "'"}) {
    long before = platform_file_calls();
    EXPECT_EQ(suggest(text, 20), words{}) << '"' << text << '"';
    EXPECT_EQ(platform_file_calls(), before) << '"' << text << '"';
  }
}

TEST_F(SmallDictionary, TheFirstWordOfTheRangeIsTheOneSuggestedFor) {
  EXPECT_EQ(suggest("a, hte tide", 20), suggest("hte", 20));
}

TEST_F(SmallDictionary, AWordBeginningWithAnApostropheGetsNothing) {
  long before = platform_file_calls();
  EXPECT_EQ(suggest("'tis", 20), words{});
  EXPECT_EQ(suggest("'hte", 20), words{});  // the table holds no apostrophes
  EXPECT_EQ(platform_file_calls(), before);
  EXPECT_EQ(spell_error, spell_ok);
}

TEST_F(SmallDictionary, WithoutTheDataFileOnlyTheCorrectionIsOffered) {
  ASSERT_EQ(std::remove(dict.disk.file("MAINDICT.HUF").c_str()), 0);
  EXPECT_EQ(suggest("hte", 20), (words{"the"}));
  EXPECT_EQ(spell_error, spell_open_failed);
  EXPECT_EQ(suggest("HTE", 20), (words{"THE"}));
  EXPECT_EQ(suggest("hxe", 20), words{});
}

}  // namespace
