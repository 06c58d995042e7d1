// Word skeletons, candidate scores, the candidate list's order and the pick
// order, on hand-made candidate lists.
#include "suggest.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string skeleton(const char* word) {
  char buf[word_buf_size];
  std::memset(buf, 'x', sizeof buf);
  word_skeleton(word, buf);
  for (size_t i = std::strlen(buf); i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0) << word;
  return buf;
}

TEST(WordSkeleton, FirstLetterThenConsonantsThenVowels) {
  struct {
    const char* word;
    const char* skeleton;
  } cases[] = {
      {"hello", "hleo"},   {"receive", "rcvei"}, {"recieve", "rcvei"}, {"banana", "bna"},
      {"dad", "dda"},      // the first letter takes no part in the duplicate test
      {"teh", "the"},      {"the", "the"},       {"HeLLo", "hleo"},   {"yay", "yya"},
      {"don't", "dnto"},   // apostrophes are skipped
      {"Aeiou", "aeiou"},  {"aa", "aa"},
      {"abcdefghijklmnopqrstuvwxyzab", "abcdfghjklmnpqrstvwxyzeioua"},
  };
  for (const auto& c : cases) EXPECT_EQ(skeleton(c.word), c.skeleton) << c.word;
}

candidate make(const char* word, std::string& skel_store) {
  skel_store = skeleton(word);
  return candidate{const_cast<char*>(word), skel_store.data(), 0, nullptr, nullptr};
}

TEST(ScoreCandidate, RatesByTheSkeletonsAndLengths) {
  struct {
    const char* word;
    const char* cand;
    int score;
  } cases[] = {
      {"recieve", "receive", 4},  // same skeleton
      {"hte", "the", 4},          // neighbouring skeleton characters exchanged
      {"wrk", "work", 3},         // one skeleton character more
      {"worke", "work", 2},       // one less
      {"cat", "cot", 1},          {"cat", "cut", 1}, {"cat", "car", 1},
      {"cat", "cost", 0},         {"Paris", "paris", 5}, {"paris", "PARIS", 5},
      {"wrk", "wort", 0},         // longer, but not by one skeleton character
      {"worke", "word", 0},       // shorter, and not one less
      {"worke", "wore", 2},       // skeleton wroe: wrkoe without its k
      {"cat", "tac", 4},          // the exchange may take the first character
      {"abc", "acb", 4},          // exchange in the middle of the skeleton
      {"abcd", "axcd", 1},        // one character differs, the rest equal
      {"abcd", "axyd", 0},        // two differ
  };
  for (const auto& c : cases) {
    std::string store;
    candidate cand = make(c.cand, store);
    EXPECT_EQ(score_candidate(c.word, &cand), c.score) << c.word << " / " << c.cand;
  }
}

TEST(ScoreCandidate, ExchangeAtTheWordSkeletonsLastCharacterMatchesAShorterSkeleton) {
  // Equal word lengths; a = "bdu" (bud), b = "bd" (bdd): they differ at
  // position 2, a's last, so the exchanged remainder is empty and matches b.
  candidate cand{const_cast<char*>("bdd"), const_cast<char*>("bd"), 0, nullptr, nullptr};
  EXPECT_EQ(score_candidate("bud", &cand), 4);
}

// A candidate list built through insert_candidate from (word, skeleton)s.
candidate* list_of(const std::vector<std::pair<const char*, const char*>>& items) {
  candidate* list = nullptr;
  for (const auto& [word, skel] : items) EXPECT_TRUE(insert_candidate(&list, word, skel));
  return list;
}

TEST(CandidateList, AscendingSkeletonsNewcomerInFrontOfEquals) {
  candidate* list = list_of({{"m1", "m"}, {"z1", "z"}, {"a1", "a"}, {"m2", "m"}, {"b1", "b"}});
  EXPECT_EQ(candidate_words(list), (std::vector<std::string>{"a1", "b1", "m2", "m1", "z1"}));
  // Doubly linked, closed by the end node.
  const candidate* c = list;
  EXPECT_EQ(c->prev, nullptr);
  while (c->next != nullptr) {
    EXPECT_EQ(c->next->prev, c);
    c = c->next;
  }
  EXPECT_STREQ(c->word, end_key);
  EXPECT_EQ(c->skeleton, end_key);
  free_candidates(list);
}

TEST(CandidateList, AWalkFromTheLastInsertedFindsTheSamePlaces) {
  // Skeletons in an order that sends the walk forward, back, to both ends
  // and onto equal skeletons.
  const char* skels[] = {"m", "c", "x", "c", "m", "a", "z", "d", "m", "b", "y", "a", "n", "z"};
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(skels); ++i) names.push_back(std::string(skels[i]) + std::to_string(i));
  candidate* plain = nullptr;
  candidate* hinted = nullptr;
  candidate* hint = nullptr;
  for (size_t i = 0; i < std::size(skels); ++i) {
    ASSERT_TRUE(insert_candidate(&plain, names[i].c_str(), skels[i]));
    ASSERT_TRUE(insert_candidate(&hinted, names[i].c_str(), skels[i], &hint));
    ASSERT_STREQ(hint->word, names[i].c_str());
    ASSERT_EQ(candidate_words(hinted), candidate_words(plain)) << "after " << names[i];
  }
  free_candidates(plain);
  free_candidates(hinted);
}

std::vector<std::pair<const char*, const char*>> five_around_bell() {
  // Skeletons back bcka < bake bkae < [bell ble] < bond bndo < bird brdi <
  // bust bstu; every one scores 0 against bell, so the result keeps the
  // order in which they were picked.
  static std::vector<std::string> skels;
  static const char* words[] = {"bust", "back", "bird", "bake", "bond"};
  skels.clear();
  for (const char* w : words) skels.push_back(skeleton(w));
  std::vector<std::pair<const char*, const char*>> items;
  for (size_t i = 0; i < 5; ++i) items.emplace_back(words[i], skels[i].c_str());
  return items;
}

TEST(PickCandidates, NearestFirstThenAfterAndBeforeAlternately) {
  candidate* list = list_of(five_around_bell());
  ASSERT_EQ(candidate_words(list), (std::vector<std::string>{"back", "bake", "bond", "bird", "bust"}));
  candidate* result = pick_candidates(&list, "bell", 5);
  EXPECT_EQ(candidate_words(result), (std::vector<std::string>{"bond", "bird", "bake", "bust", "back"}));
  EXPECT_EQ(candidate_words(list), std::vector<std::string>{});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);  // only the end node is left
  free_candidates(result);
  free_candidates(list);
}

TEST(PickCandidates, CountLimitsWhatIsTakenAndLeavesTheRest) {
  candidate* list = list_of(five_around_bell());
  candidate* result = pick_candidates(&list, "bell", 3);
  EXPECT_EQ(candidate_words(result), (std::vector<std::string>{"bond", "bird", "bake"}));
  EXPECT_EQ(candidate_words(list), (std::vector<std::string>{"back", "bust"}));
  EXPECT_EQ(list->prev, nullptr);
  EXPECT_EQ(list->next->prev, list);
  free_candidates(result);
  free_candidates(list);
}

TEST(PickCandidates, AWordAfterEveryCandidateWalksDownFromTheLast) {
  candidate* list = list_of(five_around_bell());
  candidate* result = pick_candidates(&list, "bzzz", 4);  // all score 1
  EXPECT_EQ(candidate_words(result), (std::vector<std::string>{"bust", "bird", "bond", "bake"}));
  EXPECT_EQ(candidate_words(list), std::vector<std::string>{"back"});
  free_candidates(result);
  free_candidates(list);
}

TEST(PickCandidates, ResultDescendsByScoreEqualScoresInPickOrder) {
  // Around "cat" (cta), picked cat cot cost cut cast, scored 5 1 0 1 3.
  std::vector<std::string> skels;
  const char* words[] = {"cot", "cut", "cost", "cast", "cat"};
  for (const char* w : words) skels.push_back(skeleton(w));
  candidate* list = nullptr;
  for (size_t i = 0; i < 5; ++i) ASSERT_TRUE(insert_candidate(&list, words[i], skels[i].c_str()));
  candidate* result = pick_candidates(&list, "cat", 5);
  std::vector<int> scores;
  for (candidate* c = result; c->next != nullptr; c = c->next) scores.push_back(c->score);
  EXPECT_EQ(candidate_words(result), (std::vector<std::string>{"cat", "cast", "cot", "cut", "cost"}));
  EXPECT_EQ(scores, (std::vector<int>{5, 3, 1, 1, 0}));
  free_candidates(result);
  free_candidates(list);
}

TEST(PickCandidates, EmptyListAndZeroCount) {
  candidate* empty = nullptr;
  EXPECT_EQ(pick_candidates(&empty, "cat", 5), nullptr);
  candidate* list = list_of(five_around_bell());
  EXPECT_EQ(pick_candidates(&list, "bell", 0), nullptr);
  EXPECT_EQ(candidate_words(list).size(), 5u);
  free_candidates(list);
}

}  // namespace
