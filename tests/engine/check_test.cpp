// The check pass over a text range, and its percentage line.
#include "engine_fixture.h"

#include "screen.h"

#include <algorithm>
#include <cstring>

namespace {

using words = std::vector<std::string>;

class Check : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    write_dicts({"the", "cat", "and", "ab"}, {"Paris", "sat", "mat", "on", "zoo"});
    ASSERT_EQ(init(), words{});
    ASSERT_EQ(spell_error, 0);
  }
};

TEST_F(Check, MisspelledOccurrencesInTextOrder) {
  std::string text = "teh cat teh";
  char* first = text.data();
  list_node* misses = spell_cmd(SPELL_CHECK, first, first + text.size() - 1, 0);
  ASSERT_NE(misses, nullptr);
  EXPECT_EQ(misses->value, first);
  ASSERT_NE(misses->link, nullptr);
  EXPECT_EQ(misses->link->value, first + 8);
  EXPECT_EQ(misses->link->link, nullptr);
  free_list(misses);
}

TEST_F(Check, WhatThePassLooksAt) {
  struct Case {
    std::string text;
    words misses;
  } cases[] = {
      {"a I x", {}},
      {"the cat sat on the mat", {}},
      {"Paris PARIS paris The THE", {"paris"}},
      {"well-known 42abc x7y", {"well", "known", "abc"}},
      {"\x12" "bzzz zoo", {"zzz"}},
      {std::string(31, 'z') + " the", {std::string(29, 'z'), "zz"}},
      {"McDonald hELLO", {"McDonald", "hELLO"}},
      {"'tis the 'cat'", {"'tis", "'cat'"}},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.text), c.misses) << c.text;
}

TEST_F(Check, IrregularCaseIsAskedOfTheUserDictionaryOnly) {
  EXPECT_EQ(check("McDonald"), words{"McDonald"});
  EXPECT_EQ(add("McDonald"), nullptr);
  EXPECT_EQ(check("McDonald MCDONALD Mcdonald"), (words{"MCDONALD", "Mcdonald"}));
  // A dictionary word in irregular case is not asked of the dictionaries.
  EXPECT_EQ(check("tHE"), words{"tHE"});
}

TEST_F(Check, EmptyAndInvertedRangesOpenNothing) {
  std::string text = "teh";
  long before = platform_file_calls();
  EXPECT_EQ(spell_cmd(SPELL_CHECK, text.data() + 2, text.data(), 0), nullptr);
  EXPECT_EQ(platform_file_calls(), before);
  EXPECT_EQ(spell_error, 0);
}

TEST_F(Check, SingleWordRange) {
  screen_init();
  set_window(0, 79, 0, 23);
  std::string text = "teh";
  char* first = text.data();
  list_node* misses = spell_cmd(SPELL_CHECK, first, first + 2, 0);
  ASSERT_NE(misses, nullptr);
  EXPECT_EQ(misses->value, first);
  EXPECT_EQ(misses->link, nullptr);
  free_list(misses);
  EXPECT_EQ(headless_row_text(14), std::string(80, ' '));
}

TEST_F(Check, MissingMainDataFile) {
  std::remove(disk.file("MAINDICT.HUF").c_str());
  EXPECT_EQ(check("teh sat zzz"), words{});
  EXPECT_EQ(spell_error, spell_open_failed);
  EXPECT_EQ(check("teh sat zzz", SPELL_CHECK_FAST), (words{"teh", "sat", "zzz"}));
  EXPECT_EQ(spell_error, 0);
}

// Words of two letters and a blank: word k starts at 3k, and the range of n
// words ends at 3n - 2. The line is redrawn before the 26th, 51st ... word.
TEST_F(Check, PercentageLineEveryTwentyFiveWords) {
  screen_init();
  set_window(0, 79, 0, 23);
  struct Case {
    int words;
    const char* line;  // row 14 after the pass, blanks cut
  } cases[] = {
      {25, ""},
      {26, "PERCENT CHECKED:   98"},   // 75 * 100 / 76
      {50, "PERCENT CHECKED:   50"},   // 75 * 100 / 148
      {60, "PERCENT CHECKED:   84"},   // 150 * 100 / 178, after 42 for word 26
  };
  for (const Case& c : cases) {
    clear_window();
    std::string text;
    for (int i = 0; i < c.words; ++i) text += "ab ";
    text.pop_back();
    EXPECT_EQ(check(text), words{});
    std::string row = headless_row_text(14);
    size_t begin = row.find_first_not_of(' ');
    std::string shown = begin == std::string::npos ? "" : row.substr(begin, row.find_last_not_of(' ') - begin + 1);
    EXPECT_EQ(shown, c.line) << c.words;
    if (*c.line) {
      EXPECT_EQ(begin, (80 - std::strlen(c.line)) / 2) << c.words;
    }
  }
}

// With a scale the range stands for a share of a longer text: the line shows
// where in that text the pass is, and a scale of 0 gives the range's own.
TEST_F(Check, PercentageLineScaledToItsShareOfALongerText) {
  screen_init();
  set_window(0, 79, 0, 23);
  std::string text;
  for (int i = 0; i < 26; ++i) text += "ab ";
  text.pop_back();
  const auto shown_after = [&](size_t before, size_t part, size_t whole) {
    clear_window();
    spell_progress_scale(before, part, whole);
    EXPECT_EQ(check(text), words{});
    spell_progress_scale(0, 0, 0);
    std::string row = headless_row_text(14);
    size_t begin = row.find_first_not_of(' ');
    return begin == std::string::npos ? "" : row.substr(begin, row.find_last_not_of(' ') - begin + 1);
  };
  EXPECT_EQ(shown_after(1000, 500, 2000), "PERCENT CHECKED:   74");  // (1000 + 500 * 75 / 76) * 100 / 2000
  EXPECT_EQ(shown_after(0, 8000, 24000), "PERCENT CHECKED:   32");  // 8000 * 75 / 76 = 7894
  EXPECT_EQ(shown_after(0, 0, 0), "PERCENT CHECKED:   98");
}

TEST_F(Check, FileCallsFailingInTurn) {
  std::string text = "teh cat sat zzz Paris";
  words good = check(text);
  ASSERT_EQ(good, (words{"teh", "zzz"}));
  long before = platform_file_calls();
  check(text);
  long calls = platform_file_calls() - before;
  for (long n = 1; n <= calls; ++n) {
    platform_fail_file_call(n);
    words got = check(text);
    platform_fail_file_call(0);
    if (n == 1) {
      EXPECT_EQ(got, words{}) << "the open failed";
      EXPECT_EQ(spell_error, spell_open_failed);
      continue;
    }
    // A failed seek or read lists the word (never accepts it); a failed close
    // keeps the list.
    for (const std::string& w : good) EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << n;
    EXPECT_LE(got.size(), good.size() + 1) << n;
    EXPECT_NE(spell_error, 0) << n;
  }
}

TEST_F(Check, AllocationsFailingInTurn) {
  std::string text = "teh cat sat zzz Paris";
  long before = heap_alloc_calls();
  words good = check(text);
  long allocs = heap_alloc_calls() - before;
  for (long n = 1; n <= allocs; ++n) {
    heap_fail_alloc(n);
    words got = check(text);
    heap_fail_alloc(0);
    // A lookup without its reader or block lists the word; a miss whose list
    // node cannot be had is dropped.
    EXPECT_GE(got.size() + 1, good.size()) << n;
    EXPECT_LE(got.size(), good.size() + 1) << n;
  }
}

}  // namespace
